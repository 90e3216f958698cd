// Today's time slots and their labels, over the case table the guest site runs too.
#include <gtest/gtest.h>

#include "app/apps/online_order/widgets/checkout_rules.h"
#include "app/domain/orders/test/rule_cases.h"

namespace kestrio::online_checkout {
namespace {

using kestrio::testing::caseName;
using kestrio::testing::ruleCases;
using kestrio::testing::ruleSection;

TEST(CheckoutSlotCases, TodaysSlots) {
  const Json table = ruleCases("time_slots");
  const QDate monday(2026, 12, 28);
  ASSERT_EQ(monday.dayOfWeek(), 1);
  for (const Json& c : ruleSection(table, "cases")) {
    // A day missing from the hours is a day without hours.
    const Json hours = c["today"].is_null() ? Json{{"tuesday", table["hours"]["morning"]}}
                                            : Json{{"monday", table["hours"][c["today"].get<std::string>()]}};
    const int minute = c["minute"].get<int>();
    const QStringList offered = availableSlots(todayHours(hours, monday), QTime(minute / 60, minute % 60, 40),
                                               c["interval"].get<int>(), c["lead"].get<int>());
    const Json got{offered.isEmpty() ? Json(nullptr) : Json(offered.first().toStdString()),
                   offered.isEmpty() ? Json(nullptr) : Json(offered.last().toStdString()), offered.size()};
    EXPECT_EQ(got, (Json{c["first"], c["last"], c["count"]})) << caseName(c);
  }
  for (const Json& l : ruleSection(table, "labels"))
    EXPECT_EQ(formatSlot(QString::fromStdString(l[0])).toStdString(), l[1].get<std::string>());
}

}  // namespace
}  // namespace kestrio::online_checkout
