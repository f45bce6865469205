// The document family of content identification.

#include "engine/deep/classify_container.h"
#include "engine/deep/compound_file.h"
#include "engine/deep/identify_content.h"
#include "engine/deep/signature_bytes.h"

namespace kr {

namespace {

constexpr uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// FF FE and "<ROOTSTUB" in UTF-16LE.
constexpr uint8_t kRootStub[] = {0xFF, 0xFE, '<', 0, 'R', 0, 'O', 0, 'O', 0, 'T', 0, 'S', 0, 'T', 0, 'U', 0, 'B', 0};
constexpr uint8_t kUtf8Doctype[] = {0xEF, 0xBB, 0xBF, '<', '!', 'D', 'O', 'C', 'T',
                                    'Y',  'P',  'E',  ' ', 'h', 't', 'm', 'l'};
constexpr uint8_t kDbx[] = {0xCF, 0xAD, 0x12, 0xFE, 0xC5, 0xFD, 0x74, 0x6F,
                            0x66, 0xE3, 0xD1, 0x11, 0x9A, 0x4E, 0x00, 0xC0};
constexpr uint8_t kDbxFolders[] = {0xCF, 0xAD, 0x12, 0xFE, 0xC6, 0xFD, 0x74, 0x6F,
                                   0x66, 0xE3, 0xD1, 0x11, 0x9A, 0x4E, 0x00, 0xC0};
constexpr uint8_t kDbxJournal[] = {'J', 'M', 'F', '6', 0x03, 0x00, 0x01, 0x00};
constexpr uint8_t kWab[] = {0x9C, 0xCB, 0xCB, 0x8D, 0x13, 0x75, 0xD2, 0x11,
                            0x91, 0x58, 0x00, 0xC0, 0x4F, 0x79, 0x56, 0xA4};

struct leading_text {
  std::string_view text;
  int32_t kind;
};
// Tried in this order.
constexpr leading_text kLeadingTexts[] = {
    {"#!/usr/bin/perl\n", kind_pl}, {"#!/bin/bash\n", kind_sh}, {"#pragma once\n", kind_h},
    {"SQLite format ", kind_db},    {"{\\rtf1 ", kind_rtf},     {"SNBP000B", kind_snb},
};

// E-book databases: a "Sway" header with its type word twice.
int32_t identify_ebook(const signature_bytes& b) {
  if (!b.equals(0, "Sway") || !b.zeros(4, 32) || !b.zeros(44, 4) || b.le32(36) != b.le32(40))
    return kind_none;
  constexpr uint8_t kAzw3[] = {0x5D, 0xEB, 0x0E, 0xE4};
  constexpr uint8_t kMobi[] = {0x5D, 0xEB, 0x0E, 0xE3};
  constexpr uint8_t kPdb[] = {0x5D, 0xEB, 0x0E, 0xEB};
  if (b.equals(36, kAzw3))
    return kind_azw3;
  if (b.equals(36, kMobi))
    return kind_mobi;
  if (b.equals(36, kPdb))
    return kind_pdb;
  return kind_none;
}

bool pst_header(const signature_bytes& b) {
  const uint8_t version = b.at(10);
  return b.equals(0, "!BDN") && b.at(8) == 'S' && b.at(9) == 'M' && b.at(14) == 0x01 && b.at(15) == 0x01 &&
         b.has(11, 1) && b.at(11) == 0x00 && (version == 0x0E || version == 0x0F || version == 0x17) && b.has(16, 8) &&
         b.le32(16) == 0 && b.le32(20) == 0;
}

int32_t document_kind(const signature_bytes& b) {
  if (b.equals(0, "%PDF-1."))
    return kind_pdf;
  if (b.equals(0, "<?xml ") || b.equals(0, kRootStub))
    return kind_xml;
  if (b.equals(0, "<html>") || b.equals(0, "<HTML>") || b.equals(0, "<!DOCTYPE html") || b.equals(0, kUtf8Doctype))
    return kind_html;
  if (b.equals(0, kDbx) || b.equals(0, kDbxFolders) || b.equals(0, kDbxJournal))
    return kind_dbx;
  if (b.equals(0, kWab))
    return kind_wab;
  for (const leading_text& t : kLeadingTexts) {
    if (b.equals(0, t.text))
      return t.kind;
  }
  if (int32_t kind = identify_ebook(b))
    return kind;
  if (b.equals(4, "Standard Jet DB"))
    return kind_mdb;
  if (pst_header(b))
    return kind_pst;
  return kind_none;
}

}  // namespace

int32_t identify_document(const uint8_t* buffer, uint64_t length, std::u16string* extension) {
  const signature_bytes b(buffer, length);
  int32_t kind = kind_none;
  if (b.equals(0, kCompoundSignature)) {
    // The compound document test decides whenever its signature matches.
    compound_probe probe;
    classify_compound_file(buffer, length, &probe);
    kind = compound_result_kind(probe.kind);
  } else {
    kind = document_kind(b);
  }
  if (kind != kind_none)
    *extension = kind_extension(kind);
  return kind;
}

}  // namespace kr
