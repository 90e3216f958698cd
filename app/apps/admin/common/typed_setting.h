#pragma once
// The typed read of one key of a settings document's data, for the pages that edit the
// self-service and online documents: a missing or null value gives the default; a value
// of the asked type is taken; a whole number takes a number truncated or a text parsed
// as a whole number; a text takes any value's text form; anything else the default.
#include <QString>
#include <string_view>

#include "kestrio/json.h"

namespace kestrio::admin {

template <class T>
T _get(const Json& map, std::string_view key, T fallback);

template <>
int _get<int>(const Json& map, std::string_view key, int fallback);
template <>
bool _get<bool>(const Json& map, std::string_view key, bool fallback);
template <>
QString _get<QString>(const Json& map, std::string_view key, QString fallback);

// The document's data as a map to lay a page's keys over: a copy, empty when not a map.
Json dataCopy(const Json& data);

}  // namespace kestrio::admin
