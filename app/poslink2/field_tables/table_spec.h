#pragma once
// The generated description of a field table: one spec per entry in table order,
// and the cells of the model lists' row templates. buildTable turns a spec into
// new entries.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/codec/enumeration_info.h"

namespace kestrio::poslink {

enum class SpecKind : std::uint8_t { CommandMenu, Cell, Menu, Group, BitmapGroup, Flag, ModelList, StringList };

// A cell of a row template: a plain cell, a menu cell or a nested list.
struct TemplateCellSpec {
  SpecKind kind;
  const char* name;
  const char* enumeration;  // menu cells
  const char* itemClass;    // nested lists: the short class name
  std::int16_t first;       // nested lists: their cells
  std::int16_t count;
};

struct EntrySpec {
  SpecKind kind;
  const char* path;  // the kID after the table's prefix
  const char* name;
  std::uint8_t level;
  const char* enumeration;    // menus
  std::int16_t defaultIndex;  // menus
  const char* defaultText;    // request cells
  std::uint8_t textAttribute; // request cells: 1 digits only, 2 free text
  bool switchedOn;            // bitmap groups and their flags
  const char* itemClass;      // model lists: the short class name
  std::int16_t first;         // model lists: their template cells
  std::int16_t count;
};

struct TableSpec {
  const char* prefix;  // "<Group>_Request_<Command>Request-" or "..._Response_..."
  bool request;
  std::span<const EntrySpec> entries;
  std::span<const TemplateCellSpec> cells;
  const char* commandEnumeration;  // request tables: the command menu
  std::int16_t command;            // its value
};

}  // namespace kestrio::poslink
