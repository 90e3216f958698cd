#pragma once
#include <string_view>

namespace kestrio {
struct IconGlyph {
  std::string_view name;
  std::string_view glyph;
};
// Icon names of the registry and the controls, one per line (icon_glyph_table.cpp).
extern const IconGlyph kIconGlyphs[];
extern const int kIconGlyphCount;
}  // namespace kestrio
