/*
 * Sets up everything a guest view needs without a network: a local box in a temporary folder, a
 * store context fed from prepared settings, and an order session on top of both. The constructor
 * works in that order and waits for each load, so a test can use the session right away. Tests
 * then put items in with add, keep the line id it returns, and pass that id to line or editLine.
 * These helpers act on the session's current order.
 */
#pragma once
// A real guest session over a small noodle-bar menu, for the guest views' tests and
// screenshots: a store context loaded from a scripted backend, and the guest session
// with a current draft.
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio::testing {

// Each call succeeds with nothing in it: a null order for a table, an empty answer to a submit and
// no status. The orders in a test therefore come from what the test itself adds.
class GuestMenuFixtureBackend final : public GuestOrderBackend {
 public:
  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString, QString, QString, QString) override {
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, Json());
  }
  QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json) override {
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, {});
  }
  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString, QString, QString) override {
    co_return Result<GuestCallOutcome, std::optional<std::string>>::success(GuestCallOutcome::ok, std::nullopt);
  }
};

// Entries are keyed by id and point to their children through "subs": POS leads to g1, g1 to the
// categories, and those to the items. An item's popup names modifier groups, which live in the
// second map. The data mixes forms on purpose of coverage: prices as numbers and as text, empty
// lists and limits that are not numbers.
inline Json guestMenuFixtureMenu() {
  Json menu = Json::object();
  menu["POS"] = Json{{"subs", {"g1"}}};
  menu["g1"] = Json{{"subs", {"c-noodle", "c-drink", "c-empty"}}};
  menu["c-noodle"] = Json{{"name", "Noodles"}, {"description", "Hot bowls, made to order"},
                          {"subs", {"ramen", "udon", "soup"}}};
  // Has two gallery pictures and six modifier groups, among them a hidden one and an empty one.
  menu["ramen"] = Json{{"name", "Ramen"},
                       {"lan2", "拉面"},
                       {"description", "Pork broth, egg, scallion"},
                       {"prices", {{"unit_price", {{"price", "12.50"}}}}},
                       {"gallery", {"https://img.example/ramen1.png", "https://img.example/ramen2.png"}},
                       {"modifier",
                        {{"popup",
                          {{"enable", true},
                           {"data", {"grp-broth", "grp-top", "grp-side", "grp-sauce", "grp-hidden", "grp-empty"}}}}}}};
  menu["udon"] = Json{{"name", "Udon"}, {"use_icon", true}, {"icon", "🍜"}, {"prices", {{"unit_price", {{"price", "9.00"}}}}}};
  // One price is a number and the other is text, so readers of sizes have to accept both.
  const Json sizes = Json::array({Json{{"id", "s"}, {"size", "Small"}, {"price", 8}},
                                  Json{{"id", "l"}, {"size", "Large"}, {"price", "10.50"}}});
  menu["soup"] = Json{{"name", "Miso Soup"}, {"prices", {{"unit_price", {{"sub_prices", sizes}}}}}};
  menu["c-drink"] = Json{{"name", "Drinks"}, {"subs", {"tea"}}};
  // Priced by service: 3.00 for pickup and 4.00 for dine-in. The service given to add, pickup by
  // default, tells them apart.
  menu["tea"] = Json{{"name", "Tea"},
                     {"prices",
                      {{"by_service", true},
                       {"services", {{"pickup", {{"price", "3.00"}}}, {"dinein", {{"price", "4.00"}}}}}}}};
  menu["c-empty"] = Json{{"name", "Specials"}, {"subs", Json::array()}};

  Json mod = Json::object();
  mod["grp-broth"] = Json{{"name", "Broth"}, {"max", 1}, {"subs", {"m-miso", "m-shoyu"}}};
  mod["grp-top"] = Json{{"name", "Toppings"}, {"max", "2"}, {"subs", {"m-egg", "m-pork", "m-corn", "m-nori"}}};
  // The flag is the text "true" rather than a boolean, and it stands beside a max of 3, so a
  // choose-one group can be tried against a larger limit.
  mod["grp-side"] = Json{{"name", "Side"}, {"choose_one", "true"}, {"max", 3}, {"subs", {"m-rice", "m-kimchi"}}};
  // A min that does not parse as a number.
  mod["grp-sauce"] = Json{{"name", "Sauce"}, {"min", "abc"}, {"subs", {"m-chili"}}};
  // Hidden and empty groups both carry a min of 1, though a guest cannot pick from either. They
  // test whether such a minimum holds up the order.
  mod["grp-hidden"] = Json{{"name", "Staff only"}, {"hide", true}, {"min", 1}, {"subs", {"m-egg"}}};
  mod["grp-empty"] = Json{{"name", "Nothing"}, {"min", 1}, {"subs", Json::array()}};
  mod["m-miso"] = Json{{"name", "Miso"}, {"price", 0}};
  // A negative price: choosing this broth takes 1 off.
  mod["m-shoyu"] = Json{{"name", "Shoyu"}, {"price", -1}};
  mod["m-egg"] = Json{{"name", "Egg"}, {"price", 2}};
  mod["m-pork"] = Json{{"name", "Pork"}, {"price", "1.5"}};
  mod["m-corn"] = Json{{"name", "Corn"}, {"price", 1}};
  // Has a max of its own, besides the limit of 2 on its group.
  mod["m-nori"] = Json{{"name", "Nori"}, {"price", 1}, {"max", 1}};
  mod["m-rice"] = Json{{"name", "Rice"}, {"price", 2}};
  mod["m-kimchi"] = Json{{"name", "Kimchi"}, {"price", 3}};
  mod["m-chili"] = Json{{"name", "Chili oil"}};
  return Json{{"menu", menu}, {"modifier", mod}};
}

class GuestMenuFixture {
 public:
  explicit GuestMenuFixture(Json menu = guestMenuFixtureMenu()) {
    box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
    // Has to be set before the context loads, since load takes the store's settings from this
    // backend.
    storeBackend.onlineSettings = Json{{"settings", {{"store_name", "Noodle Bar"}}},
                                       {"menu", std::move(menu)},
                                       {"order_template", {{"data", {{"order", Json::object()}}}}}};
    context = std::make_unique<PublicStoreContext>(box, "s1", storeBackend);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, backend, "s1");
    (void)awaitTask(session->load());
  }
  // Returns the id of the new line, which the other helpers take.
  std::string add(const std::string& cat, const std::string& item, std::int64_t qty = 1,
                  const std::string& service = "pickup") {
    return awaitTask(session->insertDetailIntoCurrentOrderFromMenu(cat, item, qty, service));
  }
  // Empty when the session has no current order.
  std::string orderId() const { return session->currentOrderId().value_or(""); }
  const Json& line(const std::string& id) const { return session->getDetail(orderId(), id, -1); }
  // Writes into one line of the current order through the session.
  void editLine(const std::string& id, std::function<void(Json&)> fn) {
    // Waiting here keeps id and fn alive for the edit, which captures them by reference. An id
    // that matches no line changes nothing.
    QCoro::waitFor(session->editOrder(
        orderId(),
        [&](Json& order) {
          for (Json& l : order["data"]["details"]) {
            if (l.value("id", "") == id) fn(l);
          }
        },
        -1));
  }
  std::optional<Json> draft() const { return session->snapshot(orderId()); }

  // Members are destroyed in reverse order, so this one must stay first and the session last: the
  // session and context go before the backends they refer to, and the folder goes after the box
  // whose file it holds.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  FakeStoreBackend storeBackend;
  GuestMenuFixtureBackend backend;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
};

}  // namespace kestrio::testing
