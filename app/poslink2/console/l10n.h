#pragma once
// The terminal console's own texts in English and Chinese. Every `S` reads the message
// library's default locale, which the last `S::load` set; a screen asks the nearest
// scope that installed the texts (`S::of`).
#include <QLocale>
#include <QString>
#include <optional>

class QObject;

namespace kestrio::poslink {

// A locale as the console names it: a country that is given but empty is dropped.
struct ConsoleLocale {
  QString languageCode;
  std::optional<QString> scriptCode;
  std::optional<QString> countryCode;

  static ConsoleLocale fromQLocale(const QLocale& locale);
  // "zh_CN", "en", "zh_Hant_TW".
  QString name() const;
};

class S {
 public:
  // The texts of the nearest scope that installed them; a scope whose language the
  // console does not have (Japanese, Korean, Vietnamese) gives the English texts.
  static S of(const QObject* context);
  // None when no scope above `context` loaded the texts.
  static std::optional<S> maybeOf(const QObject* context);
  // The last load's, for code without a scope; none before the first load.
  static const std::optional<S>& current();
  static S load(const ConsoleLocale& locale);

  QString transaction() const { return text("transaction", "Transaction"); }
  QString batch() const { return text("batch", "Batch"); }
  QString manage() const { return text("manage", "Manage"); }
  QString form() const { return text("form", "Form"); }
  QString device() const { return text("device", "Device"); }
  QString payload() const { return text("payload", "Payload"); }
  QString ped() const { return text("ped", "PED"); }
  QString report() const { return text("report", "Report"); }
  QString confirm() const { return text("confirm", "Confirm"); }
  QString receipt() const { return text("receipt", "Receipt"); }
  QString timeout() const { return text("timeout", "Timeout (milliseconds)"); }
  QString ip() const { return text("ip", "IP"); }
  QString port() const { return text("port", "Port"); }
  QString hint_port() const { return text("hint_port", "Within five digits"); }
  QString serialPort() const { return text("serialPort", "Serial Port"); }
  QString macAddr() const { return text("macAddr", "Mac Address"); }
  QString search() const { return text("search", "Search"); }
  QString bluetoothDisabled() const { return text("bluetoothDisabled", "Bluetooth disabled"); }
  QString selectADeviceToConnect() const { return text("selectADeviceToConnect", "Select a device to connect"); }
  QString close() const { return text("close", "Close"); }

  // The text of a key by name, for whole-table checks; a name no property has is
  // given back as it is.
  QString byKey(const QString& key) const;

 private:
  explicit S(bool englishOnly) : englishOnly_(englishOnly) {}
  QString text(const char* key, const char* english) const;
  bool englishOnly_;
};

class AppLocalizationDelegate {
 public:
  static const QStringList& supportedLocales();  // "en", "zh"
  bool isSupported(const QLocale& locale) const;
  S load(const QLocale& locale) const { return S::load(ConsoleLocale::fromQLocale(locale)); }
  bool shouldReload(const AppLocalizationDelegate&) const { return false; }
};

// What a host's localisation scope does with the console's delegate: load the texts
// when its locale is supported, and mark `scope` either way, so screens below it find
// them (or the English fallback).
void installConsoleTexts(QObject* scope, const QLocale& locale);

}  // namespace kestrio::poslink
