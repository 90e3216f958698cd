/*
 * Runs the order entry screen and its stage pages on a temporary local store, with doubles for the
 * backend, the clock, the customer lookup and the snack messages. A test sets the workflow
 * document first, because it decides the stages, then opens the screen by a location and waits for
 * a stage or awaits one of the screen's coroutines. Locations the screen asks for are recorded,
 * and those of an order are handed back to it as new inputs, so a created order goes through the
 * same restart as under the router. The results are then read from the order session. The customer
 * page tests share this store and session but show their page alone and collect its callbacks in
 * lists.
 */
#include "app/apps/orders/dispatcher/test/offline_order_doubles.h"
#include "app/apps/orders/entry/order_entry_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/entry/delivery_customer_info_page.h"
#include "app/apps/orders/entry/guest_count_page.h"
#include "app/apps/orders/entry/table_select_page.h"
#include "app/apps/orders/entry/test/fake_customer_lookup.h"
#include "app/apps/orders/page/order_customer_editor.h"
#include "app/apps/orders/recall/recall_env.h"
#include "app/platform/await_task_for_test.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_clock.h"
#include "app/apps/orders/entry/entry_page_bar.h"
#include "app/shell/app_bar.h"
#include "app/shell/app_window_handle.h"
#include "app/shell/test/recording_frame_table.h"
#include "app/theme/theme_data.h"

namespace kestrio {
namespace {

using testing::NumberingBackend;
using testing::RecordingSnacks;

using testing::waitUntil;



// The users are chosen for the ticket permission: e1 has it through group g1, boss through the
// type ADMIN, and e3 is in no group. The workflow is empty, so a test turns on what it needs. The
// fees ask for 18 percent from six guests on.
Json documents() {
  return Json::parse(R"({
    "store": {"data": {"snackbar_duration": 2, "addr1": "100 Main St", "city": "Springfield", "state": "IL",
                       "zip": "62701"}},
    "workflow": {"data": {}},
    "fees": {"data": {"auto_grat": 18, "auto_grat_guest_num": 6}},
    "users": {"data": {
      "g1": {"kind": "GROUP", "subs": ["e1"], "apps": ["dinein"], "can_ticket": true},
      "e1": {"kind": "EMPLOYEE", "code": "1111", "first_name": "Ann", "last_name": "Lee"},
      "e3": {"kind": "EMPLOYEE", "code": "3333"},
      "boss": {"kind": "EMPLOYEE", "code": "9999", "type": "ADMIN"}}},
    "house": {"data": {
      "POS": {"subs": ["r1"]},
      "r1": {"kind": "ROOM", "name": "Main", "subs": ["t1", "t2"]},
      "t1": {"kind": "TABLE", "name": "T1", "x": 0.1, "y": 0.1},
      "t2": {"kind": "TABLE", "name": "T2", "x": 0.4, "y": 0.1}}}
  })");
}

// gtest builds a new fixture for each test, so the folder, the store and the counters start
// afresh; within one test they carry over from one open() to the next.
class OrderEntryTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test goes on with a store that
  // was never made. The fake clock fills both of the session's time slots.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    store = std::make_unique<testing::OrderUiTestStore>(dir.path().toStdString(), documents());
    OrderSession::Deps deps{backend,
                            [this](const std::string& key) { return store->document(key); },
                            [] { return std::string("st1"); },
                            &clock,
                            &clock,
                            {},
                            {}};
    orders = std::make_unique<OrderSession>(store->box(), "s1", std::move(deps));
  }

  // The screen as the router keeps it: an order location hands it new inputs.
  OrderEntryScreen* open(const QString& location, QVariant extra = {}) {
    OrderEntryDeps d;
    d.store = &store->context();
    d.orders = orders.get();
    d.lookup = &lookup;
    d.snacks = &snacks;
    // Runs inside the screen's own call, so for an order location the flow is restarted before go
    // returns. A location such as "/s/s1" holds no "/orders/" and is only recorded; the screen
    // then keeps its old inputs.
    d.go = [this](const QString& loc, const QVariant& ex) {
      locations << loc;
      if (loc.contains(QStringLiteral("/orders/")) && screen) screen->setInputs(inputsOf(loc, ex));
    };
    // Counts how often the PIN is asked for, which is how the tests tell a flow that needed a
    // server from one that did not.
    d.serverPad = [this]() -> QCoro::Task<std::optional<QString>> {
      ++pinAsked;
      co_return std::optional<QString>(pinAnswer);  // a copy: the fixture keeps its answer
    };
    // With realPicker set the function stays empty and the screen falls back to its own dialog.
    // The flag is read here, so it has to be set before open().
    if (!realPicker)
      d.orderPicker = [this](std::vector<Json> shown) -> QCoro::Task<std::optional<std::string>> {
        pickerShown = shown.size();
        co_return std::optional<std::string>(pickerAnswer);
      };
    screen = new OrderEntryScreen(std::move(d), inputsOf(location, extra));
    screen->resize(1024, 768);
    screen->show();
    // Taking the new screen deletes the one from an earlier open(), so a loop over cases leaves
    // one screen alive. Pointers from earlier calls are invalid from here on.
    holder.reset(screen);
    return screen;
  }

  // Splits a location as the route would. "/s/s1/orders/new?kind=dinein" has the path parts "",
  // "s", "s1", "orders" and "new", so part 2 is the store, part 4 the order id, and kind becomes
  // "dinein".
  static OrderEntryInputs inputsOf(const QString& location, const QVariant& extra) {
    OrderEntryInputs in;
    const QString path = location.section(u'?', 0, 0);
    in.storeId = path.section(u'/', 2, 2);
    in.orderId = path.section(u'/', 4, 4);
    const QString query = location.section(u'?', 1);
    for (const QString& part : query.split(u'&', Qt::SkipEmptyParts)) {
      const QString key = part.section(u'=', 0, 0), value = part.section(u'=', 1);
      if (key == u"kind") in.kind = value;
      // Kept percent-encoded, as it stood in the location; a kind or payload that is not in the
      // query stays unset, which differs from an empty one.
      if (key == u"payload") in.payload = value;
    }
    in.extra = extra;
    return in;
  }

  // Reads the screen member at each check. It cannot tell a stage reached again after a restart
  // from one that still stands, so a test that expects a restart also has to wait for something
  // else, such as new inputs.
  bool reaches(_EntryStage stage) {
    return waitUntil([&] { return screen->stage() == stage; });
  }

  // Stores an order of the current business day that counts as open and dine-in. The extra fields
  // win over the defaults, which lets a test give "open" another type, such as 1 or a text.
  void addOpenOrder(const std::string& id, Json extra) {
    Json o = {{"uuid", id}, {"id", id}, {"open", true}, {"y_m_d", orders->currentBizDate()}, {"kind", "dinein"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    awaitTask([](OrderSession* s, std::string i, Json order) -> QCoro::Task<int> {
      co_await s->addToSynced(i, order);
      co_return 0;
    }(orders.get(), id, o));
  }

  // The order of these members matters, because they are destroyed from the last to the first: the
  // screen goes before the lookup, the snacks and the session it points to, the session before the
  // store and the clock, and the folder goes last.
  QTemporaryDir dir;
  NumberingBackend backend;
  testing::FakeClock clock{QDateTime::currentDateTime()};
  std::unique_ptr<testing::OrderUiTestStore> store;
  std::unique_ptr<OrderSession> orders;
  testing::FakeCustomerLookup lookup;
  RecordingSnacks snacks;
  QStringList locations;
  OrderEntryScreen* screen = nullptr;
  std::unique_ptr<OrderEntryScreen> holder;
  int pinAsked = 0;
  // The employee the PIN pad answers with; reset() makes the pad behave as if it had been
  // dismissed.
  std::optional<QString> pinAnswer = QStringLiteral("e1");
  std::size_t pickerShown = 0;
  // Empty means the picker was closed without a choice, "_new_" asks for a new order, and another
  // text is the id of an order to open.
  std::optional<std::string> pickerAnswer;
  bool realPicker = false;  // the screen's own picker dialog in place of the recorded one
};

// Fixes which stage comes first. The table comes before the guest count when both are on, a flag
// has to be a real true, and the PIN belongs to delivery alone: pickup skips it even with
// auth_delivery on, and no_auth turns it off.
TEST_F(OrderEntryTest, FirstStageByKindAndWorkflow) {
  struct Case {
    const char* name;
    const char* location;
    Json workflow;
    _EntryStage stage;
    int pins;
  };
  const Case cases[] = {
      {"dine in with tables",
       "/s/s1/orders/new?kind=dinein",
       {{"use_table", true}, {"guest_count", true}},
       _EntryStage::tableSelect,
       0},
      {"dine in with guests only", "/s/s1/orders/new?kind=dinein", {{"guest_count", true}}, _EntryStage::guestCount, 0},
      {"a text true is off", "/s/s1/orders/new?kind=dinein", {{"use_table", "true"}}, _EntryStage::ready, 0},
      {"pickup without the prompt", "/s/s1/orders/new?kind=pickup", Json::object(), _EntryStage::ready, 0},
      {"pickup with the prompt asks no PIN",
       "/s/s1/orders/new?kind=pickup",
       {{"prompt_cust_info", true}, {"auth_delivery", true}},
       _EntryStage::customerInfo,
       0},
      {"delivery with its PIN",
       "/s/s1/orders/new?kind=delivery",
       {{"auth_delivery", true}},
       _EntryStage::customerInfo,
       1},
      {"delivery without auth",
       "/s/s1/orders/new?kind=delivery",
       {{"auth_delivery", true}, {"no_auth", true}},
       _EntryStage::customerInfo,
       0},
  };
  for (const Case& c : cases) {
    pinAsked = 0;
    locations.clear();
    // Replaces the whole document, so a flag from the previous case does not stay on for the next.
    store->setWholeData("workflow", c.workflow);
    open(QString::fromLatin1(c.location));
    EXPECT_TRUE(reaches(c.stage)) << c.name << ": stage " << int(screen->stage());
    // Holds because the PIN is asked for before the customer page shows: once that stage is
    // reached, the count is final for the case.
    EXPECT_EQ(pinAsked, c.pins) << c.name;
  }
}

// Without a kind the order becomes "togo". Creating it leads to a new location, which restarts the
// same screen with the order's id; the test guards against that restart creating again.
TEST_F(OrderEntryTest, BareRouteMakesOneToGoOrderAcrossTheRebuild) {
  store->setWholeData("workflow", Json{{"auto_new_order", true}});
  open(QStringLiteral("/s/s1/orders/new"));
  ASSERT_TRUE(reaches(_EntryStage::ready));
  // The stage can be ready while the inputs still say "new", so the id is read only after the new
  // location has come back to the screen.
  ASSERT_TRUE(waitUntil([&] { return screen->inputs().orderId != u"new"; }));
  ASSERT_EQ(orders->dirtyCount(), 1u);
  const std::string uuid = screen->inputs().orderId.toStdString();
  // Compares the whole list, so a second navigation would fail here as well as a wrong one.
  EXPECT_EQ(locations, QStringList{QStringLiteral("/s/s1/orders/") + QString::fromStdString(uuid)});
  const Json* order = orders->getById(uuid);
  ASSERT_TRUE(order);
  EXPECT_EQ((*order)["kind"], "togo");
  EXPECT_EQ((*order)["daily_seq"], 1) << "numbered before it shows";
  EXPECT_TRUE(reaches(_EntryStage::ready));
  EXPECT_EQ(screen->orderUuid(), uuid);
  // Gives a second creation time to happen before the count is taken again.
  QTest::qWait(20);
  EXPECT_EQ(orders->dirtyCount(), 1u) << "the restarted screen opens the order, it makes no second one";
}

// The order exists locally before it has its number. When the number cannot be had, that order
// must be removed again, or the retry would leave two.
TEST_F(OrderEntryTest, AFailedNumberLeavesNoOrderBehindForTheRetry) {
  store->setWholeData("workflow", Json{{"auto_new_order", true}});
  backend.unreachable = true;
  open(QStringLiteral("/s/s1/orders/new"));
  ASSERT_TRUE(reaches(_EntryStage::error));
  const QString error = screen->error().value_or(QString());
  EXPECT_TRUE(error.startsWith(QStringLiteral("Create failed: "))) << error.toStdString();
  EXPECT_EQ(orders->todayLiveOrders().size(), 0u) << "the unnumbered order is dropped";
  backend.unreachable = false;
  // Looked up only now, as the button belongs to the view of the error stage.
  QPushButton* retry = screen->findChild<QPushButton*>(QStringLiteral("entryRetry"));
  ASSERT_TRUE(retry);
  retry->click();
  ASSERT_TRUE(reaches(_EntryStage::ready));
  EXPECT_EQ(orders->todayLiveOrders().size(), 1u) << "one order after the retry, not two";
}

// Without a PIN no order may come into being. The fixture gives the screen no way back, so leaving
// takes it to the store's own location.
TEST_F(OrderEntryTest, DeliveryPinDismissedLeavesTheFlow) {
  store->setWholeData("workflow", Json{{"auth_delivery", true}});
  pinAnswer.reset();
  open(QStringLiteral("/s/s1/orders/new?kind=delivery"));
  ASSERT_TRUE(waitUntil([&] { return !locations.isEmpty(); }));
  EXPECT_EQ(locations.last(), QStringLiteral("/s/s1"));
  EXPECT_EQ(orders->dirtyCount(), 0u);
}

// What counts as open depends on the type of the value: the number 1 does, the text "true" does
// not. So t1 has one open order, which opens without a picker, while t2 has none and gets a new
// order.
TEST_F(OrderEntryTest, ATableOpensItsOnlyOpenOrder) {
  store->setWholeData("workflow", Json{{"use_table", true}});
  addOpenOrder("one", {{"table_id", "t1"}, {"open", 1}});
  addOpenOrder("text", {{"table_id", "t2"}, {"open", "true"}});
  open(QStringLiteral("/s/s1/orders/new?kind=dinein"));
  ASSERT_TRUE(reaches(_EntryStage::tableSelect));
  // Awaited to the end, so the PIN count and the last location are settled when the checks below
  // run.
  awaitTask([](OrderEntryScreen* s) -> QCoro::Task<int> {
    co_await s->_onTableSelected(QStringLiteral("t1"), QStringLiteral("r1"));
    co_return 0;
  }(screen));
  EXPECT_EQ(pinAsked, 1) << "no server signed in: the PIN first";
  ASSERT_FALSE(locations.isEmpty());
  EXPECT_EQ(locations.last(), QStringLiteral("/s/s1/orders/one"));
  EXPECT_TRUE(reaches(_EntryStage::ready));

  open(QStringLiteral("/s/s1/orders/new?kind=dinein"));
  ASSERT_TRUE(reaches(_EntryStage::tableSelect));
  runDetached(screen->_onTableSelected(QStringLiteral("t2"), QStringLiteral("r1")));
  ASSERT_TRUE(reaches(_EntryStage::ready)) << "an order open as the text \"true\" does not count";
  const Json* created = orders->getById(screen->orderUuid().value_or(""));
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)["table_id"], "t2");
  EXPECT_EQ((*created)["server_id"], "e1");
  // The room of the chosen table is remembered in the store context.
  EXPECT_EQ(store->context().lastRoomId(), QStringLiteral("r1"));
}

// Follows one table twice: first the picker is closed without a choice, then a new order is asked
// for and goes on through the guest count to its creation.
TEST_F(OrderEntryTest, TwoOpenOrdersShowThePicker) {
  store->setWholeData("workflow", Json{{"use_table", true}, {"guest_count", true}});
  // With a server already signed in at the station the table step has nobody to ask for, hence the
  // PIN count of 0 at the end.
  awaitTask(store->context().setServer(QStringLiteral("e1")));
  addOpenOrder("a", {{"table_id", "t1"}});
  addOpenOrder("b", {{"table_id", "t1"}});
  open(QStringLiteral("/s/s1/orders/new?kind=dinein"));
  ASSERT_TRUE(reaches(_EntryStage::tableSelect));
  pickerAnswer.reset();
  awaitTask([](OrderEntryScreen* s) -> QCoro::Task<int> {
    co_await s->_onTableSelected(QStringLiteral("t1"), QStringLiteral("r1"));
    co_return 0;
  }(screen));
  EXPECT_EQ(pickerShown, 2u);
  EXPECT_EQ(screen->stage(), _EntryStage::tableSelect) << "closed without a choice";
  // The busy mark has to be cleared after a picker without a choice; the second selection below
  // depends on it.
  EXPECT_FALSE(screen->tableBusy());
  pickerAnswer = "_new_";
  runDetached(screen->_onTableSelected(QStringLiteral("t1"), QStringLiteral("r1")));
  ASSERT_TRUE(reaches(_EntryStage::guestCount));
  auto* page = qobject_cast<GuestCountPage*>(screen->stageView());
  ASSERT_TRUE(page);
  // 4 adults and 2 children make 6 guests, just the number from which the fees document adds its
  // gratuity, so the created order carries "18.00".
  page->_setAdults(4);
  page->_setKids(2);
  // Emits the page's signal directly, with the counts it would hand over itself, so no tap on the
  // button is needed.
  emit page->nextRequested(page->adults(), page->kids());
  ASSERT_TRUE(reaches(_EntryStage::ready));
  const Json* created = orders->getById(screen->orderUuid().value_or(""));
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)["guest_count"], 6);
  EXPECT_EQ((*created)["data"]["order"]["grat"]["data"]["service_fee"]["value"], "18.00");
  EXPECT_EQ(pinAsked, 0) << "the station's server serves the table";
}

// The picker's window can go with the picker still open (the station signs out, the
// store closes): the table step ends then instead of waiting for ever.
TEST_F(OrderEntryTest, ThePickerGoneUnclosedEndsTheTableStep) {
  store->setWholeData("workflow", Json{{"use_table", true}});
  awaitTask(store->context().setServer(QStringLiteral("e1")));
  addOpenOrder("a", {{"table_id", "t1"}});
  addOpenOrder("b", {{"table_id", "t1"}});
  realPicker = true;
  open(QStringLiteral("/s/s1/orders/new?kind=dinein"));
  ASSERT_TRUE(reaches(_EntryStage::tableSelect));
  // Set only after the awaited step has returned, so it tells a step that ended from one that
  // still waits on the dialog.
  bool ended = false;
  runDetached([](OrderEntryScreen* s, bool* done) -> QCoro::Task<void> {
    co_await s->_onTableSelected(QStringLiteral("t1"), QStringLiteral("r1"));
    *done = true;
  }(screen, &ended));
  QDialog* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (picker = screen->window()->findChild<QDialog*>()) != nullptr; }));
  // Destroyed rather than closed: neither accept nor reject is called, so code that waits for a
  // dialog result alone would never be woken.
  delete picker;
  EXPECT_TRUE(waitUntil([&] { return ended; }));
  EXPECT_EQ(screen->stage(), _EntryStage::tableSelect);
  EXPECT_FALSE(screen->tableBusy());
}

// With auth_use_position on, the right comes from a group or from being an administrator: e3 has
// neither and is refused, e1 is in a group with can_ticket, and boss has the type ADMIN but no
// group.
TEST_F(OrderEntryTest, TicketPermissionRefusesWithoutTheRight) {
  store->setWholeData("workflow", Json{{"auth_use_position", true}});
  struct Case {
    const char* server;
    bool refused;
  };
  for (const Case c : {Case{"e3", true}, Case{"e1", false}, Case{"boss", false}}) {
    // The server is set before the screen opens, because the permission is settled in the flow
    // that opening starts.
    awaitTask(store->context().setServer(QString::fromLatin1(c.server)));
    open(QStringLiteral("/s/s1/orders/new?kind=togo"));
    if (c.refused) {
      ASSERT_TRUE(reaches(_EntryStage::error)) << c.server;
      EXPECT_EQ(screen->error(), QStringLiteral("You do not have permission to create tickets."));
    } else {
      EXPECT_TRUE(reaches(_EntryStage::ready)) << c.server;
    }
  }
}

// The payload decodes to an object with a phone and nothing else. It names no kind, so the order
// itself stays "togo" while the customer stored in it is of kind "delivery".
TEST_F(OrderEntryTest, PhonePayloadGivesADeliveryCustomer) {
  open(QStringLiteral("/s/s1/orders/new?payload=%7B%22phone%22%3A%225551234567%22%7D"));
  ASSERT_TRUE(reaches(_EntryStage::ready));
  const Json* created = orders->getById(screen->orderUuid().value_or(""));
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)["kind"], "togo");
  EXPECT_EQ((*created)["cust_phone"], "5551234567");
  EXPECT_EQ((*created)["data"]["customer"]["kind"], "delivery");
}

// The order page's customer button: its page goes on Back, on submit or with its
// window, and each way the edit must end so the button opens it again.
TEST_F(OrderEntryTest, TheCustomerEditEndsHoweverItsPageGoes) {
  addOpenOrder("o1", Json::object());
  QWidget host;
  host.resize(1024, 768);
  host.show();
  DeliveryCustomerInfoPage::Deps deps;
  deps.store = &store->context();
  deps.orders = orders.get();
  deps.lookup = &lookup;
  deps.snacks = &snacks;
  struct Case {
    const char* name;
    std::function<void(DeliveryCustomerInfoPage*)> end;
    const char* custStatus;  // what the order holds afterwards; "" none
  };
  // The unfinished case has to come first: both cases edit the same order, and once the second has
  // submitted, cust_status is no longer empty.
  const std::vector<Case> cases{
      {"the page destroyed unfinished", [](DeliveryCustomerInfoPage* page) { delete page; }, ""},
      {"the page submitted",
       [](DeliveryCustomerInfoPage* page) {
         page->field(DeliveryCustomerInfoPage::phone)->setText(QStringLiteral("5552223333"));
         page->submit();
       },
       "ACTIVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The task is kept and not awaited, since it ends only with the page. The page is already
    // there on the next line because a QCoro task runs at once, up to its first wait.
    QCoro::Task<> edit = editOrderCustomer(&host, deps, QStringLiteral("o1"));
    // Turns null by itself when the page is destroyed, which lets the loop see that the page went
    // without touching a deleted object.
    QPointer<DeliveryCustomerInfoPage> page = host.findChild<DeliveryCustomerInfoPage*>();
    ASSERT_TRUE(page);
    c.end(page);
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.isReady(); }, 3000)) << "the edit still waits on a page that went";
    // The edit being over is not enough: a page left in the window would be found by the next case
    // in place of its own.
    EXPECT_TRUE(waitUntil([&] { return page.isNull(); }));
    const Json order = orders->snapshot("o1").value_or(Json::object());
    EXPECT_EQ(order.value("cust_status", std::string()), c.custStatus) << order.dump();
  }
}

// The customer page alone, as the entry flow shows it.
class CustomerPageTest : public OrderEntryTest {
 protected:
  // Builds the page on its own and shows it, replacing the previous one, whose pointer is then
  // invalid. An empty kind becomes "delivery", so a test of the default kind cannot use this
  // helper. With an order id a reorder goes onto that order, without one it creates a new order.
  DeliveryCustomerInfoPage* page(DeliveryCustomerInfo info = {}, std::optional<std::string> orderId = std::nullopt,
                                 int width = 1024) {
    DeliveryCustomerInfoPage::Deps d;
    d.store = &store->context();
    d.orders = orders.get();
    d.lookup = &lookup;
    d.snacks = &snacks;
    DeliveryCustomerInfoPage::Callbacks c;
    c.onSubmit = [this](DeliveryCustomerInfo i) { submitted.push_back(i); };
    c.onOrderCreated = [this](QString id) { created << id; };
    if (info.kind.empty()) info.kind = "delivery";
    pageHolder = std::make_unique<DeliveryCustomerInfoPage>(std::move(d), info, std::move(c), orderId);
    pageHolder->resize(width, 768);
    pageHolder->show();
    return pageHolder.get();
  }
  std::unique_ptr<DeliveryCustomerInfoPage> pageHolder;
  std::vector<DeliveryCustomerInfo> submitted;
  QStringList created;
};

// Nine digits start no history search, the tenth does, and an eleventh changes neither the text
// nor the number of searches. Backspace removes digits and not signs: four steps take (555)
// 123-4567 from ten digits to six, which read (555) 123.
TEST_F(CustomerPageTest, PadDigitsFormatThePhoneAndTheTenthLoadsTheHistory) {
  DeliveryCustomerInfoPage* p = page();
  for (const char* d : {"5", "5", "5", "1", "2", "3", "4", "5", "6"}) p->_insertDigit(QString::fromLatin1(d));
  EXPECT_TRUE(lookup.historySearches.isEmpty());
  p->_insertDigit(QStringLiteral("7"));
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::phone)->text(), QStringLiteral("(555) 123-4567"));
  p->_insertDigit(QStringLiteral("8"));
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::phone)->text(), QStringLiteral("(555) 123-4567")) << "an eleventh digit";
  EXPECT_EQ(lookup.historySearches, QStringList{QStringLiteral("5551234567")});
  EXPECT_EQ(p->info().phone, "(555) 123-4567");
  p->_handleBackspace();
  p->_handleBackspace();
  p->_handleBackspace();
  p->_handleBackspace();
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::phone)->text(), QStringLiteral("(555) 123"));
}

// Rows are compared by their digits, so 5551234567 and (555) 123-4567 are one customer. The first
// row wins, which is the one named Newer, and a row with an empty phone is dropped.
TEST_F(CustomerPageTest, TwoFormatsOfOneNumberGiveOneSuggestion) {
  lookup.phoneRows = Json::array({{{"customer_phone", "5551234567"}, {"customer_name", "Newer"}},
                                  {{"customer_phone", "(555) 123-4567"}, {"customer_name", "Older"}},
                                  {{"customer_phone", ""}, {"customer_name", "None"}}});
  DeliveryCustomerInfoPage* p = page();
  for (const char* d : {"5", "5"}) p->_insertDigit(QString::fromLatin1(d));
  ASSERT_TRUE(waitUntil([&] { return !p->searchingPhone() && lookup.phoneSearches.isEmpty(); }));
  // Leaves time for a delayed search to fire, so that the empty list below means none was started
  // and not merely that none has come yet.
  QTest::qWait(450);
  EXPECT_TRUE(lookup.phoneSearches.isEmpty()) << "two digits do not search";
  EXPECT_EQ(p->sidePanelState(), QStringLiteral("Type phone to search"));
  p->_insertDigit(QStringLiteral("5"));
  ASSERT_TRUE(waitUntil([&] { return p->suggestions().size() == 1; }, 2000));
  EXPECT_EQ(lookup.phoneSearches, QStringList{QStringLiteral("555")});
  EXPECT_EQ(p->suggestions()[0]["customer_name"], "Newer");
  EXPECT_EQ(p->sidePanelState(), QStringLiteral("suggestions"));
}

// A pickup has no delivery fee, so switching to it clears the field, and switching back brings the
// default of 2.00 again. A page given no kind takes the one named by delivery_default.
TEST_F(CustomerPageTest, KindSwitchEmptiesAndRestoresTheFee) {
  DeliveryCustomerInfoPage* p = page();
  QLineEdit* fee = p->field(DeliveryCustomerInfoPage::fee);
  EXPECT_EQ(fee->text(), QStringLiteral("2.00"));
  p->chooseKind("pickup");
  EXPECT_EQ(fee->text(), QString());
  p->chooseKind("delivery");
  EXPECT_EQ(fee->text(), QStringLiteral("2.00"));
  store->setData("fees", "delivery_default", "pickup");
  DeliveryCustomerInfo blank;
  blank.kind = "";
  // Built directly, because the page() helper would turn the empty kind into "delivery" and hide
  // the default.
  DeliveryCustomerInfoPage::Deps d;
  d.store = &store->context();
  DeliveryCustomerInfoPage fresh(std::move(d), blank, {});
  EXPECT_EQ(fresh.kind(), "pickup");
  EXPECT_EQ(fresh.field(DeliveryCustomerInfoPage::fee)->text(), QString());
}

TEST_F(CustomerPageTest, TheFeeTakesOnlyAMoneyAmount) {
  DeliveryCustomerInfoPage* p = page();
  QLineEdit* fee = p->field(DeliveryCustomerInfoPage::fee);
  fee->clear();
  // Typed characters go to the active field, so the fee has to be made active before the first of
  // them.
  p->setActiveField(DeliveryCustomerInfoPage::fee);
  for (const char* k : {"-", "4", "a", ".", "5", "0", "9", "."}) p->_insertChar(QString::fromLatin1(k));
  EXPECT_EQ(fee->text(), QStringLiteral("4.50")) << "a sign, a letter, a third decimal and a second point";
  fee->clear();
  // Seven nines fit under the limit. The eighth would give 99,999,999, so it and the ninth are
  // refused and the text stays as it is.
  for (int i = 0; i < 9; ++i) p->_insertChar(QStringLiteral("9"));
  EXPECT_EQ(fee->text(), QStringLiteral("9999999")) << "no more than 9,999,999.99";
  p->_updateFromControllers();
  EXPECT_EQ(p->info().fee, "9999999");
}

// Street, city and state without a zip or a phone: enough for the page to work out a distance,
// while no phone is there to bring in a customer's history.
DeliveryCustomerInfo address(const char* street) {
  DeliveryCustomerInfo info;
  info.addr1 = street;
  info.city = "Springfield";
  info.state = "IL";
  info.kind = "delivery";
  return info;
}

// Two calculations run at once. The first gets its 9000 m after 300 ms, the second its 3219 m at
// once, so the older reply comes in last and must not replace the newer one.
TEST_F(CustomerPageTest, OnlyTheLatestDistanceReplyCounts) {
  DeliveryCustomerInfoPage* p = page(address("12 Oak Ave"));
  lookup.placesReplies = {{300, testing::routeReply(9000)}, {0, testing::routeReply(3219, "754s")}};
  runDetached(p->_calculateDistance());
  runDetached(p->_calculateDistance());
  ASSERT_TRUE(waitUntil([&] { return p->distanceText().has_value(); }));
  // Longer than the 300 ms of the slow reply, so it has arrived when the text is read. 3219 m are
  // 2.0 miles, and 754 s are 12.6 minutes, shown as 13.
  QTest::qWait(400);
  EXPECT_EQ(p->distanceText(), QStringLiteral("2.0 mi \u2022 13 mins")) << "the older, slower reply is dropped";
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::fee)->text(), QStringLiteral("2.50"));
  EXPECT_EQ(p->radiusBadgeText(), QString());
}

// 20000 m are about 12.4 miles, past the 8 mile limit, so the badge shows, yet the fee picked by
// hand stays at 5.00. A new city ends that choice, and the same distance then sets 3.00.
TEST_F(CustomerPageTest, AHandPickedFeeStaysUntilTheAddressChanges) {
  DeliveryCustomerInfoPage* p = page(address("12 Oak Ave"));
  lookup.placesReplies = {{0, testing::routeReply(20000)}, {0, testing::routeReply(20000)}};
  p->chooseFee(QStringLiteral("5.00"));
  ASSERT_TRUE(waitUntil([&] { return p->distanceMiles().has_value() && !p->calculating(); }));
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::fee)->text(), QStringLiteral("5.00"));
  EXPECT_EQ(p->radiusBadgeText(), QStringLiteral(">8 mi"));
  p->setActiveField(DeliveryCustomerInfoPage::city);
  p->field(DeliveryCustomerInfoPage::city)->setText(QStringLiteral("Chatham"));
  p->_updateFromControllers();
  // Both conditions are needed: before the new calculation starts, calculating() is false too, and
  // only the emptied list of replies shows that the second one was used.
  ASSERT_TRUE(waitUntil([&] { return lookup.placesReplies.empty() && !p->calculating(); }));
  EXPECT_EQ(p->field(DeliveryCustomerInfoPage::fee)->text(), QStringLiteral("3.00")) << "a new address takes its tier";
}

// Makes a past order with the given number of lines. Their ids old0, old1 and so on and the status
// PLACED are there to be told apart from what a reorder writes.
Json historyOrder(int lines) {
  Json details = Json::array();
  for (int i = 0; i < lines; ++i)
    details.push_back(Json{{"id", "old" + std::to_string(i)},
                           {"order_id", "past"},
                           {"kind", "ITEM"},
                           {"status", "PLACED"},
                           {"name", "Soup"},
                           {"unit_price", "4.00"},
                           {"count", "1"}});
  // The two levels of "data" are meant: the outer one is the column that holds the order, the
  // inner one the order's own part with its details.
  return Json{{"data", {{"uuid", "past"}, {"data", {{"details", details}}}}}};
}

// The first chip shows the date of its order. The second row has none and is labelled by its
// position, counted from 1. Its id "lost" has no order row, so both showing it and reordering it
// have to end in a message.
TEST_F(CustomerPageTest, HistoryChipsAndAFailedRead) {
  lookup.historyRows =
      Json::array({{{"order_id", "past"}, {"created_at", "2026-03-07 10:00:00"}}, {{"order_id", "lost"}}});
  lookup.orderRows["past"] = historyOrder(2);
  DeliveryCustomerInfoPage* p = page();
  for (const char* d : {"5", "5", "5", "1", "2", "3", "4", "5", "6", "7"}) p->_insertDigit(QString::fromLatin1(d));
  ASSERT_TRUE(waitUntil([&] { return p->history().size() == 2; }));
  EXPECT_EQ(p->historyChipLabels(), (QStringList{QStringLiteral("3/7/2026"), QStringLiteral("Order 2")}));
  // The side panel follows the active field: away from the phone it shows the history in place of
  // number suggestions.
  p->setActiveField(DeliveryCustomerInfoPage::name);
  EXPECT_EQ(p->sidePanelState(), QStringLiteral("history"));
  p->selectHistory(1);
  EXPECT_EQ(p->historyTicketText(), QStringLiteral("Order not found"));
  awaitTask([](DeliveryCustomerInfoPage* page) -> QCoro::Task<int> {
    co_await page->_reorderFromHistory(1);
    co_return 0;
  }(p));
  EXPECT_EQ(snacks.messages.last(), QStringLiteral("Order data not found"));
}

// Reorders the same past order in both ways: onto an order that is open, where the page then
// submits, and with no order, where one is created and its id reported.
TEST_F(CustomerPageTest, ReorderOntoTheOpenOrderAndAsANewOrder) {
  lookup.historyRows = Json::array({{{"order_id", "past"}, {"created_at", "2026-03-07 10:00:00"}}});
  lookup.orderRows["past"] = historyOrder(3);
  const std::string open = awaitTask(orders->createOrder("s1", Json::object(), "delivery"))["uuid"];
  DeliveryCustomerInfo info;
  info.phone = "5551234567";
  info.name = "Ana Maria Lopez";
  DeliveryCustomerInfoPage* p = page(info, open);
  awaitTask([](DeliveryCustomerInfoPage* page) -> QCoro::Task<int> {
    co_await page->_loadOrderHistory();
    co_await page->_reorderFromHistory(0);
    co_return 0;
  }(p));
  EXPECT_EQ(snacks.messages.last(), QStringLiteral("Added 3 items to order"));
  ASSERT_EQ(submitted.size(), 1u);
  const Json& lines = (*orders->getById(open))["data"]["details"];
  ASSERT_EQ(lines.size(), 3u);
  // A set keeps equal ids once, so a size of 3 below proves that the three copied lines got ids
  // that differ from one another.
  std::set<std::string> ids;
  for (const Json& l : lines) {
    EXPECT_EQ(l["status"], "PENDING");
    EXPECT_EQ(l["order_id"], open);
    ids.insert(l["id"].get<std::string>());
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_FALSE(ids.contains("old0")) << "new ids";

  // Opened without an order id, so the reorder has to create the order; the earlier page p is
  // destroyed by this call.
  DeliveryCustomerInfoPage* entry = page(info);
  awaitTask([](DeliveryCustomerInfoPage* page) -> QCoro::Task<int> {
    co_await page->_loadOrderHistory();
    co_await page->_reorderFromHistory(0);
    co_return 0;
  }(entry));
  ASSERT_EQ(created.size(), 1);
  const Json* made = orders->getById(created[0].toStdString());
  ASSERT_TRUE(made);
  // The name is split at its first space, so "Ana Maria Lopez" gives the first name Ana and the
  // last name Maria Lopez.
  EXPECT_EQ((*made)["data"]["customer"]["first_name"], "Ana");
  EXPECT_EQ((*made)["data"]["customer"]["last_name"], "Maria Lopez");
  for (const Json& l : (*made)["data"]["details"]) EXPECT_EQ(l["order_id"], created[0].toStdString());
}

TEST_F(CustomerPageTest, NarrowBelowSixHundred) {
  EXPECT_TRUE(page({}, std::nullopt, 500)->narrow());
  EXPECT_FALSE(page({}, std::nullopt, 800)->narrow());
}

// The stages' bars lie on the frameless window's drag area: a press on the bar moves
// the window, a tap on its buttons does not.
TEST(EntryPageBarTest, APressOnTheBarMovesTheWindow) {
  // Puts a table that records calls in place of the real window functions, so a press can be
  // checked without a window that moves.
  appWindowHandle().bind(&testing::kRecordingFrameTable);
  testing::frameCalls().clear();
  QWidget page;
  AppBar* bar = makeEntryBar(QStringLiteral("Guest Count"), getThemeData(QStringLiteral("modern")), nullptr, &page);
  page.resize(800, 80);
  bar->resize(800, 56);
  page.show();
  // The middle of the bar has to be clear of buttons for this press to land on the bar itself.
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
  EXPECT_EQ(testing::frameCalls(), QStringList{"move"});
  testing::frameCalls().clear();
  auto* button = bar->findChild<QAbstractButton*>();
  ASSERT_NE(button, nullptr);
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_TRUE(testing::frameCalls().isEmpty());
  // The handle outlives this test, so it is unbound again before the page goes.
  appWindowHandle().bind(nullptr);
}

// Typing 1, 2, 3 and 4 would make 1234, which is held at 999. Continue needs at least one guest of
// either sort: 7 children with no adults are enough, and removing that one digit brings the count
// to 0 and turns the button off.
TEST(GuestCountPageTest, PadsAndContinue) {
  GuestCountPage page(0, 0, getThemeData(QStringLiteral("modern")));
  page.resize(800, 600);
  page.show();
  EXPECT_FALSE(page.continueButton()->isEnabled());
  for (const char* d : {"1", "2", "3", "4"}) ASSERT_TRUE(testing::tap(page.adultsPad(), QString::fromLatin1(d)));
  EXPECT_EQ(page.adults(), 999);
  EXPECT_TRUE(page.continueButton()->isEnabled());
  page._setAdults(0);
  page._setKids(7);
  EXPECT_TRUE(page.continueButton()->isEnabled());
  ASSERT_TRUE(testing::tap(page.kidsPad(), QStringLiteral("\u2190")));
  EXPECT_EQ(page.kids(), 0);
  EXPECT_FALSE(page.continueButton()->isEnabled());
}

// The haptic pulse marks the moment a table begins to ask for attention. The order is there before
// the page is built, so building it gives one pulse, and a rebuild with the same state gives no
// other.
TEST_F(OrderEntryTest, TablePagePulsesOncePerNewlyAttentiveTable) {
  addOpenOrder("a", {{"table_id", "t1"}, {"room_id", "r1"}, {"attention", true}});
  int pulses = 0;
  TableSelectPage::Deps d;
  d.orders = orders.get();
  d.store = &store->context();
  d.haptic = [&] { ++pulses; };
  TableSelectPage page(std::move(d), QStringLiteral("r1"));
  page.resize(800, 600);
  EXPECT_EQ(page.selectedRoomId(), "r1");
  EXPECT_EQ(pulses, 1);
  page.rebuild();
  EXPECT_EQ(pulses, 1) << "it keeps asking";
  ASSERT_TRUE(page.nodeButton("t1"));
  EXPECT_TRUE(page.nodeButton("t1")->blinking());
  EXPECT_EQ(page.nodeButton("t1")->inputs().orderCount, 1);
  QString table;
  QObject::connect(&page, &TableSelectPage::tableSelected, [&](const QString& t, const QString&) { table = t; });
  page.tapTable("t1");
  EXPECT_EQ(table, QStringLiteral("t1"));
  // Tapping the table also answers its call: the order's attention is set to false, which is
  // waited for as it need not be done when tapTable returns.
  ASSERT_TRUE(waitUntil([&] { return (*orders->getById("a"))["attention"] == false; }));
}

// Leaving the entry by its back arrow: back to what it was opened over when there is
// one, otherwise to the store.
TEST_F(OrderEntryTest, LeavingGoesBackWhenItCan) {
  addOpenOrder("a", {{"table_id", "t1"}});
  RouterOutlet root;
  // Declared empty before the route builders, which capture it by reference; they run only once
  // the router exists, so they find it filled.
  std::unique_ptr<Router> router;
  const auto entry = [this, &router](const RouteMatch& m, RouteContext&) -> QWidget* {
    OrderEntryDeps d;
    d.store = &store->context();
    d.orders = orders.get();
    d.snacks = &snacks;
    d.go = [&router](const QString& location, const QVariant& extra) { router->go(location, extra); };
    // Hands the router's answer on: true when it went back, false when there was nothing behind,
    // in which case the screen goes to the store.
    d.back = [&router] { return router->back(); };
    return new OrderEntryScreen(std::move(d), inputsOf(m.location, m.extra));
  };
  const auto page = [](const RouteMatch& m, RouteContext&) -> QWidget* {
    auto* shown = new QWidget;
    shown->setObjectName(m.path);
    return shown;
  };
  router = std::make_unique<Router>(std::vector<ShellDef>{},
                                    std::vector<RouteDef>{route("/s/:storeId", page), route("/s/:storeId/app/recall", page),
                                                          route("/s/:storeId/orders/:orderId", entry)});
  router->attach(&root);
  RecallEnv recall;
  recall.page.store = &store->context();
  // Opens with push, which keeps the recall page behind the order; go would replace it and leave
  // nothing to return to.
  recall.open = [&router](const QString& location, const QVariant& extra) { router->push(location, extra); };
  auto leave = [&router] {
    auto* screen = qobject_cast<OrderEntryScreen*>(router->currentPage());
    if (!screen) return false;
    screen->_exitFlow();
    return true;
  };
  struct Case {
    const char* name;
    std::function<void()> open;
    QString landsOn;
  };
  // Two cases push the entry over the recall page and have to land there again. The last one gets
  // to the order by go, with nothing behind it, and lands on the store.
  const Case cases[] = {
      {"FromRecall",
       [&] {
         router->go("/s/s1/app/recall");
         recall.openOrder("a", "edit");
       },
       "/s/s1/app/recall"},
      {"FromACallOverRecall",
       [&] {
         router->go("/s/s1/app/recall");
         router->push("/s/s1/orders/new?kind=delivery&payload=%7B%22phone%22%3A%225550100%22%7D");
       },
       "/s/s1/app/recall"},
      {"WithNothingBehind", [&] { router->go("/s/s1/orders/a"); }, "/s/s1"},
  };
  for (const Case& c : cases) {
    c.open();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<OrderEntryScreen*>(router->currentPage()) != nullptr; })) << c.name;
    ASSERT_TRUE(leave()) << c.name;
    EXPECT_EQ(router->location(), c.landsOn) << c.name;
  }
}

TEST_F(OrderEntryTest, TablePageKeepsItsButtonsAndBadgesItsRoomTabs) {
  addOpenOrder("a", {{"table_id", "t1"}, {"room_id", "r1"}, {"attention", true}});
  const ThemeData& theme = getThemeData(QStringLiteral("modern"));
  TableSelectPage::Deps d;
  d.orders = orders.get();
  d.store = &store->context();
  d.theme = &theme;
  d.haptic = [] {};
  TableSelectPage page(std::move(d), QStringLiteral("r1"));
  page.resize(800, 600);
  page.show();
  // A tracking pointer turns null if the page replaces its buttons, so the checks below show that
  // the very same button took the second order.
  QPointer<_NodeButton> t1 = page.nodeButton("t1");
  ASSERT_FALSE(t1.isNull());
  // Waits until the blink is visibly under way. Starting it again would put the opacity back to
  // full, so the check against 0.9 after the second order can tell the two apart.
  ASSERT_TRUE(waitUntil([&] { return t1->opacity() < 0.9; })) << "the bell blinks";

  // Another order on the table: the same button, its blink goes on where it was.
  addOpenOrder("b", {{"table_id", "t1"}, {"room_id", "r1"}});
  // No rebuild() is called before this check: the page follows the session's orders by itself.
  ASSERT_EQ(page.nodeButton("t1"), t1.data());
  EXPECT_EQ(t1->inputs().orderCount, 2);
  EXPECT_TRUE(t1->blinking());
  EXPECT_LT(t1->opacity(), 0.9) << "not started again from full opacity";

  // The room's tab names it and carries the count as an error-coloured badge on its corner.
  QWidget* holder = page.roomTab("r1");
  ASSERT_NE(holder, nullptr);
  auto* tab = holder->findChild<QPushButton*>();
  auto* badge = holder->findChild<QLabel*>(QStringLiteral("roomBadge"));
  ASSERT_TRUE(tab && badge);
  EXPECT_EQ(tab->text(), QStringLiteral("Main"));
  EXPECT_EQ(badge->text(), QStringLiteral("2"));
  EXPECT_TRUE(badge->styleSheet().contains(theme.scheme.error.name())) << badge->styleSheet().toStdString();
  EXPECT_TRUE(waitUntil([&] { return badge->geometry().contains(tab->geometry().topRight()); }))
      << "the badge lies over the tab's top-right corner";

  // Many rooms: one row that scrolls sideways, not a wider page.
  Json plan = {{"POS", {{"subs", Json::array()}}}};
  // Twelve long names are too wide for 480 pixels, which forces the tabs to scroll. The new plan
  // replaces the old one entirely, so r1 is now an empty room with another name.
  for (int i = 1; i <= 12; ++i) {
    const std::string id = "r" + std::to_string(i);
    plan["POS"]["subs"].push_back(id);
    plan[id] = {{"kind", "ROOM"}, {"name", "Dining Room " + std::to_string(i)}, {"subs", Json::array()}};
  }
  store->setWholeData("house", plan);
  page.rebuild();
  page.resize(480, 600);
  ASSERT_NE(page.roomTab("r12"), nullptr);
  // A maximum above 0 means the tabs are wider than their visible part; together with the next
  // check it shows that the row scrolls and does not push the page wider.
  EXPECT_TRUE(waitUntil([&] { return page.roomTabs()->horizontalScrollBar()->maximum() > 0; }));
  EXPECT_LE(page.minimumSizeHint().width(), 480);
  // One row means that the last tab lies to the right of the first while their heights overlap; a
  // wrapped tab would fail on one or the other.
  const QRect first = page.roomTab("r1")->geometry(), last = page.roomTab("r12")->geometry();
  EXPECT_TRUE(last.left() > first.right() && last.top() < first.bottom() && last.bottom() > first.top()) << "one row";
}

}  // namespace
}  // namespace kestrio
