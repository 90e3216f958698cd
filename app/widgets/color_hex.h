#pragma once
// Colour texts of the settings: "#aarrggbb". Reading also takes "#rrggbb" (opaque)
// and a missing "#".
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace kestrio::color_hex {

// 0xAARRGGBB.
using Argb = std::uint32_t;

// Trimmed, "#" added when missing, six digits made opaque, then the rest read as one
// hexadecimal number (bits 24-31 alpha). No colour for an empty or non-hex text.
std::optional<Argb> tryParseHex(const QString& text);
// "#aarrggbb", lower case.
QString hex(Argb argb);

inline constexpr int kRecentLimit = 12;
// The recent list after picking a colour: it goes first, earlier copies (any case)
// go, the list keeps at most twelve.
QStringList pushRecent(const QStringList& stored, Argb picked);
// The stored recent texts that read as colours, in order.
std::vector<Argb> readRecent(const QStringList& stored);

// The fixed palette of the picker: black, white, then Material shade 500 red to blue grey.
const std::array<Argb, 21>& fixedPalette();

}  // namespace kestrio::color_hex
