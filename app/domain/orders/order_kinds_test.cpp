/*
 * Checks the kind and source lookups against literal expected values: spelling variants, fallbacks
 * for unknown texts, localised labels, and the order and uniqueness of the tables. The
 * table-driven cases carry a name that a failing expectation prints.
 */
#include "app/domain/orders/order_kinds.h"

#include <gtest/gtest.h>

#include <set>

#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"

namespace kestrio {
namespace {

struct KindCase {
  const char* name;
  const char* written;
  const char* normalized;
  std::uint32_t color;
  bool known;
};

// Runs each text through three lookups, so an unknown kind must still be normalised and get the
// fallback colour while getOrderKind finds nothing.
TEST(OrderKinds, NormalisedLookups) {
  const std::vector<KindCase> cases = {
      {"capitals and spaces", "  TO-GO ", "togo", 0xFFB4B6BC, true},
      {"two words", "Dine In", "dinein", 0xFF4CA64C, true},
      {"third party spelled out", "third party", "thirdparty", 0xFF7B7F87, true},
      {"numbered third party", "3rd Party", "thirdparty", 0xFF7B7F87, true},
      {"pick up", "Pick Up", "pickup", 0xFFF2C94C, true},
      {"unknown kind is grey", " Catering ", "catering", 0xFF757575, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_normalizeKind(c.written), c.normalized) << c.name;
    EXPECT_EQ(orderKindColor(c.written), c.color) << c.name;
    EXPECT_EQ(getOrderKind(c.written).has_value(), c.known) << c.name;
  }
}

// The written text is first reduced to its key, and that key picks the label in the chosen
// language, so " PICK UP " needs no translation entry of its own.
TEST(OrderKinds, LabelIsTheLocalisedTileLabel) {
  using l10n::AppLanguage;
  using l10n::AppLocalizations;
  struct LabelCase {
    const char* name;
    AppLanguage language;
    const char* written;
    const char* label;
  };
  const LabelCase cases[] = {
      {"English", AppLanguage::en, "Dine In", "Dine In"},
      {"Japanese", AppLanguage::ja, "dinein", "店内飲食"},
      {"Chinese", AppLanguage::zh, "ecr", "收银机"},
      {"Korean after normalising", AppLanguage::ko, " PICK UP ", "픽업"},
  };
  for (const auto& c : cases) {
    const auto kind = getOrderKind(c.written);
    // Fatal on failure, because the next statement dereferences kind.
    ASSERT_TRUE(kind.has_value()) << c.name;
    EXPECT_EQ(tileLabel(AppLocalizations(c.language), QString::fromStdString(kind->key)).toStdString(), c.label)
        << c.name;
  }
  // A kind outside the catalogue shows its key.
  const OrderKind catering{"catering", 0};
  EXPECT_EQ(tileLabel(AppLocalizations(), QString::fromStdString(catering.key)), QStringLiteral("catering"));
}

TEST(OrderSources, LabelsAndColours) {
  EXPECT_EQ(sourceLabel("ZELMORA"), "Online");
  EXPECT_EQ(sourceShortLabel("tableside"), "Table");
  EXPECT_EQ(sourceLabel("manual"), "Manual");
  EXPECT_EQ(sourceLabel(""), "");
  // Sources only lower-case: no trimming.
  EXPECT_EQ(sourceLabel(" pos"), " pos");
  // The fallback colour is the same value as the ecr row's, so an unknown source and ecr compare
  // equal.
  EXPECT_EQ(orderSourceColor("nowhere"), orderSourceColor("ecr"));
  EXPECT_EQ(orderSourceColor("thirdparty"), orderKindColor("thirdparty"));
}

TEST(OrderSources, TablesHaveUniqueKeysInDisplayOrder) {
  std::set<std::string> kinds, sources;
  for (const auto& k : orderKinds()) EXPECT_TRUE(kinds.insert(k.key).second) << k.key;
  for (const auto& s : orderSources()) EXPECT_TRUE(sources.insert(s.key).second) << s.key;
  EXPECT_EQ(kinds.size(), 7u);
  // Fatal as well: front() and back() below need a non-empty list.
  ASSERT_EQ(sourceDisplayOrder().size(), 8u);
  EXPECT_EQ(sourceDisplayOrder().front(), "pos");
  EXPECT_EQ(sourceDisplayOrder().back(), "thirdparty");
  // Both lists are built from one table, so one index fits both; sorting just one of them would
  // fail here.
  for (std::size_t i = 0; i < orderSources().size(); ++i) EXPECT_EQ(orderSources()[i].key, sourceDisplayOrder()[i]);
}

}  // namespace
}  // namespace kestrio
