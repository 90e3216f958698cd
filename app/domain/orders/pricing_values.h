#pragma once
// How pricing reads the loosely typed order records. Internal to the pricing files.
#include <optional>
#include <string>
#include <string_view>

#include "kestrio/json.h"

namespace kestrio::pricing {

// The member of a map, or a null value when the map lacks it (or is not a map).
const Json& field(const Json& map, const char* key);

// A number of a line, modifier or payment: numbers as they are, texts trimmed and
// parsed as decimals, anything else the default.
double recordNumber(const Json& map, const char* key, double defaultValue = 0.0);

// Flags on orders, lines and payments count only as the boolean true.
bool isTrue(const Json& map, const char* key);

// The value's text form: texts as they are, numbers in their JSON text form,
// booleans "true"/"false"; none for null.
std::optional<std::string> textOf(const Json& value);
// A text value upper-cased (ASCII); "" for anything that is not a text.
std::string upperText(const Json& value);

// Writes a money text into the member, reusing the stored text when there is one
// (repricing rewrites the same fields every time).
void setMoney(Json& map, const char* key, double amount);
void setText(Json& map, const char* key, std::string_view text);

// Appends a key known to be new, without the duplicate search of operator[].
void appendNew(Json& map, const char* key, Json value);

// The member made a map in place (a missing or non-map member becomes {}).
Json& ensureMap(Json& parent, const char* key);

}  // namespace kestrio::pricing
