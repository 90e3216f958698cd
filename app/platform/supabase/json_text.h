#pragma once
// The backend's answers parsed several times faster than Json::parse does (a month of
// rollup rows is tens of megabytes), with Json::parse's result: the same values, number
// kinds and key order, the last of duplicate keys in the first one's place, a discarded
// value where it fails. Anything this parser does not take on itself (an error, a byte
// order mark, deep nesting, a number out of range) goes to Json::parse.
#include "kestrio/json.h"

namespace kestrio::supabase {

Json parseJsonText(const char* begin, const char* end);
// The parser alone: false (and `out` unspecified) where it leaves the text to Json::parse.
bool parseJsonTextDirect(const char* begin, const char* end, Json* out);

}  // namespace kestrio::supabase
