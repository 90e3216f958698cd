#pragma once
// The property lists of the library classes the bridge creates or reads, as
// generated from the message tables: per class its name (the ProgID when the
// bridge creates it), the message class it carries and its properties in
// interface order, with the places the bridge never touches.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrio::terminal {

enum class PropertyKind : std::uint8_t { Unused, Text, Integer, Flag, Object, ObjectArray, TextArray, IntegerArray };

struct LibraryProperty {
  const char* name;  // the message field it carries; nullptr for an unused place
  PropertyKind kind;
  const char* objectClass;  // the library class of an object or of an array's elements
};

struct LibraryClass {
  const char* name;
  const char* messageClass;
  const char* iid;  // empty for a class only the library makes
  bool creatable;   // made by ProgID
  const LibraryProperty* properties;
  std::size_t count;

  // The place (from 1) of the property that carries `field`, or 0.
  int placeOf(std::string_view field) const;
};

// One member of a group object, in the library's interface order: the library
// classes of its request (nullptr for a member without one) and of its response.
struct LibraryMember {
  const char* name;
  const char* requestClass;
  const char* responseClass;
};

// A group object as the terminal's accessor gives it.
struct LibraryGroup {
  const char* accessor;
  const LibraryMember* members;
  std::size_t count;

  // The member's place (from 0), or -1.
  int memberIndex(std::string_view member) const;
};

std::span<const LibraryClass> transactionLibraryClasses();
std::span<const LibraryClass> batchLibraryClasses();
std::span<const LibraryClass> deviceLibraryClasses();
std::span<const LibraryClass> manageLibraryClasses();
std::span<const LibraryClass> payloadLibraryClasses();
std::span<const LibraryClass> pedLibraryClasses();
std::span<const LibraryClass> reportLibraryClasses();
// The group objects of a group's table: none, or its one group object.
std::span<const LibraryGroup> transactionLibraryGroups();
std::span<const LibraryGroup> batchLibraryGroups();
std::span<const LibraryGroup> deviceLibraryGroups();
std::span<const LibraryGroup> manageLibraryGroups();
std::span<const LibraryGroup> payloadLibraryGroups();
std::span<const LibraryGroup> pedLibraryGroups();
std::span<const LibraryGroup> reportLibraryGroups();
std::span<const LibraryClass> formLibraryClasses();
std::span<const LibraryGroup> formLibraryGroups();

// The class of that name among every group's classes, or nullptr.
const LibraryClass* findLibraryClass(std::string_view name);
// The group object behind the terminal's accessor of that name, or nullptr.
const LibraryGroup* findLibraryGroup(std::string_view accessor);

}  // namespace kestrio::terminal
