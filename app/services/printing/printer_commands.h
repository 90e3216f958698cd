#pragma once
// The ESC/POS and TSPL command bytes, looked up by name. The tables themselves are data
// files (escpos_command_table.cpp, tspl_command_table.cpp).
#include <cstddef>
#include <span>
#include <string_view>

namespace kestrio {

enum class EscPos {
  initialize,    // ESC @
  boldOn,        // ESC E 1
  boldOff,       // ESC E 0
  sizeNormal,    // GS ! 0x00
  sizeDouble,    // GS ! 0x11: double width and height
  cutPartial,    // GS V 66 0: feed to the cutter, partial cut
  drawerKick,    // ESC p 0 25 250: pin 2, 50 ms on, 500 ms off
  rasterImage,   // GS v 0 0: the header of a raster block, before its four size bytes
  count
};

enum class Tspl {
  size,
  gap,
  speed,
  density,
  direction,
  shift,
  reference,
  offset,
  tearOff,
  peelOff,
  cutterOff,
  partialCutterOff,
  backfeed,
  cls,
  text,
  bar,
  print,
  eop,
  home,
  count
};

struct EscPosEntry {
  EscPos id;
  std::string_view bytes;
};
struct TsplEntry {
  Tspl id;
  std::string_view word;  // the command as written, with its trailing space when it takes fields
};

std::span<const EscPosEntry> escPosTable();
std::span<const TsplEntry> tsplTable();

// The command's bytes; every byte is one character of a layout text.
std::string_view escPosBytes(EscPos id);
std::string_view tsplWord(Tspl id);

}  // namespace kestrio
