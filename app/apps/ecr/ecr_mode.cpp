/*
 * Turns a mode into its label, icon, colour or prefixed name by one lookup in a constant table,
 * without keeping any state.
 */
#include "app/apps/ecr/ecr_mode.h"

namespace kestrio {
namespace {

struct ModeInfo {
  const char* label;
  const char* icon;
  QRgb color;
  const char* name;
};

// Rows stand in the order of the EcrMode enumerators, because info() indexes by the enumerator's
// value: adjust is 4 and finds "TIP". A new mode needs its row at the same position.
constexpr std::array<ModeInfo, 8> kModes = {{
    {"SALE", "🛒", 0xFF4CAF50u, "sale"},
    {"AUTH", "🔒", 0xFF00BCD4u, "auth"},
    {"REFUND", "↺", 0xFFFF9800u, "refund"},
    {"VOID", "⊗", 0xFFF44336u, "void_"},
    {"TIP", "♥", 0xFF9C27B0u, "adjust"},
    {"TRANSACTIONS", "☰", 0xFF795548u, "transactions"},
    {"BATCH", "🧾", 0xFF2196F3u, "batch"},
    {"SETTINGS", "⚙", 0xFF607D8Bu, "settings"},
}};

const ModeInfo& info(EcrMode mode) { return kModes[static_cast<std::size_t>(mode)]; }

}  // namespace

const char* ecrModeLabel(EcrMode mode) { return info(mode).label; }
QString ecrModeGlyph(EcrMode mode) { return QString::fromUtf8(info(mode).icon); }
QRgb ecrModeColor(EcrMode mode) { return info(mode).color; }
QString ecrModeText(EcrMode mode) { return QStringLiteral("EcrMode.") + QString::fromLatin1(info(mode).name); }

}  // namespace kestrio
