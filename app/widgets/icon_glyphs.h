#pragma once
// Icons are drawn as glyphs of the bundled Noto fonts; registry icon names map here.
#include <QString>

namespace kestrio {

// The glyph for an icon name; names without one get a neutral square.
QString iconGlyph(const QString& name);

}  // namespace kestrio
