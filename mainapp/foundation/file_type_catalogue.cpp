#include "mainapp/foundation/file_type_catalogue.h"

#include "platform/text/utf.h"

namespace {

struct CategoryExtensions {
  const char16_t* category;
  const char16_t* extensions;  // separated by blanks
};

// The extension table, by category, in the order the catalogue lists it.
const CategoryExtensions kExtensionTable[] = {
    {kCategoryPicture,  // 178 extensions
     u".IV .HP .MA .MB .AI .WP .SVG .TCW .TGA .THM .CRW .DWG .JPG .PNG .PSD .RAW .RGB .3DM "
     u".3FR .X3F .ABM .AFX .ANI .ART .ARW .BIZ .BLD .EMF .BMP .BOO .BR5 .CAD .CDR .CDT .CGM "
     u".CLP .CMX .CPT .EMZ .EPX .CR2 .CUR .CVX .DCD .DCF .DCM .DCR .DGN .DIB .DNG .DRW .DS4 "
     u".DSC .DT2 .DWF .ERF .FH7 .HPI .ICO .IFF .FH8 .FH9 .FLC .FMZ .FOV .FPF .FPX .FXG .FZB "
     u".DDS .GDB .GIF .GMP .GUE .HCR .HDP .HDR .HPG .INX .IPX .JPX .K25 .KDC .LBM .LWO .LWS "
     u".IMG .MAX .ISD .MDC .MDI .MDL .MDX .MEF .JPE .MIX .MNG .MOS .MRW .MSP .NCR .NEF .NRW "
     u".OBJ .ORF .PAL .PAT .PBM .PCS .PCT .PLT .POD .PPM .PSP .PTX .PXN .QPT .QXB .QXD .QXL "
     u".PCX .PEF .PGM .PIC .JP2 .RAF .RAS .RLE .RTD .STP .RW2 .SCT .SDR .SDT .SHP .SKF .SKP "
     u".SR2 .SRF .SRW .WMF .CLK .YUV .UFO .VWX .WBC .WBD .TIF .WBZ .WEBP .GPR .FFF .SVGZ "
     u".TIFF .JPEG .3DMF .CIFF .CONT .ICNS .EXIF .FH10 .FH11 .IDML .FUJI .HPGL .INDD .ITC2 "
     u".JFIF .MINO .PICT .RELS .WBMP .BLEND .PSPIMGE .PICTCLIPPING .XPM .HEIC .XWD "
     // The table lists .X3F a second time, again as a picture.
     u".X3F "},
    {kCategoryVideo,  // 91 extensions
     u".QT .RM .RP .RT .TP .TS .WM .QTM .WMP .WTV .AVI .FLA .FLV .M4V .MOV .MP4 .WMV .3G2 "
     u".3GP .AMV .ANM .ASF .ASX .AVS .BIK .CPI .CSF .DVM .DXR .EVO .M2T .M2V .MKV .MOD .MOI "
     u".MPE .MPG .MTS .MXF .OGA .OGM .OGV .OGX .OOG .PLS .PMG .PSH .PSS .PVA .QPL .SCM .SMI "
     u".SRT .STX .SWF .SWI .TIX .TOD .TPR .VOB .F4V .FBR .IVM .M1V .M2P .VOD .VP6 .VRO "
     u".XLMV .XVID .3GP2 .3GPP .DIVX .DMSM .HDTV .M2TS .MP2V .MPEG .MPV2 .RMVB .WEBM .SMIL "
     u".DREAM .HDMOV .MPEG4 .DVR-MS .SMJPEG .DVDMEDIA .RCPROJECT .MJPEG .HEVC "},
    {kCategoryAudio,  // 107 extensions
     u".AA .AM .AU .IT .MP .RA .XM .WAV .WMA .SMPL .PCM .A52 .AA3 .AAC .AC3 .ACC .AFC .AIF "
     u".AMR .APE .AT3 .CAF .CDA .CPF .CUE .CWP .DSS .DTS .DVF .EMP .EMX .FAR .FBX .FLP .M2A "
     u".KAR .KPI .KPL .LSO .M1A .M3D .M4A .M4B .M4P .M4R .MAC .MID .MKA .MP+ .MP1 .MP2 .MP3 "
     u".MPA .MPC .MTM .OGG .OMF .PTF .RAM .RFL .RMI .RMX .RNS .RPS .S3M .SC4 .SIB .SND .STM "
     u".TAK .TTA .UMX .VOC .VPM .VQF .ALAC .AIFC .AIFF .DMSA .DMSE .FLAC .MIDI .DTSWAV "
     u".8SVX .CDDA .CVU .DVMS .GSRT .HCOM .HTK .IMA .IRCAM .MAUD .OPUS .PVF .SD2 .SNDR "
     u".SNDT .SPH .SPX .TXW .SMP .VOX .W64 .WV .WVE .PAF "},
    {kCategoryDocument,  // 153 extensions
     u".C .H .M .MM .PS .VI .MD .TOC .TXT .VBP .OTT .XLS .XLT .XML .TSV .XPS .12M .1ST .3DA "
     u".3DS .3TF .3WS .ABD .ADX .AMI .APP .ASD .CAS .CBK .CHM .CLA .CLS .CLY .CPG .CPP .CSV "
     u".CTW .CWK .D2S .DAT .DIF .DOC .DOT .EFX .EPS .ETP .FB2 .FDR .FDT .FF7 .FM3 .FMT .FTW "
     u".FZD .GHO .JIS .JLB .JOB .JTD .KEY .LIT .LOG .LRC .LWP .MCD .MDZ .MOF .MPP .MPS .MPT "
     u".NCX .NIB .ODP .ODS .ODT .ONE .OPF .OTP .P65 .PDF .PMD .POT .PPA .PPJ .PPS .PPT .PRN "
     u".PRZ .PUB .PWI .PYC .PYD .QBB .QCF .QDF .QPW .QSD .QXP .PUZ .RFB .RPT .RTF .SCR .SDW "
     u".SLN .STD .SUO .SXC .SXD .SDY .SIG .SIM .SLK .SXI .WPS .INI .BAT .XSL .SXW .INF .DXF "
     u".JSON .PPTM .PPTX .VRD .POTM .POTX .PPAM .RESX .DOTM .XLSX .XLSB .XLTX .XLTM .XLSM "
     u".DOCM .DOCX .DOTX .EPUB .INDT .PPSM .PPSX .THMX .SCPT .PDF/A .PAGES .PLIST .WORDML "
     u".STRING .NUMBERS .FCPEVENT .MMAP .XMIND "},
    {kCategoryMail,  // 18 extensions
     u".BKL .BKS .BMS .DBX .DCI .EDB .EML .MBX .MSG .NSF .OEB .PAB .PST .WAB .OST .EMLX "
     u".MAIL .MBOX "},
    {kCategoryDatabase,  // 26 extensions
     u".DB .PX .XNN .YGN .YNN .BQY .BTR .CAP .DBF .FDB .FP5 .FRT .LDF .MDF .MLB .MNY .NTF "
     u".PPR .QBW .RDB .RLL .WB1 .XGN .SQL .MDB .SQLITE "},
    {kCategoryWeb,  // 12 extensions
     u".CGI .ELM .HTM .IGY .IQY .JSP .LDB .MHT .PHP .ASPX .HTML .MHTML "},
    {kCategoryArchive,  // 41 extensions
     u".7Z .BZ .GZ .PF .EXE .ACE .ALZ .ARC .ARJ .CAB .DBS .DEB .JAR .LZA .LZH .MSI .PKG "
     u".PUP .RAR .SEA .SFX .SIT .SOR .TAR .TGZ .WAR .ZIP .ZOO .ISO .DMG .RPM .AFZ .BZ2 "
     u".BZIP .SITX .ZIPX .GZIP .7ZIP .KRYPTER .ISO9660 .EGG "},

};

struct Category {
  const char16_t* text;
  const char16_t* string_id;  // null: none
  const char16_t* icon20;
  const char16_t* icon48;  // null: none (also for the list and 56-px icons)
  const char16_t* list_icon20;
  const char16_t* icon56;
};

const Category kCategories[] = {
    {kCategoryPicture, u"STRID_FILTER_TYPE_IMAGE", u"theme_icon_image_20", u"theme_icon_image_48",
     u"theme_icon_list_image_20", u"theme_icon_image_56"},
    {kCategoryVideo, u"STRID_FILTER_TYPE_VIDEO", u"theme_icon_video_20", u"theme_icon_video_48",
     u"theme_icon_list_video_20", u"theme_icon_video_56"},
    {kCategoryAudio, u"STRID_FILTER_TYPE_VOICE", u"theme_icon_voice_20", u"theme_icon_voice_48",
     u"theme_icon_list_voice_20", u"theme_icon_voice_56"},
    {kCategoryDocument, u"STRID_FILTER_TYPE_DOC", u"theme_icon_doc_20", nullptr, nullptr, nullptr},
    {kCategoryMail, u"STRID_FILTER_TYPE_EMAIL", u"theme_icon_email_20", nullptr, nullptr, nullptr},
    {kCategoryDatabase, u"STRID_FILTER_TYPE_DATABASE", u"theme_icon_database_20", nullptr, nullptr, nullptr},
    {kCategoryWeb, u"STRID_FILTER_TYPE_NET", u"theme_icon_net_20", nullptr, nullptr, nullptr},
    {kCategoryArchive, u"STRID_FILTER_TYPE_ZIP", u"theme_icon_zip_20", nullptr, nullptr, nullptr},
    {kCategoryOther, u"STRID_FILTER_TYPE_OTHER", u"theme_icon_other_20", u"theme_icon_unknown_48",
     u"theme_icon_list_unknown_20", u"theme_icon_unknown_56"},
    {kCategoryFolder, nullptr, u"theme_icon_folder_20", u"theme_icon_folder_48", u"theme_icon_list_folder_20",
     u"theme_icon_folder_56"},
    {kCategoryVolume, nullptr, u"theme_icon_volume_20", nullptr, nullptr, nullptr},
};

// Document extensions with images of their own: extension -> image stem
// ("theme_icon_<stem>_48", "theme_icon_list_<stem>_20", "theme_icon_<stem>_56").
const std::pair<const char16_t*, const char16_t*> kDocumentIcons[] = {
    {u".EPUB", u"epub"}, {u".XLSX", u"excel"}, {u".XLS", u"excel"}, {u".MOBI", u"mobi"}, {u".PDF", u"pdf"},
    {u".PPTX", u"ppt"},  {u".PPT", u"ppt"},    {u".TXT", u"txt"},   {u".DOCX", u"word"}, {u".DOC", u"word"},
};

const std::pair<const char16_t*, const char16_t*> kFolderStates[] = {
    {u"存在文件", u"STRID_FOLDER_NORMAL"},           {u"删除的", u"STRID_FOLDER_DELETED"},
    {u"文件名丢失的", u"STRID_FOLDER_LOSTNAME"},     {u"目录信息完整的", u"STRID_FOLDER_COMPLETE"},
    {u"文件路径丢失的", u"STRID_FOLDER_INCOMPLETE"},
};

// Calls `visit(extension)` for every entry of one category's list.
template <typename Visit>
void ForEachExtension(std::u16string_view list, Visit visit) {
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(u' ', pos);
    if (end == std::u16string_view::npos)
      end = list.size();
    if (end > pos)
      visit(std::u16string(list.substr(pos, end - pos)));
    pos = end + 1;
  }
}

// One of the three per-size file icon tables.
CatalogueMap BuildFileIconMap(const char16_t* prefix, const char16_t* suffix,
                              const char16_t* Category::*category_icon) {
  CatalogueMap map;
  for (const auto& [extension, stem] : kDocumentIcons)
    map.emplace(extension, std::u16string(prefix) + stem + suffix);
  for (const Category& c : kCategories) {
    if (c.*category_icon)
      map.emplace(c.text, c.*category_icon);
  }
  return map;
}

std::u16string UpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

}  // namespace

const CatalogueMap& FolderTextStrIdMap() {
  static const CatalogueMap map = [] {
    CatalogueMap m;
    for (const Category& c : kCategories) {
      if (c.string_id)
        m.emplace(c.text, c.string_id);
    }
    for (const auto& [text, id] : kFolderStates)
      m.emplace(text, id);
    return m;
  }();
  return map;
}

const CatalogueMap& FileIcon48Map() {
  static const CatalogueMap map = BuildFileIconMap(u"theme_icon_", u"_48", &Category::icon48);
  return map;
}

const CatalogueMap& FileListIcon20Map() {
  static const CatalogueMap map = BuildFileIconMap(u"theme_icon_list_", u"_20", &Category::list_icon20);
  return map;
}

const CatalogueMap& FileIcon56Map() {
  static const CatalogueMap map = BuildFileIconMap(u"theme_icon_", u"_56", &Category::icon56);
  return map;
}

const CatalogueMap& CategoryIcon20Map() {
  static const CatalogueMap map = [] {
    CatalogueMap m;
    for (const Category& c : kCategories)
      m.emplace(c.text, c.icon20);
    return m;
  }();
  return map;
}

const CatalogueMap& ExtensionCategoryMap() {
  static const CatalogueMap map = [] {
    CatalogueMap m;
    for (const CategoryExtensions& entry : kExtensionTable) {
      // emplace keeps the first entry of an extension listed twice
      ForEachExtension(entry.extensions,
                       [&](std::u16string extension) { m.emplace(std::move(extension), entry.category); });
    }
    return m;
  }();
  return map;
}

size_t ExtensionTableEntryCount() {
  size_t count = 0;
  for (const CategoryExtensions& entry : kExtensionTable)
    ForEachExtension(entry.extensions, [&](const std::u16string&) { ++count; });
  return count;
}

std::u16string GetFileCategory(std::u16string_view extension) {
  const CatalogueMap& map = ExtensionCategoryMap();
  auto it = map.find(UpperAscii(extension));
  return it == map.end() ? std::u16string(kCategoryOther) : it->second;
}

std::u16string GetPreviewIconKey(std::u16string_view extension) {
  const std::pair<const char16_t*, const char16_t*> kDocumentKeys[] = {
      {u".epub", u"epub"}, {u".xlsx", u"xls"}, {u".xls", u"xls"}, {u".mobi", u"mobi"}, {u".pdf", u"pdf"},
      {u".ppt", u"ppt"},   {u".pptx", u"ppt"}, {u".txt", u"txt"}, {u".doc", u"doc"},   {u".docx", u"doc"},
  };
  for (const auto& [known, key] : kDocumentKeys) {
    if (vq::text::equals_ignore_case(extension, known))
      return key;
  }
  const CatalogueMap& map = ExtensionCategoryMap();
  auto it = map.find(UpperAscii(extension));
  if (it == map.end())
    return u"qita";
  if (it->second == kCategoryPicture)
    return u"tupian";
  if (it->second == kCategoryVideo)
    return u"shipin";
  if (it->second == kCategoryAudio)
    return u"yinpin";
  return u"qita";
}
