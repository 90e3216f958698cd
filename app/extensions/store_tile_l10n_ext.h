#pragma once
// Labels for keys the program stores rather than writes in code: home tiles and app
// keys, order-screen buttons, report keys, admin sections, order kinds and sources.
#include <QString>

namespace kestrio {

namespace l10n {
class AppLocalizations;
}

// The key's text in the catalogue's language; a key without a label (matched
// exactly, case-sensitive) is shown as itself.
QString tileLabel(const l10n::AppLocalizations& l10n, const QString& key);

}  // namespace kestrio
