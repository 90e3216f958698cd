#pragma once
// An enumeration of a terminal group as data: its name and its value names in
// index order, for code that offers or shows the values (the field tables' menus).
#include <cstddef>
#include <string>

namespace kestrio::codec {

struct EnumerationInfo {
  const char* name;
  const char* const* values;
  std::size_t count;

  // "<name>.<value>"; the empty value name for an index outside the list.
  std::string textForm(std::size_t index) const {
    return std::string(name) + "." + (index < count ? values[index] : "");
  }
};

}  // namespace kestrio::codec
