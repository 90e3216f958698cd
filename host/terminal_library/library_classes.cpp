/*
 * Looks up library classes and group objects by name in the tables of the eight message groups.
 * The searches are linear and return pointers to the table entries, or nullptr when no name
 * matches.
 */
#include "host/terminal_library/library_classes.h"

namespace kestrio::terminal {

// Unused places have a null name and are skipped, but they still count: a field in the third entry
// is place 3 even if the second is unused.
int LibraryClass::placeOf(std::string_view field) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (properties[i].name != nullptr && field == properties[i].name) return static_cast<int>(i) + 1;
  }
  return 0;
}

const LibraryClass* findLibraryClass(std::string_view name) {
  // A class several groups share (the multi-merchant block) is the first group's.
  for (const auto& group : {transactionLibraryClasses(), batchLibraryClasses(), deviceLibraryClasses(),
                            manageLibraryClasses(), payloadLibraryClasses(), pedLibraryClasses(),
                            reportLibraryClasses(), formLibraryClasses()}) {
    for (const LibraryClass& c : group) {
      if (name == c.name) return &c;
    }
  }
  return nullptr;
}

// Counts from 0, unlike placeOf, so a missing member is -1 and not 0.
int LibraryGroup::memberIndex(std::string_view member) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (member == members[i].name) return static_cast<int>(i);
  }
  return -1;
}

const LibraryGroup* findLibraryGroup(std::string_view accessor) {
  for (const auto& groups : {transactionLibraryGroups(), batchLibraryGroups(), deviceLibraryGroups(),
                             manageLibraryGroups(), payloadLibraryGroups(), pedLibraryGroups(),
                             reportLibraryGroups(), formLibraryGroups()}) {
    for (const LibraryGroup& g : groups) {
      if (accessor == g.accessor) return &g;
    }
  }
  return nullptr;
}

}  // namespace kestrio::terminal
