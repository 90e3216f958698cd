#pragma once
// The terminal register's modes, with the label, icon and colour the mode indicator,
// the menu, the submit button and the recorded orders show.
#include <QRgb>
#include <QString>
#include <array>

namespace kestrio {

enum class EcrMode { sale, auth, refund, void_, adjust, transactions, batch, settings };

inline constexpr std::array kAllEcrModes = {EcrMode::sale,         EcrMode::auth,  EcrMode::refund,  EcrMode::void_,
                                            EcrMode::adjust,       EcrMode::transactions, EcrMode::batch,
                                            EcrMode::settings};

// "SALE", "AUTH", "REFUND", "VOID", "TIP", "TRANSACTIONS", "BATCH", "SETTINGS".
const char* ecrModeLabel(EcrMode mode);
// The glyph of the mode's icon (cart, padlock, replay arrow, ...).
QString ecrModeGlyph(EcrMode mode);
QRgb ecrModeColor(EcrMode mode);
// "EcrMode.sale", "EcrMode.void_", "EcrMode.adjust", ...
QString ecrModeText(EcrMode mode);

}  // namespace kestrio
