// Typed reads and writes of jsoncpp values in the program's text and number
// types, and parsing and writing of JSON texts. Each accessor returns true
// when it stored a result; jsoncpp's exceptions never leave them. Any
// thread; no state.
//
// Reads are lenient the way the program's peers need: numbers may arrive as
// strings ("42"), booleans as numbers or words, 64-bit values as a decimal
// string or as {"high": h, "low": l}.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Setters: strings are stored as UTF-8 of the program's own encoder; a null
// text becomes "".
bool JsonSetCString(Json::Value& value, const std::u16string& text);
bool JsonSetWString(Json::Value& value, const char16_t* text);
bool JsonSetWBuffer(Json::Value& value, const char16_t* text);
bool JsonSetInt(Json::Value& value, int number);
bool JsonSetUInt(Json::Value& value, unsigned int number);
// Stored as the decimal text, not as a number.
bool JsonSetUInt64(Json::Value& value, uint64_t number);

// Integral number in the int range, or a string read with base 10 (a text
// that is no number gives 0; out-of-range texts saturate).
bool JsonGetInt(const Json::Value& value, int& out);
// Integral number in the unsigned 32-bit range, or a string read with base
// 10 the way the 32-bit strtoul reads it.
bool JsonGetUInt(const Json::Value& value, unsigned int& out);
// A string (UTF-8), an integral number in the unsigned 32-bit range as
// "%lu", any other number as "%f".
bool JsonGetString(const Json::Value& value, std::u16string& out);
// As JsonGetString, narrow: the string's bytes as they are, or converted
// from UTF-8 to the ANSI code page when `to_ansi` is set.
bool JsonGetStringA(const Json::Value& value, std::string& out, bool to_ansi = false);
// {"high", "low"} (each read with JsonGetUInt; missing or bad parts are 0),
// a decimal string, or an unsigned integral number.
bool JsonGetUInt64(const Json::Value& value, uint64_t& out);
// A bool; an integral number (!= 0); or a string: "" false, "true" (any
// case) true, a non-zero number true, "false" (any case) or "0" false. Other
// strings and types give false and leave `out` alone.
bool JsonGetBool(const Json::Value& value, bool& out);

// Parses with comments allowed (not kept); `out` is reset to null first.
// An empty text or a syntax error gives false.
bool JsonParseText(const char* text, Json::Value& out);
bool JsonParseBuffer(const char* data, size_t length, Json::Value& out);
// One line, as jsoncpp's FastWriter writes it (ending "\n").
bool JsonWriteText(const Json::Value& value, std::string& out);
