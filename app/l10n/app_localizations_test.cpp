/*
 * Checks the translation catalogue from two sides: the raw JSON of each language, and the texts
 * that AppLocalizations returns from it. The table tests hold the languages in `kAll` against
 * English for names and placeholder counts, then pin single texts that screens depend on. The
 * format tests call the operations through member pointers and look at where the argument lands.
 * The last tests cover how a stored code or a QLocale leads to a language, and what an unknown
 * entry name gives.
 */
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "kestrio/json.h"

namespace kestrio::l10n {
namespace {

// Written out by hand: a language added to the enum is tested by the loops below only once it is
// listed here.
constexpr AppLanguage kAll[] = {AppLanguage::en, AppLanguage::ja, AppLanguage::ko, AppLanguage::vi, AppLanguage::zh};

// Reads a language's table straight from the resource, keeping every key as written
// (a parsed object would hide a duplicate).
std::vector<std::pair<QString, QString>> rawTable(AppLanguage language) {
  (void)AppLocalizations(language).contains(QStringLiteral("cancel"));  // registers the resource
  QFile file(QStringLiteral(":/kestrio/l10n/catalogue/%1.json").arg(languageCode(language)));
  // ASSERT_ macros return without a value, so they cannot stand in a function that returns rows; a
  // failure is recorded and the function goes on.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  std::vector<std::pair<QString, QString>> rows;
  // The parser reports a key and its value as two events, so the name waits here in between. For
  // {"cancel": "Cancel"} the key event stores "cancel" and the value event then adds the row
  // ("cancel", "Cancel").
  std::string pendingKey;
  const Json parsed = Json::parse(bytes.begin(), bytes.end(), [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth == 1 && event == Json::parse_event_t::key) pendingKey = parsed.get<std::string>();
    // Depth 1 is the inside of the root object. A value there has to be a string, since
    // get<std::string>() throws on any other type.
    if (depth == 1 && event == Json::parse_event_t::value) {
      rows.emplace_back(QString::fromStdString(pendingKey), QString::fromStdString(parsed.get<std::string>()));
    }
    // True keeps what was parsed; false would drop it from the result, and the check of the root
    // below needs the root kept.
    return true;
  });
  // The root has to be checked as well: the elements of a root array are also at depth 1 and would
  // come out as rows without a name.
  EXPECT_TRUE(parsed.is_object());
  return rows;
}

TEST(AppLocalizationsTable, EveryLanguageHasEveryEntryOnce) {
  const auto english = rawTable(AppLanguage::en);
  // A floor on the size, as the comparisons below would also agree if every table were empty.
  ASSERT_GE(english.size(), 712u);  // the catalogue's entries, and texts screens added since
  QSet<QString> englishNames;
  // How many "{}" each English text holds, by name. A name that English lacks reads as 0 further
  // down and fails in the comparison of the name sets.
  QHash<QString, qsizetype> englishHoles;
  for (const auto& row : english) {
    englishNames.insert(row.first);
    englishHoles.insert(row.first, row.second.count(QLatin1String("{}")));
  }
  // English goes through the loop too, so its own duplicates, empty texts and stray blanks are
  // found as well.
  for (AppLanguage language : kAll) {
    SCOPED_TRACE(languageCode(language).toStdString());
    const auto rows = rawTable(language);
    QSet<QString> names;
    for (const auto& [name, text] : rows) {
      EXPECT_FALSE(names.contains(name)) << "duplicate " << name.toStdString();
      names.insert(name);
      EXPECT_FALSE(text.isEmpty()) << name.toStdString();
      EXPECT_EQ(text.trimmed(), text) << name.toStdString();
      // The station's operations take one argument; the guest site's texts take theirs
      // in order, as many in every language as in English.
      const bool operation = AppLocalizations::formattingOperations().contains(name);
      // An English text such as "{} of {}" counts 2, so each translation needs two as well. For an
      // operation the count is 1 whatever English has, so a faulty English text cannot set the
      // measure.
      EXPECT_EQ(text.count(QLatin1String("{}")), operation ? 1 : englishHoles.value(name)) << name.toStdString();
    }
    // Compared after the rows are read, and as whole sets: a name missing from this language fails
    // just as an additional one does.
    EXPECT_EQ(names, englishNames);
  }
}

TEST(AppLocalizationsTable, NineEntriesAreTheSameInEveryLanguage) {
  const QStringList shared = {"item_sep", "kds_desc", "kestrio_online", "kestrio_online_admin", "more",
                              "plus",     "vip_info", "zelmora",        "zelmora_admin_title"};
  for (const QString& name : shared) {
    for (AppLanguage language : kAll) {
      // The reference is a default-constructed object; which language that is makes no difference,
      // since all of them have to equal it.
      EXPECT_EQ(AppLocalizations(language).text(name), AppLocalizations().text(name)) << name.toStdString();
    }
  }
}

struct TextCase {
  const char* name;
  AppLanguage language;
  const char* entry;
  const char* expected;
};

// Pins texts that look like slips but are meant. "cancel" and "dialog_cancel" read differently in
// Chinese, so joining the two entries, or evening out "…" and "...", would change what a screen
// shows.
TEST(AppLocalizationsTable, TextsThatScreensRelyOn) {
  const TextCase cases[] = {
      {"same English, different Chinese", AppLanguage::zh, "cancel", "Cancel"},
      {"same English, different Chinese (dialog)", AppLanguage::zh, "dialog_cancel", "取消"},
      {"Chinese thanks shared", AppLanguage::zh, "thank_you", "感谢您的惠顾！"},
      {"Chinese thanks shared (purchase)", AppLanguage::zh, "thank_you_purchase", "感谢您的惠顾！"},
      {"Japanese thanks differ", AppLanguage::ja, "thank_you_purchase", "お買い上げありがとうございます！"},
      {"ellipsis character kept", AppLanguage::en, "footer_saving", "Saving…"},
      {"three full stops kept", AppLanguage::en, "please_wait", "Please wait..."},
      {"ASCII arrow in Korean", AppLanguage::ko, "customer_dollar_to_point", "달러 -> 포인트"},
      {"arrow sign in Japanese", AppLanguage::ja, "customer_dollar_to_point", "ドル → ポイント"},
      {"English kept in Korean", AppLanguage::ko, "kh_config", "3rd Party (KH)"},
      {"English kept in Vietnamese", AppLanguage::vi, "warm", "Warm"},
      {"Vietnamese demo snack spelled out", AppLanguage::vi, "snack_demo_loaded",
       "Thực đơn mẫu đã tải cục bộ (CHƯA ĐỒNG BỘ)."},
  };
  for (const auto& c : cases) {
    // One side is a std::string, so the comparison is by content and not by pointer, and a failure
    // prints readable UTF-8.
    EXPECT_EQ(AppLocalizations(c.language).text(QString::fromUtf8(c.entry)).toStdString(), c.expected) << c.name;
  }
}

struct FormatCase {
  const char* name;
  AppLanguage language;
  // A member pointer lets one table of cases run different operations, provided they are const and
  // take a single QString.
  QString (AppLocalizations::*operation)(const QString&) const;
  const char* argument;
  const char* expected;
};

// The to-go kind reads one way in English wherever it is named: "Togo" ("togo" inside
// a sentence), never "ToGo" or "To Go".
TEST(AppLocalizationsTable, TheToGoKindHasOneEnglishForm) {
  // Matches "togo" and "to go" in any case as whole words, so "together" is left alone. An
  // ordinary "ready to go" in an English text would match too, and fail.
  const QRegularExpression named(QStringLiteral("\\bto ?go\\b"), QRegularExpression::CaseInsensitiveOption);
  // Counts the matches: without it the test would pass if the pattern found nothing at all.
  int seen = 0;
  for (const auto& [key, text] : rawTable(AppLanguage::en)) {
    for (auto it = named.globalMatch(text); it.hasNext();) {
      const QString form = it.next().captured();
      ++seen;
      EXPECT_TRUE(form == QStringLiteral("Togo") || form == QStringLiteral("togo"))
          << key.toStdString() << ": " << text.toStdString();
    }
  }
  EXPECT_GT(seen, 0);
}

// The language decides where the argument goes: "$5.00" comes last in "Pay $5.00" and first in
// "$5.00 결제". The last case passes "{} %1" and expects it back untouched, so inserted text must
// not be searched for placeholders again.
TEST(AppLocalizationsFormat, InsertsTheArgumentBetweenTheFixedPieces) {
  const FormatCase cases[] = {
      {"empty argument leaves the pieces", AppLanguage::en, &AppLocalizations::order_num, "", "Order #"},
      {"English pay", AppLanguage::en, &AppLocalizations::pay_amount, "$5.00", "Pay $5.00"},
      {"English card pay", AppLanguage::en, &AppLocalizations::card_pay_amount, "$5.00", "Pay $5.00"},
      {"Japanese pay puts amount first", AppLanguage::ja, &AppLocalizations::pay_amount, "$5.00", "$5.00を支払う"},
      {"Japanese card pay differs", AppLanguage::ja, &AppLocalizations::card_pay_amount, "$5.00", "カード決済 $5.00"},
      {"Chinese pay", AppLanguage::zh, &AppLocalizations::pay_amount, "$5.00", "信用卡支付 $5.00"},
      {"Korean amount first", AppLanguage::ko, &AppLocalizations::card_pay_amount, "$5.00", "$5.00 결제"},
      {"English seconds last", AppLanguage::en, &AppLocalizations::auto_close_seconds, "9", "Auto-closing in 9s"},
      {"Vietnamese seconds last", AppLanguage::vi, &AppLocalizations::auto_confirm_seconds, "9",
       "Tự động xác nhận sau 9s"},
      {"Japanese seconds first", AppLanguage::ja, &AppLocalizations::auto_close_seconds, "9", "9秒後に自動で閉じます"},
      {"Korean seconds first", AppLanguage::ko, &AppLocalizations::auto_confirm_seconds, "9", "9초 후 자동 확인"},
      {"Chinese seconds first", AppLanguage::zh, &AppLocalizations::auto_close_seconds, "9", "9秒后自动关闭"},
      {"countdown", AppLanguage::vi, &AppLocalizations::no_thanks_countdown, "3", "Không, cảm ơn (3)"},
      {"done countdown", AppLanguage::zh, &AppLocalizations::done_countdown, "3", "完成 (3)"},
      {"open orders", AppLanguage::ko, &AppLocalizations::open_orders_count, "12", "미결제 주문 (12)"},
      {"table", AppLanguage::vi, &AppLocalizations::table_name_label, "A1", "Bàn A1"},
      {"argument kept verbatim", AppLanguage::en, &AppLocalizations::table_name_label, "{} %1", "Table {} %1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((AppLocalizations(c.language).*c.operation)(QString::fromUtf8(c.argument)).toStdString(), c.expected)
        << c.name;
  }
}

// A count picks its entry by number: one, or any other.
TEST(AppLocalizationsFormat, ACountPicksTheEntryForItsNumber) {
  // Zero takes the same form as two, "0 items", and only 1 gives "1 item". Japanese is checked at
  // 1 and Vietnamese at 3.
  struct Case {
    AppLanguage language;
    int n;
    const char* expected;
  } cases[] = {
      {AppLanguage::en, 1, "1 item"}, {AppLanguage::en, 2, "2 items"}, {AppLanguage::en, 0, "0 items"},
      {AppLanguage::ja, 1, "1点"},    {AppLanguage::vi, 3, "3 món"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppLocalizations(c.language).count(QStringLiteral("items_count"), c.n).toStdString(), c.expected) << c.n;
}

TEST(AppLocalizationsFormat, EveryOperationInEveryLanguageCarriesItsArgument) {
  using Op = QString (AppLocalizations::*)(const QString&) const;
  // Listed by hand, so a new operation has to be added here to be covered.
  const Op operations[] = {&AppLocalizations::auto_close_seconds,  &AppLocalizations::auto_confirm_seconds,
                           &AppLocalizations::card_pay_amount,     &AppLocalizations::done_countdown,
                           &AppLocalizations::no_thanks_countdown, &AppLocalizations::open_orders_count,
                           &AppLocalizations::order_num,           &AppLocalizations::pay_amount,
                           &AppLocalizations::table_name_label};
  // A text that no translation contains, so each occurrence in a result comes from the argument.
  const QString marker = QStringLiteral("<ARG>");
  for (AppLanguage language : kAll) {
    const AppLocalizations l10n(language);
    for (Op op : operations) {
      const QString joined = (l10n.*op)(marker);
      const QString bare = (l10n.*op)(QString());
      EXPECT_EQ(joined.count(marker), 1) << joined.toStdString();
      // "Pay <ARG>" without the marker must equal what an empty argument gives, "Pay ".
      // QString::remove changes its object, hence the copy.
      EXPECT_EQ(QString(joined).remove(marker), bare) << joined.toStdString();
      EXPECT_FALSE(bare.isEmpty());
    }
  }
}

struct CodeCase {
  const char* name;
  const char* code;
  AppLanguage expected;
};

// "ja-JP" becomes "ja-jp", is cut at the dash and matches "ja"; " en" matches only because blanks
// are trimmed first. An empty code and "fr" match nothing and reach the final return, Chinese.
TEST(LocalizationsForCode, PicksTheLanguagePartOfTheCode) {
  const CodeCase cases[] = {
      {"plain English", "en", AppLanguage::en},
      {"upper case", "EN", AppLanguage::en},
      {"with region", "en_US", AppLanguage::en},
      {"with dashed region", "ja-JP", AppLanguage::ja},
      {"leading blank", " en", AppLanguage::en},
      {"Vietnamese", "vi", AppLanguage::vi},
      {"Korean", "ko", AppLanguage::ko},
      {"Chinese", "zh", AppLanguage::zh},
      {"empty gives Chinese", "", AppLanguage::zh},
      {"unsupported gives Chinese", "fr", AppLanguage::zh},
  };
  for (const auto& c : cases)
    EXPECT_EQ(localizationsForCode(QString::fromUtf8(c.code)).language(), c.expected) << c.name;
}

TEST(LookupAppLocalizations, UsesOnlyTheLanguage) {
  EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::English, QLocale::UnitedStates)).language(), AppLanguage::en);
  EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::Chinese, QLocale::Taiwan)).language(), AppLanguage::zh);
  EXPECT_EQ(
      lookupAppLocalizations(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong)).language(),
      AppLanguage::zh);
  EXPECT_TRUE(isSupportedLocale(QLocale(QLocale::Vietnamese)));
  EXPECT_FALSE(isSupportedLocale(QLocale(QLocale::French)));
  // Unlike localizationsForCode, which turns "fr" into Chinese, this lookup throws, so a caller
  // with an arbitrary locale can ask isSupportedLocale first.
  EXPECT_THROW(lookupAppLocalizations(QLocale(QLocale::French)), std::invalid_argument);
}

// text() hands back the name itself, so its result alone does not show that an entry is missing;
// contains() does. SettingsSyncButton relies on this to choose its fallback label.
TEST(AppLocalizations, MissingEntryShowsItsName) {
  EXPECT_EQ(AppLocalizations(AppLanguage::ja).text(QStringLiteral("no_such_entry")), QStringLiteral("no_such_entry"));
  EXPECT_FALSE(AppLocalizations().contains(QStringLiteral("no_such_entry")));
}

}  // namespace
}  // namespace kestrio::l10n
