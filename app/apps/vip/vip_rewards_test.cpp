// The redemption card's rules, the phone as shown and the bodies of the two texts.
#include "app/apps/vip/vip_rewards.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// Runs each row of the table through `redemptionCard` and compares eligibility, progress and
// title, then checks the icon separately.
TEST(VipRedemptionCard, ThresholdEligibilityProgressAndTitleByType) {
  // One coupon with the customer's totals and the expected card. A `progress` of nullopt means
  // that the card must have none, which differs from an empty text.
  struct Case {
    const char* name;
    Json coupon;
    std::int64_t checkIns, points;
    bool eligible;
    std::optional<QString> progress;
    QString title;
  };
  const Json coffee{{"item_name", "Coffee"}};
  // The rows sit on the edges of the rules. 5 of 5 check-ins is enough, while 99 of 100 points is
  // not. 100.9 is cut to 100, but 12.5 percent is rounded up to 13. The text "100" works as a
  // number. Item scope changes the title only for a discount type whose data has an item name;
  // otherwise the name stays, or "Reward" when there is none.
  const Case cases[] = {
      {"check-ins below the threshold", Json{{"type", "checkin"}, {"value", 5}, {"name", "Free pie"}}, 3, 0, false,
       QStringLiteral("3 / 5 check-ins"), QStringLiteral("Free pie")},
      {"check-ins at the threshold", Json{{"type", "checkin"}, {"value", 5}}, 5, 0, true,
       QStringLiteral("5 / 5 check-ins"), QStringLiteral("Reward")},
      {"points above, value truncated", Json{{"type", "points"}, {"value", 100.9}, {"name", "Mug"}}, 0, 150, true,
       QStringLiteral("150 / 100 points"), QStringLiteral("Mug")},
      {"points below, value as text", Json{{"type", "points"}, {"value", "100"}}, 9, 99, false,
       QStringLiteral("99 / 100 points"), QStringLiteral("Reward")},
      {"dollar off an item", Json{{"type", "dollar"}, {"scope", "item"}, {"value", 2.5}, {"data", coffee}}, 0, 0, true,
       std::nullopt, QStringLiteral("$2.50 off Coffee")},
      {"percent off an item", Json{{"type", "percent"}, {"scope", "item"}, {"value", 15}, {"data", coffee}}, 0, 0,
       true, std::nullopt, QStringLiteral("15% off Coffee")},
      {"percent, half goes up", Json{{"type", "percent"}, {"scope", "item"}, {"value", 12.5}, {"data", coffee}}, 0, 0,
       true, std::nullopt, QStringLiteral("13% off Coffee")},
      {"free item", Json{{"type", "free"}, {"scope", "item"}, {"name", "X"}, {"data", coffee}}, 0, 0, true,
       std::nullopt, QStringLiteral("Free Coffee")},
      {"a threshold kind on an item keeps its name",
       Json{{"type", "checkin"}, {"scope", "item"}, {"value", 2}, {"name", "Pie"}, {"data", coffee}}, 2, 0, true,
       QStringLiteral("2 / 2 check-ins"), QStringLiteral("Pie")},
      {"order scope keeps the name", Json{{"type", "free"}, {"scope", "order"}, {"name", "Treat"}, {"data", coffee}},
       0, 0, true, std::nullopt, QStringLiteral("Treat")},
      {"no name, no scope", Json{{"type", "dollar"}, {"value", 3}}, 0, 0, true, std::nullopt, QStringLiteral("Reward")},
      {"item scope without an item name", Json{{"type", "free"}, {"scope", "item"}, {"name", "Gift"}}, 0, 0, true,
       std::nullopt, QStringLiteral("Gift")},
      {"no type at all", Json{{"value", 7}}, 0, 0, true, std::nullopt, QStringLiteral("Reward")},
  };
  for (const Case& c : cases) {
    // Adds the row's name to any failure message; without it a failed expectation in the loop
    // would not tell which coupon was at fault.
    SCOPED_TRACE(c.name);
    const vip::RedemptionCard card = vip::redemptionCard(c.coupon, c.checkIns, c.points);
    EXPECT_EQ(card.eligible, c.eligible);
    EXPECT_EQ(card.progress, c.progress);
    EXPECT_EQ(card.title, c.title);
  }
  // The icon is read from the nested `data` object and trimmed at both ends, whatever the coupon's
  // type, which is absent here.
  EXPECT_EQ(vip::redemptionCard(Json{{"data", {{"icon", " https://x/y.png "}}}}, 0, 0).icon,
            QStringLiteral("https://x/y.png"));
  // Here the `data` key exists but holds null, a different path from a missing key; it must still
  // give an empty icon.
  EXPECT_TRUE(vip::redemptionCard(Json{{"data", nullptr}}, 0, 0).icon.isEmpty());
}

// Covers the phone format and both message bodies, including text that could upset the placeholder
// filling.
TEST(VipRedemptionCard, PhoneAndTexts) {
  // The first two have ten digits once dashes are dropped and come out alike. Eleven digits, even
  // with a leading 1, and three digits come back as typed.
  const std::pair<QString, QString> phones[] = {
      {QStringLiteral("5551234567"), QStringLiteral("(555) 123-4567")},
      {QStringLiteral("555-123-4567"), QStringLiteral("(555) 123-4567")},
      {QStringLiteral("15551234567"), QStringLiteral("15551234567")},
      {QStringLiteral("555"), QStringLiteral("555")},
  };
  for (const auto& [text, shown] : phones) EXPECT_EQ(vip::_formatPhone(text), shown) << text.toStdString();

  // The store name itself contains "%1", which must survive as written. If the values were filled
  // in one after another, the 3 check-ins could land inside the name.
  EXPECT_EQ(vip::rewardsSmsBody(QStringLiteral("Kiko %1"), 3, 40),
            QStringLiteral("Hi! Your rewards at Kiko %1: 3 check-ins, 40 points. Keep visiting to earn more!"));
  EXPECT_EQ(vip::redemptionSmsBody(QStringLiteral("Free pie"), QStringLiteral("Kiko"), QStringLiteral("AB12")),
            QStringLiteral("You redeemed \"Free pie\" at Kiko! Your redemption code: AB12. Show this code to claim "
                           "your reward."));
  // A null QString counts as empty, so the fallback name appears inside the quotes.
  EXPECT_TRUE(vip::redemptionSmsBody(QString(), QStringLiteral("Kiko"), QStringLiteral("C")).startsWith(
      QStringLiteral("You redeemed \"Reward\" at")));
}

}  // namespace
}  // namespace kestrio
