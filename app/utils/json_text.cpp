/*
 * Looks up map members and renders values as text, answering null or an empty text where there is
 * nothing to show.
 */
#include "app/utils/json_text.h"

namespace kestrio {

namespace {

template <typename Key>
const Json& jsonTextField(const Json& map, const Key& key) {
  // Static, so the returned reference stays valid after the call.
  static const Json kNull;
  if (!map.is_object()) return kNull;
  auto it = map.find(key);
  return it == map.end() ? kNull : *it;
}

}  // namespace

QString jsonText(const Json& value) {
  // Texts skip dump(), which would wrap them in quotes.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

const Json& jsonField(const Json& map, const std::string& key) { return jsonTextField(map, key); }

const Json& jsonField(const Json& map, const char* key) { return jsonTextField(map, key); }

}  // namespace kestrio
