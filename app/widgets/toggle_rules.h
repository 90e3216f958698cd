#pragma once
// Texts of the language and theme buttons.
#include <QString>

namespace kestrio {

// zh "Chinese", ko "Korean", ja "Japanese", vi "Vietnamese", en "English"; any other
// code as itself.
QString languageName(const QString& code);
// "<Language switched>: <name>", naming the language the store shows now; the label
// comes from that language's own catalogue.
QString languageSwitchedText(const QString& switchedLabel, const QString& nowLocale);

}  // namespace kestrio
