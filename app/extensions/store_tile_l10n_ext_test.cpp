#include "app/extensions/store_tile_l10n_ext.h"

#include <gtest/gtest.h>

#include <QSet>

#include "app/extensions/tile_label_keys.h"
#include "app/l10n/app_localizations.h"

namespace kestrio {
namespace {

using l10n::AppLanguage;
using l10n::AppLocalizations;

constexpr AppLanguage kAll[] = {AppLanguage::en, AppLanguage::ja, AppLanguage::ko, AppLanguage::vi, AppLanguage::zh};

TEST(TileLabelTable, KeysAreDistinctAndNameCatalogueEntries) {
  QSet<QString> seen;
  const QSet<QString> special = {"guest_count", "hide", "change_server", "change_table"};
  for (std::string_view key : tile_labels::kKeys) {
    const QString k = QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
    EXPECT_FALSE(seen.contains(k)) << k.toStdString();
    seen.insert(k);
    if (!special.contains(k)) {
      EXPECT_TRUE(AppLocalizations().contains(k)) << k.toStdString();
    }
  }
  EXPECT_EQ(seen.size(), 428);
}

struct LabelCase {
  const char* name;
  AppLanguage language;
  const char* key;
  const char* expected;
};

TEST(TileLabel, GivesTheKeysTextInTheCurrentLanguage) {
  const LabelCase cases[] = {
      {"same-named entry", AppLanguage::en, "admin", "Admin"},
      {"description shares the text", AppLanguage::en, "admin_desc", "Admin"},
      {"guest count uses the workflow entry", AppLanguage::ja, "guest_count", "来客数"},
      {"guest count in Korean", AppLanguage::ko, "guest_count", "고객 수"},
      {"hide uses the label entry", AppLanguage::vi, "hide", "Ẩn"},
      {"hide in Chinese", AppLanguage::zh, "hide", "隐藏"},
      {"fixed text in Japanese", AppLanguage::ja, "change_server", "Change Server"},
      {"fixed text in Chinese", AppLanguage::zh, "change_table", "Change Table"},
      {"brand name everywhere", AppLanguage::ko, "kestrio_online_admin", "Kestrio Online"},
      {"matching is case-sensitive", AppLanguage::en, "ADMIN", "ADMIN"},
      {"empty key", AppLanguage::en, "", ""},
      {"unknown app key shows itself", AppLanguage::zh, "new_app", "new_app"},
      {"catalogue entry outside the table is not a label", AppLanguage::en, "welcome", "welcome"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tileLabel(AppLocalizations(c.language), QString::fromUtf8(c.key)).toStdString(), c.expected) << c.name;
  }
}

TEST(TileLabel, AdminAndItsDescriptionAgreeInEveryLanguage) {
  for (AppLanguage language : kAll) {
    const AppLocalizations l10n(language);
    EXPECT_EQ(tileLabel(l10n, "admin"), tileLabel(l10n, "admin_desc"));
    EXPECT_EQ(tileLabel(l10n, "admin"), l10n.text("admin"));
  }
}

}  // namespace
}  // namespace kestrio
