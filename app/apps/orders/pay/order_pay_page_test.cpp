// The order page's pay mode: the balance it hands the pay panel and its own pipeline.
#include <gtest/gtest.h>

#include "app/apps/orders/pay/order_pay_page.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::OrderPageStage;

// Covers each branch of _readBalance together with the rounding to cents. "12.345" is 1234.5 cents
// and must become 1235, while values that cannot be read must give 0 and not throw.
TEST(OrderPayPage, BalanceIsTheTicketsRemainingInCents) {
  struct Case {
    const char* name;
    std::optional<Json> ticket;
    std::int64_t cents;
  };
  // Wraps a value as a ticket snapshot with nothing but data.order.remaining, the one path the
  // balance is read from.
  auto remaining = [](Json v) { return Json{{"data", {{"order", {{"remaining", std::move(v)}}}}}}; };
  for (const auto& c : std::vector<Case>{{"text rounds half away", remaining("12.345"), 1235},
                                         {"text that is no number", remaining("abc"), 0},
                                         {"number", remaining(8.5), 850},
                                         {"neither", remaining(Json::array()), 0},
                                         {"no order block", Json{{"data", Json::object()}}, 0},
                                         {"no snapshot", std::nullopt, 0}})
    EXPECT_EQ(OrderPayPage::balanceCents(c.ticket), c.cents) << c.name;
}

TEST(OrderPayPage, EventsAreMarkedWithTheTicketAndAVoidOrCloseLeaves) {
  OrderPageStage stage;
  const std::string id = stage.newOrder();
  stage.addLine(id, OrderPageStage::line("i1"));
  std::vector<Json> seen;
  // Read by the callback at each event, so a test step sets it just before firing. It is used only
  // when its op equals the event's; any other event is echoed.
  Json answer = Json::object();
  OrderPayPage page(stage.env(), id, -1, [&](Json event) -> QCoro::Task<Json> {
    seen.push_back(event);
    // The dispatcher answers the operation it was given.
    Json out = answer.is_object() && answer.value("op", Json()) == event["op"] ? answer : event;
    co_return out;
  });
  page.resize(1280, 800);
  page.show();
  ASSERT_NE(page.payPanel(), nullptr);
  EXPECT_EQ(page.payPanel()->logic().balanceCents(), OrderPayPage::balanceCents(stage.orders().snapshot(id, -1)));
  // Guards the comparison above: two zeros would be equal even if no balance had reached the
  // panel.
  EXPECT_GT(page.payPanel()->logic().balanceCents(), 0);

  awaitTask(page._handleUiEvent(Json{{"op", "pay_back"}}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (Json{{"op", "pay_back"}, {"order_id", id}, {"sub_idx", -1}}));

  // Moves to ticket 1, so the later events show that the mark follows the selection and is not
  // fixed at construction.
  page.selectTicket(1);
  seen.clear();
  answer = Json{{"op", "order_close"}, {"ok", true}};
  awaitTask(page._handleUiEvent(Json{{"op", "order_close"}}));
  // The close and its follow-up make two. The follow-up has another op, so it is echoed and
  // triggers no third event. The answer carries no order_id, so the marks on seen[1] must come
  // from the page itself.
  ASSERT_EQ(seen.size(), 2u) << "the accepted close is followed by order_closed";
  EXPECT_EQ(seen[1], (Json{{"op", "order_closed"}, {"order_id", id}, {"sub_idx", 1}}));

  seen.clear();
  answer = Json{{"op", "order_void"}, {"ok", false}};
  awaitTask(page._handleUiEvent(Json{{"op", "order_void"}}));
  EXPECT_EQ(seen.size(), 1u) << "a refused void has no follow-up";
}

}  // namespace
}  // namespace kestrio
