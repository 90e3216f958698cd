#include "host/terminal_library/library_classes.h"

namespace kestrio::terminal {

int LibraryClass::placeOf(std::string_view field) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (properties[i].name != nullptr && field == properties[i].name) return static_cast<int>(i) + 1;
  }
  return 0;
}

const LibraryClass* findLibraryClass(std::string_view name) {
  for (const LibraryClass& c : transactionLibraryClasses()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

}  // namespace kestrio::terminal
