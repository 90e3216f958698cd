// The order entry flow over the program's own store parts against the real gateway: a
// bare order location makes a to-go order and hosts its order page; the delivery
// customer page's fees, addresses and phone lookup come from the gateway's places
// function and the order summaries.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/apps/orders/entry/delivery_customer_info_page.h"
#include "app/apps/orders/entry/order_entry_screen.h"
#include "app/apps/orders/page/order_page.h"
#include "app/apps/orders/dispatcher/test/order_page_backend_station.h"
#include "app/pages/store/order_entry_route.h"
#include "app/pages/store/test/entry_settings.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/router/detached_task.h"
#include "app/services/customers/customer_lookup.h"
#include "app/state/orders/order_session.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;

// Opens a station for each test and takes the store parts from its boundary. The raw pointers come
// from that station, so they hold only while it lives. Pages made by page() are local to a test
// body, so they are gone before the fixture and its station are destroyed.
class EntryBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed open is reported as a text; the ASSERT on it ends SetUp, and gtest then skips the
    // test body.
    const QString error = station.open(Json::object(), Json::object());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    context = station.session().context();
    orders = station.boundary().providers()->read<OrderSession>();
    lookup = station.boundary().providers()->read<CustomerLookup>();
    ASSERT_TRUE(orders && lookup);
    // The store's city is the same as page()'s default city, so a test that wants a customer
    // elsewhere passes its own.
    testing::setDocumentData(
        *context, "store", Json{{"addr1", "100 Main St"}, {"city", "Springfield"}, {"state", "IL"}, {"zip", "62701"}});
  }

  // Builds and shows a page for a delivery customer at the given street, with no callbacks set.
  // The caller owns it.
  std::unique_ptr<DeliveryCustomerInfoPage> page(const char* street, const char* city = "Springfield") {
    DeliveryCustomerInfoPage::Deps d;
    d.store = context;
    d.orders = orders;
    d.lookup = lookup;
    DeliveryCustomerInfo info;
    info.addr1 = street;
    info.city = city;
    info.state = "IL";
    info.kind = "delivery";
    auto p = std::make_unique<DeliveryCustomerInfoPage>(std::move(d), info, DeliveryCustomerInfoPage::Callbacks{});
    p->resize(1024, 768);
    p->show();
    return p;
  }

  testing::OrderPageBackendStation station;
  StoreContext* context = nullptr;
  OrderSession* orders = nullptr;
  CustomerLookup* lookup = nullptr;
};

TEST_F(EntryBackend, FeesByTheProxysDrivingDistance) {
  struct Case {
    const char* street;
    const char* fee;
    const char* text;
  };
  // The first two cases print the same 2.0 mi but cost 2.00 and 2.50, so the fee cannot follow
  // from the printed miles alone.
  const Case cases[] = {
      {"12 Oak Ave", "2.00", "2.0 mi \u2022 12 mins"},
      {"14 Oak Ave", "2.50", "2.0 mi \u2022 13 mins"},
      {"500 Elm St", "3.00", "4.5 mi \u2022 17 mins"},
  };
  for (const Case& c : cases) {
    auto p = page(c.street);
    // The page is passed as a parameter because the coroutine frame keeps its own copy of
    // parameters, while captures would stay in the lambda object. The task has to end before the
    // checks below read the page.
    awaitTask([](DeliveryCustomerInfoPage* pg) -> QCoro::Task<int> {
      co_await pg->_calculateDistance();
      co_return 0;
    }(p.get()));
    // A missing distance becomes an empty string and fails the comparison with the street named,
    // instead of dereferencing an empty optional.
    EXPECT_EQ(p->distanceText().value_or(QString()), QString::fromUtf8(c.text)) << c.street;
    EXPECT_EQ(p->field(DeliveryCustomerInfoPage::fee)->text(), QString::fromLatin1(c.fee)) << c.street;
  }
  // An address without a route leaves the distance unset, while the box still shows a text of its
  // own.
  auto unknown = page("1 Nowhere Rd");
  awaitTask([](DeliveryCustomerInfoPage* pg) -> QCoro::Task<int> {
    co_await pg->_calculateDistance();
    co_return 0;
  }(unknown.get()));
  EXPECT_FALSE(unknown->distanceText());
  EXPECT_EQ(unknown->distanceBoxText(), QStringLiteral("No routing info"));

  // Swaps the fee settings for a list without distance bounds and two fees, 4.0 and 6.0. The page
  // then has to take the first one, even for an address whose badge says it is more than 8 mi
  // away.
  testing::setDocumentData(*context, "fees", Json{{"by_distance", Json::array()}, {"delivery_fee", {4.0, 6.0}}});
  auto far = page("2200 Lake Shore Dr", "Chatham");
  awaitTask([](DeliveryCustomerInfoPage* pg) -> QCoro::Task<int> {
    co_await pg->_calculateDistance();
    co_return 0;
  }(far.get()));
  EXPECT_EQ(far->field(DeliveryCustomerInfoPage::fee)->text(), QStringLiteral("4.00")) << "no bounds: the first fee";
  EXPECT_EQ(far->radiusBadgeText(), QStringLiteral(">8 mi"));
}

TEST_F(EntryBackend, AddressSuggestionsAndPlaceDetails) {
  auto p = page("");
  awaitTask([](DeliveryCustomerInfoPage* pg) -> QCoro::Task<int> {
    co_await pg->_searchAddresses(QStringLiteral("oak ave"));
    co_return 0;
  }(p.get()));
  // An ASSERT, since the next line indexes the first prediction.
  ASSERT_EQ(p->predictions().size(), 2u);
  EXPECT_EQ(p->predictions()[0]["description"], "12 Oak Ave, Springfield, IL, USA");
  // This prediction is built by hand, so the details step does not depend on the search above. The
  // expected fields show a place with a road name only: street takes the bare name, zip stays
  // empty and city is still filled.
  const Json maple = {{"place_id", "fx-route-maple"}, {"description", "Maple Rd"}};
  awaitTask([](DeliveryCustomerInfoPage* pg, Json prediction) -> QCoro::Task<int> {
    co_await pg->_onPlaceSelected(std::move(prediction));
    co_return 0;
  }(p.get(), maple));
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::street)->text(), QStringLiteral("Maple Rd")) << "no street number";
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::zip)->text(), QString()) << "no postal code";
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::city)->text(), QStringLiteral("Springfield"));
}

TEST_F(EntryBackend, PhoneLookupAndHistoryFromTheOrderSummaries) {
  const std::string storeId = context->storeId().toStdString();
  DeliveryCustomerInfo customer;
  customer.phone = "(555) 867-5309";
  customer.name = "Jenny Tutone";
  customer.addr1 = "77 Cedar Ln";
  customer.city = "Springfield";
  customer.kind = "delivery";
  Json overrides = {{"data", {{"customer", customer.toMap()}}}};
  const std::string id = awaitTask(orders->createOrder(storeId, overrides, "delivery"))["uuid"];
  // Sends the order to the gateway first, because the lookup below reads the order summaries
  // there.
  ASSERT_TRUE(awaitTask(orders->upsertOrderRemote(id)).ok());

  DeliveryCustomerInfoPage::Deps d;
  d.store = context;
  d.orders = orders;
  d.lookup = lookup;
  DeliveryCustomerInfoPage p(std::move(d), DeliveryCustomerInfo{}, {});
  p.resize(1024, 768);
  p.show();
  // Types the seven digits 8675309 without the area code, so the match with (555) 867-5309 has to
  // work on part of the number.
  for (const char* digit : {"8", "6", "7", "5", "3", "0", "9"}) p._insertDigit(QString::fromLatin1(digit));
  // The suggestions arrive some time after the last digit, so the test polls for them instead of
  // checking at once.
  ASSERT_TRUE(waitUntil([&] { return p.suggestions().size() == 1; }, 5000));
  EXPECT_EQ(p.suggestions()[0]["customer_name"], "Jenny Tutone");
  EXPECT_EQ(p.suggestions()[0]["customer_addr1"], "77 Cedar Ln");
  // Taking the suggestion also leads to the customer's history being loaded, which again needs a
  // wait.
  p._populateFromSuggestion(p.suggestions()[0]);
  ASSERT_TRUE(waitUntil([&] { return p.history().size() == 1; }, 5000));
  EXPECT_EQ(p.history()[0]["order_id"], id);
  EXPECT_TRUE(p.history()[0]["order_tb"].is_object()) << "the order row is read too";
}

TEST_F(EntryBackend, ABareOrderLocationOpensANewToGoOrderOnItsPage) {
  QStringList visits;
  // Declared ahead of the callback, which captures it by reference and tests it for null, as it
  // stays null until createOrderEntryScreen returns.
  OrderEntryScreen* screen = nullptr;
  OrderEntryInputs inputs;
  inputs.storeId = context->storeId();
  inputs.orderId = QStringLiteral("new");
  screen = createOrderEntryScreen(station.boundary(), nullptr, nullptr, inputs,
                                  [&](const QString& location, const QVariant&) {
                                    visits << location;
                                    OrderEntryInputs next;
                                    next.storeId = context->storeId();
                                    // The leading slash makes field 0 empty: /s/S1/orders/abc
                                    // splits into an empty field, s, S1, orders and abc, so field
                                    // 4 is the order id.
                                    next.orderId = location.section(u'/', 4, 4);
                                    if (screen && location.contains(QStringLiteral("/orders/")))
                                      screen->setInputs(next);
                                  });
  ASSERT_TRUE(screen);
  // Takes ownership, as the screen was created without a parent. Being declared after everything
  // the callback captures, it is destroyed before them.
  std::unique_ptr<OrderEntryScreen> holder(screen);
  screen->resize(1280, 800);
  screen->show();
  ASSERT_TRUE(
      waitUntil([&] { return screen->inputs().orderId != u"new" && screen->stage() == _EntryStage::ready; }, 10000));
  const std::string uuid = screen->inputs().orderId.toStdString();
  ASSERT_TRUE(orders->getById(uuid));
  EXPECT_EQ((*orders->getById(uuid))["kind"], "togo");
  // Comparing the whole list also fails the test when the screen navigates a second time.
  EXPECT_EQ(visits,
            QStringList{QStringLiteral("/s/%1/orders/%2").arg(context->storeId(), QString::fromStdString(uuid))});
  auto* page = qobject_cast<OrderPage*>(screen->stageView());
  ASSERT_TRUE(page) << "the order page hosts the new order";
  EXPECT_EQ(page->orderId(), uuid);
  EXPECT_EQ(orders->dirtyCount(), 1u);
}

}  // namespace
}  // namespace kestrio
