/*
 * Decides whether a screen gets the loaded texts or the built-in English ones.
 * installConsoleTexts() loads a supported locale and marks a scope object, and S::of() walks up
 * the parents to the nearest mark. An S holds only an English-only flag and looks texts up on each
 * call, so a later load also changes what existing objects return.
 */
#include "app/poslink2/console/l10n.h"

#include <QObject>
#include <QVariant>

#include "app/poslink2/console/messages_all.h"

namespace kestrio::poslink {
namespace {

// Set on a scope object: true when it loaded the texts, false when its locale has none.
constexpr const char* kScopeProperty = "kestrioConsoleTexts";

// A function-local static, built on first use and empty until the first load.
std::optional<S>& currentS() {
  static std::optional<S> s;
  return s;
}

// Three results: true or false from the nearest mark, or none if no parent has one. A false mark
// hides a true one further up.
std::optional<bool> scopeOf(const QObject* context) {
  for (const QObject* o = context; o; o = o->parent()) {
    const QVariant mark = o->property(kScopeProperty);
    if (mark.isValid()) return mark.toBool();
  }
  return std::nullopt;
}

}  // namespace

ConsoleLocale ConsoleLocale::fromQLocale(const QLocale& locale) {
  ConsoleLocale out;
  out.languageCode = QLocale::languageToCode(locale.language());
  // A locale without a territory keeps countryCode unset, so name() gives just "en".
  if (locale.territory() != QLocale::AnyTerritory) out.countryCode = QLocale::territoryToCode(locale.territory());
  return out;
}

// Unset and empty countries differ: an empty one returns the bare language at once, leaving out
// the script too, while an unset one still lets the script through.
QString ConsoleLocale::name() const {
  if (countryCode && countryCode->isEmpty()) return languageCode;
  QString out = languageCode;
  if (scriptCode && !scriptCode->isEmpty()) out += u'_' + *scriptCode;
  if (countryCode) out += u'_' + *countryCode;
  return out;
}

// A missing mark and a false mark both end in English.
S S::of(const QObject* context) {
  const std::optional<S> s = maybeOf(context);
  return s ? *s : S(true);
}

std::optional<S> S::maybeOf(const QObject* context) {
  const std::optional<bool> loaded = scopeOf(context);
  if (!loaded || !*loaded) return std::nullopt;
  return S(false);
}

const std::optional<S>& S::current() { return currentS(); }

// Both message calls get the same canonical name, so the locale initialised is also the one made
// the default. current() is filled last.
S S::load(const ConsoleLocale& locale) {
  const QString name = canonicalizedLocale(locale.name());
  initializeMessages(name);
  setDefaultMessageLocale(name);
  currentS() = S(false);
  return *currentS();
}

// A key the lookup does not find falls back to the caller's English, so a text is returned either
// way.
QString S::text(const char* key, const char* english) const {
  if (!englishOnly_) {
    if (const std::optional<QString> found = lookupMessage(QLatin1String(key))) return *found;
  }
  return QString::fromUtf8(english);
}

// Searches a fixed table, so a new text property is found by name only once it is listed here.
QString S::byKey(const QString& key) const {
  static const std::pair<const char*, QString (S::*)() const> properties[] = {
      {"transaction", &S::transaction}, {"batch", &S::batch},
      {"manage", &S::manage},           {"form", &S::form},
      {"device", &S::device},           {"payload", &S::payload},
      {"ped", &S::ped},                 {"report", &S::report},
      {"confirm", &S::confirm},         {"receipt", &S::receipt},
      {"timeout", &S::timeout},         {"ip", &S::ip},
      {"port", &S::port},               {"hint_port", &S::hint_port},
      {"serialPort", &S::serialPort},   {"macAddr", &S::macAddr},
      {"search", &S::search},           {"bluetoothDisabled", &S::bluetoothDisabled},
      {"selectADeviceToConnect", &S::selectADeviceToConnect}, {"close", &S::close},
  };
  for (const auto& [name, property] : properties)
    if (key == QLatin1String(name)) return (this->*property)();
  return key;
}

const QStringList& AppLocalizationDelegate::supportedLocales() {
  static const QStringList locales = {QStringLiteral("en"), QStringLiteral("zh")};
  return locales;
}

// Only the language is compared, so zh_CN and zh_TW both pass.
bool AppLocalizationDelegate::isSupported(const QLocale& locale) const {
  // QLocale has already normalised retired language codes.
  return supportedLocales().contains(QLocale::languageToCode(locale.language()));
}

// An unsupported locale loads nothing and leaves the previous default in place; the false mark is
// what gives screens below English. With a null scope a supported locale is still loaded, and
// S::current() reaches it.
void installConsoleTexts(QObject* scope, const QLocale& locale) {
  const AppLocalizationDelegate delegate;
  const bool supported = delegate.isSupported(locale);
  if (supported) delegate.load(locale);
  if (scope) scope->setProperty(kScopeProperty, supported);
}

}  // namespace kestrio::poslink
