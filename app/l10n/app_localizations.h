#pragma once
// The UI text catalogue of the store screens in five languages. Texts live in
// catalogue/<code>.json (a resource); a catalogue is a cheap value naming its
// language, so it can be copied and handed to any code, print jobs included.
#include <QLocale>
#include <QString>
#include <QStringList>

namespace kestrio::l10n {

enum class AppLanguage { en, ja, ko, vi, zh };

// "en", "ja", "ko", "vi", "zh".
QString languageCode(AppLanguage language);

class AppLocalizations {
 public:
  explicit AppLocalizations(AppLanguage language = AppLanguage::en) : language_(language) {}

  AppLanguage language() const { return language_; }
  QString languageCode() const { return l10n::languageCode(language_); }

  // The text of an entry in this language. A name the catalogue lacks is a
  // programming slip: it shows as the name itself and is logged once.
  QString text(const QString& name) const;
  bool contains(const QString& name) const;
  // A count in words: the entry "<name>_one" for one, "<name>_many" otherwise, with the
  // count where its "{}" stands.
  QString count(const QString& name, int n) const;

  // The nine formatting operations: the language's fixed pieces around the argument.
  QString auto_close_seconds(const QString& seconds) const {
    return format(QStringLiteral("auto_close_seconds"), seconds);
  }
  QString auto_confirm_seconds(const QString& seconds) const {
    return format(QStringLiteral("auto_confirm_seconds"), seconds);
  }
  QString card_pay_amount(const QString& amount) const { return format(QStringLiteral("card_pay_amount"), amount); }
  QString done_countdown(const QString& seconds) const { return format(QStringLiteral("done_countdown"), seconds); }
  QString no_thanks_countdown(const QString& seconds) const {
    return format(QStringLiteral("no_thanks_countdown"), seconds);
  }
  QString open_orders_count(const QString& count) const { return format(QStringLiteral("open_orders_count"), count); }
  QString order_num(const QString& number) const { return format(QStringLiteral("order_num"), number); }
  QString pay_amount(const QString& amount) const { return format(QStringLiteral("pay_amount"), amount); }
  QString table_name_label(const QString& table) const { return format(QStringLiteral("table_name_label"), table); }

  // Names of the nine formatting operations (their texts hold "{}" where the
  // argument goes).
  static const QStringList& formattingOperations();
  // Every entry name, in the English table's order.
  static QStringList entryNames();

 private:
  QString format(const QString& name, const QString& argument) const;
  AppLanguage language_;
};

// The pattern with each "{}" taken by the next value, in order; a value's own "{}" stays.
QString filledIn(QString pattern, const QStringList& values);

// True when the locale's language is one of the five; region and script are not
// looked at.
bool isSupportedLocale(const QLocale& locale);

// The catalogue for a locale's language. An unsupported language is a broken
// invariant (callers check isSupportedLocale first): throws std::invalid_argument.
AppLocalizations lookupAppLocalizations(const QLocale& locale);

// The catalogue for a plain language code as stored in settings ("en", "zh", ...).
// Never fails: anything unknown gives Chinese.
AppLocalizations localizationsForCode(const QString& code);

}  // namespace kestrio::l10n
