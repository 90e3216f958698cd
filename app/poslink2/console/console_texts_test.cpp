// The console's text catalogue: locale names, the tables chosen for them, the
// process-wide default locale every S reads, and the scopes hosts install.
#include <gtest/gtest.h>

#include <QObject>
#include <algorithm>

#include "app/poslink2/console/l10n.h"
#include "app/poslink2/console/messages_all.h"

namespace kestrio::poslink {
namespace {

// With no object there is no scope to search, so this reads the built-in English texts, whichever
// locale was loaded last. Other tests compare against it.
const S& englishFallback() {
  static const S s = S::of(nullptr);
  return s;
}

// The locale is given as language, script and country, and localeName is the expected joined form.
// The last field tells which table the texts should come from.
struct LocaleCase {
  const char* name;
  ConsoleLocale locale;
  QString localeName;
  bool chinese;
};

// The language alone picks the table, so Taiwan and China share one. French has no table and reads
// English, yet fr_FR still becomes the default locale.
TEST(ConsoleTexts, LoadChoosesTheTableByLanguage) {
  const LocaleCase cases[] = {
      {"ChineseChina", {"zh", std::nullopt, QStringLiteral("CN")}, QStringLiteral("zh_CN"), true},
      {"EnglishAlone", {"en", std::nullopt, std::nullopt}, QStringLiteral("en"), false},
      {"EmptyCountryDropped", {"en", std::nullopt, QString()}, QStringLiteral("en"), false},
      {"ChineseTaiwan", {"zh", std::nullopt, QStringLiteral("TW")}, QStringLiteral("zh_TW"), true},
      {"ScriptKept", {"zh", QStringLiteral("Hant"), QStringLiteral("TW")}, QStringLiteral("zh_Hant_TW"), true},
      {"French", {"fr", std::nullopt, QStringLiteral("FR")}, QStringLiteral("fr_FR"), false},
  };
  for (const LocaleCase& c : cases) {
    const S s = S::load(c.locale);
    EXPECT_EQ(c.locale.name(), c.localeName) << c.name;
    // Loading also sets the process-wide default, so each case overrides the one before it.
    EXPECT_EQ(defaultMessageLocale(), c.localeName) << c.name;
    EXPECT_EQ(s.timeout(), c.chinese ? QStringLiteral("超时 (毫秒)") : QStringLiteral("Timeout (milliseconds)"))
        << c.name;
    EXPECT_EQ(s.hint_port(), c.chinese ? QStringLiteral("五位数以内") : QStringLiteral("Within five digits")) << c.name;
    ASSERT_TRUE(S::current().has_value());
    EXPECT_EQ(S::current()->ip(), s.ip()) << c.name;
  }
}

// An S holds no texts of its own. The one returned by the Chinese load reads English once English
// has been loaded after it.
TEST(ConsoleTexts, EveryTextFollowsTheLastLoad) {
  const S chinese = S::load({"zh", std::nullopt, QStringLiteral("CN")});
  const QStringList keys = messageKeys(QStringLiteral("en"));
  // With no keys the loop below would pass without checking anything.
  ASSERT_FALSE(keys.isEmpty());
  EXPECT_EQ(chinese.search(), QStringLiteral("搜索"));
  S::load({"en", std::nullopt, std::nullopt});
  for (const QString& key : keys) {
    EXPECT_EQ(chinese.byKey(key), englishFallback().byKey(key)) << key.toStdString();
    EXPECT_EQ(S::current()->byKey(key), englishFallback().byKey(key)) << key.toStdString();
  }
}

TEST(ConsoleTexts, BothTablesHoldTheSameKeysAndTheBuiltInEnglish) {
  QStringList en = messageKeys(QStringLiteral("en"));
  QStringList zh = messageKeys(QStringLiteral("zh"));
  EXPECT_EQ(en.size(), 20);
  // Only the set of keys matters, not their order in each table, so both are sorted before
  // comparing.
  std::sort(en.begin(), en.end());
  std::sort(zh.begin(), zh.end());
  EXPECT_EQ(en, zh);
  // removeDuplicates returns how many entries it dropped, so 0 means each key occurs once.
  EXPECT_EQ(en.removeDuplicates(), 0);
  // The built-in fallback of each property is the English table's text.
  const S english = S::load({"en", std::nullopt, std::nullopt});
  for (const QString& key : en) {
    // A key without a property comes back as itself, which is how a table entry missing from byKey
    // is found.
    EXPECT_NE(englishFallback().byKey(key), key) << "no property for " << key.toStdString();
    EXPECT_EQ(english.byKey(key), englishFallback().byKey(key)) << key.toStdString();
  }
}

// Support depends on the language and not on the country.
TEST(ConsoleTexts, DelegateSupportsEnglishAndChineseOnly) {
  const AppLocalizationDelegate delegate;
  EXPECT_TRUE(delegate.isSupported(QLocale(QLocale::English, QLocale::UnitedStates)));
  EXPECT_TRUE(delegate.isSupported(QLocale(QLocale::Chinese, QLocale::Taiwan)));
  EXPECT_TRUE(delegate.isSupported(QLocale(QStringLiteral("zh"))));
  for (QLocale::Language other : {QLocale::French, QLocale::Japanese, QLocale::Korean, QLocale::Vietnamese})
    EXPECT_FALSE(delegate.isSupported(QLocale(other))) << QLocale::languageToCode(other).toStdString();
  EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));
  EXPECT_FALSE(initializeMessages(QStringLiteral("fr_FR")));
  // Lower case and a hyphen are accepted: the name still leads to the Chinese table.
  EXPECT_TRUE(initializeMessages(QStringLiteral("zh-tw")));
}

TEST(ConsoleTexts, CanonicalNames) {
  // The country is put in upper case after an underscore, also behind a three-letter language. A
  // name ending in a bare hyphen stays as it is, and C becomes en_ISO.
  const std::pair<const char*, const char*> cases[] = {
      {"zh-cn", "zh_CN"}, {"en_us", "en_US"}, {"zh", "zh"}, {"fil_ph", "fil_PH"}, {"en-", "en-"}, {"C", "en_ISO"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(canonicalizedLocale(QString::fromLatin1(in)), QLatin1String(out)) << in;
  EXPECT_EQ(shortLocale(QStringLiteral("ZH_tw")), QStringLiteral("zh"));
}

// Texts are looked up from an object through its parents to the store where they were installed.
// Here of falls back to English when nothing is found, while maybeOf returns no value.
TEST(ConsoleTexts, ScopesGiveTheirTextsOrTheEnglishFallback) {
  QObject chineseStore;
  QObject* chineseScreen = new QObject(&chineseStore);
  installConsoleTexts(&chineseStore, QLocale(QLocale::Chinese, QLocale::China));
  EXPECT_EQ(S::of(chineseScreen).search(), QStringLiteral("搜索"));
  EXPECT_TRUE(S::maybeOf(chineseScreen).has_value());

  // A Japanese store loads nothing: its screens read English although Chinese is the
  // last load.
  QObject japaneseStore;
  QObject* japaneseScreen = new QObject(&japaneseStore);
  // Must follow the Chinese install, because the next check shows that an unsupported language
  // leaves the default locale unchanged.
  installConsoleTexts(&japaneseStore, QLocale(QLocale::Japanese, QLocale::Japan));
  EXPECT_EQ(defaultMessageLocale(), QStringLiteral("zh_CN"));
  EXPECT_EQ(S::of(japaneseScreen).search(), QStringLiteral("Search"));
  EXPECT_FALSE(S::maybeOf(japaneseScreen).has_value());
  QObject outside;
  EXPECT_FALSE(S::maybeOf(&outside).has_value());
}

}  // namespace
}  // namespace kestrio::poslink
