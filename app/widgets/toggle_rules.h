#pragma once
// Texts of the language and theme buttons.
#include <QString>

namespace kestrio {

// zh "Chinese", ko "Korean", ja "Japanese", vi "Vietnamese", en "English"; any other
// code as itself.
QString languageName(const QString& code);
// "<Language switched>: <name>", naming the language that was left: English after a
// switch to the second language, the second language after a switch to English.
QString languageSwitchedText(const QString& switchedLabel, bool nowSecondLanguage, const QString& secondLanguage);

}  // namespace kestrio
