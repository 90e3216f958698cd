#pragma once
// Making and reading the simulated library's objects: shared by the group simulations.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/terminal_library/library_classes.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::terminal::sim {

inline std::shared_ptr<SimulatedObject> objectOf(const std::string& className) {
  const LibraryClass* c = findLibraryClass(className);
  if (c == nullptr) throw std::invalid_argument("no library class " + className);
  return std::make_shared<SimulatedObject>(*c);
}

// A text property, or an empty text when it holds none.
inline ComText textAt(const SimulatedObject& object, std::string_view field) {
  const PropertyValue v = object.value(field);
  if (const auto* t = std::get_if<ComText>(&v)) return *t;
  return {};
}

// An integer property, or 0 when it holds none.
inline std::int32_t integerAt(const SimulatedObject& object, std::string_view field) {
  const PropertyValue v = object.value(field);
  if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
  return 0;
}

}  // namespace kestrio::terminal::sim
