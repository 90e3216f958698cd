#pragma once
// The console's message tables ("en" and "zh") and the message library's own
// process-wide state: the tables registered so far and the default locale name every
// lookup of the console's texts uses. This is the console's state, not QLocale's
// default, so loading the console's texts never reformats the rest of the program.
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrio::poslink {

// "zh-cn" -> "zh_CN", "en_us" -> "en_US"; names shorter than five characters as given.
QString canonicalizedLocale(const QString& name);
// The language part, lower case ("zh_TW" -> "zh").
QString shortLocale(const QString& name);

// Registers the table for a locale name; false when neither the name, its canonical
// form nor its short form is "en" or "zh".
bool initializeMessages(const QString& localeName);

QString defaultMessageLocale();
void setDefaultMessageLocale(const QString& name);

// The text of `key` in the default locale's registered table, or none.
std::optional<QString> lookupMessage(const QString& key);

// Every key of a language's table, in file order ("en" or "zh").
QStringList messageKeys(const QString& registryName);

}  // namespace kestrio::poslink
