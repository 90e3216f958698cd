// The table ordering page offscreen over the real gateway: the guest's own client, the
// store's published settings and menu, the table lookup, the one-time code from the
// outbox and the submissions to the backend.
#include "app/apps/kestrio_online/scan_and_order_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include "app/apps/kestrio_online/public_scan_and_order_page.h"
#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/menu_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_backend.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/string_utils.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/sms_disclosure.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

// The menu is a flat map of nodes joined by ids in "subs": POS leads to g1, g1 to c1, and c1 to
// the two items. Prices are strings, and the totals and refusals checked below count on udon at
// 9.00.
Json scanPageMenu() {
  return Json{{"data",
               {{"menu",
                 {{"POS", {{"subs", {"g1"}}}},
                  {"g1", {{"subs", {"c1"}}}},
                  {"c1", {{"name", "Noodles"}, {"subs", {"udon", "ramen"}}}},
                  {"udon", {{"name", "Udon"}, {"prices", {{"unit_price", {{"price", "9.00"}}}}}}},
                  {"ramen", {{"name", "Ramen"}, {"prices", {{"unit_price", {{"price", "12.50"}}}}}}}}}}}};
}

// The token a table's link carries.
QString scanPageToken(const QString& table) { return QStringLiteral("token-of-") + table; }

// On a store that already has a row, only the settings change: menu, order template and tokens
// stay as first inserted. The settings are replaced whole, so a key given in an earlier call and
// left out of this one is gone.
void scanPagePublish(const QString& storeId, const Json& settings) {
  const Json tmpl{{"version", 1}, {"data", {{"order", Json::object()}, {"pay", Json::array()}}}};
  Json tokens = Json::object();
  // A table a test opens with its token must be listed here, as visit() derives the link's token
  // by the same rule and the stored map has to hold a match.
  for (const char* table : {"T1", "T2", "T3", "T4", "T4b", "T5", "T6", "T7", "T8", "T9", "Q1", "Q2", "Q3", "Q4"})
    tokens[table] = scanPageToken(QString::fromLatin1(table)).toStdString();
  // The counter link's token, kept beside the tables' under a key no table has.
  tokens[" counter"] = scanPageToken(QStringLiteral("counter")).toStdString();
  // RETURNING gives one row whether the statement inserted or updated, so the check below covers
  // both.
  const Json written = harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template, table_tokens) "
      "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb, $5::jsonb) ON CONFLICT (store_id) DO UPDATE SET "
      "settings = EXCLUDED.settings RETURNING store_id",
      {storeId, QString::fromStdString(settings.dump()), QString::fromStdString(scanPageMenu().dump()),
       QString::fromStdString(tmpl.dump()), QString::fromStdString(tokens.dump())});
  // A fatal assertion leaves just this helper, which has to return void for it; the calling test
  // runs on.
  ASSERT_TRUE(written.is_array() && written.size() == 1) << written.dump();
}

// No sign-in follows, so a guest on this client is unverified and placing stops at the one-time
// code sheet.
std::unique_ptr<supabase::SupabaseClient> scanPageAnonymous() {
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  return std::make_unique<supabase::SupabaseClient>(options);
}

// Table and column names cannot be bound as SQL parameters, so they are formatted into the text
// and should be literals; the id is bound. The result is an array of rows with the whole record
// under "r", and it is empty when nothing matches, which tests use to show that nothing was
// stored.
Json scanPageRow(const char* table, const char* key, const std::string& id) {
  return harness().query(QStringLiteral("SELECT to_jsonb(t) AS r FROM app_public.%1 t WHERE %2 = $1")
                             .arg(QLatin1String(table), QLatin1String(key)),
                         {QString::fromStdString(id)});
}

// Ten hex digits of a new UUID give the address its own outbox entry, so latestCode() does not
// pick up a code sent for an earlier run.
QString scanPageFresh(const char* prefix) {
  return QStringLiteral("%1-%2@example.com").arg(prefix, QUuid::createUuid().toString(QUuid::Id128).left(10));
}

// One guest's visit: the route's page in a window of its own.
struct ScanPageVisit {
  std::unique_ptr<PublicScanAndOrderPage> root;
  bool sawLoading = false;
  QString loadingText;
  // The last place action started: its end and its result. Kept here, as the action may
  // end after the helper that started it returned.
  bool placeDone = false;
  bool placed = false;
  // Starts placing without waiting, so a test can work the sheet or prompt the action is paused
  // on. The callback writes into this visit, which must stay where it is meanwhile; with the root
  // as context, it is dropped once the root is destroyed.
  void startPlace() {
    placeDone = placed = false;
    QCoro::connect(root->page()->placeOrder(), root.get(), [this](bool ok) {
      placeDone = true;
      placed = ok;
    });
  }

  // The page exists only after the boundary has built it, so tests assert root->page() before
  // using this or m().
  ScanAndOrderPage& page() const { return *root->page(); }
  GuestPageMechanics& m() const { return root->page()->mechanics(); }
  // This is the session held by the boundary's providers, so a test can change the order without
  // going through the page's own buttons.
  OnlineOrderSession& session() const { return *root->boundary()->providers()->read<OnlineOrderSession>(); }
  PublicStoreContext& store() const { return *root->boundary()->providers()->read<PublicStoreContext>(); }
  // Several passes are made because handling one event can post another. The redraw then brings
  // titles, badges and visibility up to date at once. It does not wait for a backend reply; use
  // waitUntil for that.
  void settle() const {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    page().redrawNow();
  }
  // Gives the newest message, or an empty string if none was shown. An older message is still
  // returned when an action shows nothing new.
  QString lastSnack() const { return page().shownSnacks().isEmpty() ? QString() : page().shownSnacks().last(); }
  // Runs the event loop until the add has ended, so the next line can read the draft. It reports
  // no result: a refused add shows in lineIds() and lastSnack().
  void add(const char* item, const char* name) const {
    QCoro::waitFor(m().addItemToCart(item, QString::fromLatin1(name), "c1"));
  }
  // The lines of the current order, by id.
  std::vector<std::string> lineIds() const {
    std::vector<std::string> ids;
    // Without a current order the list is empty, the same as for an order with no lines.
    if (const std::optional<Json> o = m().draftSnapshot()) {
      for (const Json& l : (*o)["data"]["details"]) ids.push_back(l.value("id", ""));
    }
    return ids;
  }
};

class ScanAndOrderPageBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    staff = std::make_unique<Member>(signIn("scanpage-staff"));
    storeId = createStore({staff.get()});
    // This first publish fixes the store's menu and tokens; later calls in a test change the
    // settings alone.
    scanPagePublish(storeId, Json{{"store_name", "Noodle Bar"}});
  }

  // Opens the route's page for a table (none: the counter menu) over the given client.
  // `withToken` false: the table's (or the counter's) link came without its token.
  std::unique_ptr<ScanPageVisit> visit(std::optional<QString> table, int width = 1000,
                                       std::unique_ptr<supabase::SupabaseClient> client = nullptr,
                                       bool withToken = true) {
    auto v = std::make_unique<ScanPageVisit>();
    PublicStoreBoundary::Deps deps = PublicStoreBoundary::guestDeps(client ? std::move(client) : scanPageAnonymous());
    // The counter gives every visit its own local file. Two guests at one table therefore share
    // nothing on the device, and the second can learn of the first one's order only from the
    // backend.
    const QString file = dir.filePath(QStringLiteral("guest%1.db").arg(++visits));
    deps.openBox = [file](const QString& name) { return LocalBox::openFile(file, name); };
    PublicScanAndOrderPage::Env env;
    env.publicWebBase = QStringLiteral("https://guests.example");
    env.go = [this](const QString& location) { went.push_back(location); };
    // A missing table and an empty one both count as the counter menu and get the counter's token.
    if (withToken) env.tableToken = scanPageToken(table && !table->isEmpty() ? *table : QStringLiteral("counter"));
    v->root = std::make_unique<PublicScanAndOrderPage>(storeId, table, std::move(deps), std::move(env));
    // Returning the unique_ptr moves ownership but not the visit itself, so this pointer stays
    // good in the handler after the helper has returned.
    ScanPageVisit* raw = v.get();
    // The loading state is noted at the moment the boundary settles, because the wait below ends
    // only after the lookup is over and the flag is false again. The connection is made before
    // show() so the signal is not missed.
    QObject::connect(raw->root->boundary(), &PublicStoreBoundary::settled, raw->root.get(), [raw] {
      if (ScanAndOrderPage* p = raw->root->page()) {
        raw->sawLoading = p->loadingTableOrder();
        raw->loadingText = p->loadingText()->text();
      }
    });
    v->root->resize(width, 800);
    v->root->show();
    // A fatal assertion cannot be used in a function that returns a value, so a failed wait is
    // recorded and the visit is still returned. Callers check root->page() themselves, and
    // settle() is skipped when there is no page to redraw.
    EXPECT_TRUE(waitUntil([raw] { return raw->root->page() && !raw->root->page()->loadingTableOrder(); }, 15000))
        << raw->root->boundary()->pageText().toStdString();
    if (v->root->page()) v->settle();
    return v;
  }

  // Runs the page's place action while the guest proves the address in the sheet.
  bool placeVerifyingByEmail(ScanPageVisit& v, const QString& email) {
    // Placing pauses inside the sheet, so it is started here and driven from outside; waiting for
    // it directly would block before the code could be typed.
    v.startPlace();
    if (!waitUntil([&] { return v.page().openSheet() && v.page().openSheet()->findChild<OnlineOrderOtpGate*>(); },
                   5000)) {
      ADD_FAILURE() << "no verification sheet";
      return false;
    }
    auto* gate = v.page().openSheet()->findChild<OnlineOrderOtpGate*>();
    gate->emailButton()->click();
    gate->contactField()->setText(email);
    gate->sendButton()->click();
    if (!waitUntil([&] { return gate->codeSent(); }, 15000)) {
      ADD_FAILURE() << "no code sent";
      return false;
    }
    // The code is read only after the gate reports it sent, since the outbox may hold nothing for
    // this address before that.
    gate->codeField()->setText(harness().latestCode(email));
    gate->verifyButton()->click();
    // The wait also ends when the phone prompt opens. The action is then still running and the
    // result is false, which the required-phone test expects before it goes on with the prompt.
    waitUntil([&] { return v.placeDone || v.page().phonePrompt(); }, 15000);
    return v.placeDone && v.placed;
  }
  // For rounds that need no input on the way: the guest is signed in, or the page refuses at once.
  // If a sheet or prompt opened, nobody would answer it and the wait would run out.
  bool placeNow(ScanPageVisit& v) {
    v.startPlace();
    EXPECT_TRUE(waitUntil([&] { return v.placeDone; }, 15000));
    v.settle();
    return v.placeDone && v.placed;
  }

  QTemporaryDir dir;
  std::unique_ptr<Member> staff;
  QString storeId;
  int visits = 0;
  std::vector<QString> went;
};

// A table's link without its token says so as it opens: no menu to build a cart that
// could never be placed.
TEST_F(ScanAndOrderPageBackend, ATableLinkWithoutItsTokenSaysSoWhenItOpens) {
  // The third case shows that a missing token matters only with a table: the counter menu opens
  // without one.
  struct Case {
    const char* what;
    std::optional<QString> table;
    bool withToken;
    bool invalid;
  } cases[] = {{"table without token", QStringLiteral("T1"), false, true},
               {"table with token", QStringLiteral("T1"), true, false},
               {"counter menu", std::nullopt, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = visit(c.table, 1000, nullptr, c.withToken);
    ASSERT_TRUE(v->root->page());
    EXPECT_EQ(v->page().tableLinkInvalid(), c.invalid);
    // Comparing the two truths checks both directions: the notice replaces the menu for a bad
    // link, and does not for the others.
    EXPECT_EQ(v->page().shownMenuArea() == v->page().badLinkText(), c.invalid);
    if (c.invalid) {
      EXPECT_EQ(v->page().badLinkText()->text(), "This table's link is not valid: scan the table's code again");
      EXPECT_FALSE(v->sawLoading) << "no table lookup without the token";
    }
  }
}

// The store publishes its tables' names: a guest's title names the table before any order.
TEST_F(ScanAndOrderPageBackend, TheTitleNamesTheTableAsTheStorePublishedIt) {
  // T8 has an empty name and T9 has no entry, and both fall back to the table's id. At 560 the
  // title also drops the store's name and the colon.
  scanPagePublish(storeId, Json{{"store_name", "Noodle Bar"}, {"table_names", {{"T6", "Patio 6"}, {"T8", ""}}}});
  struct Case {
    const char* table;
    int width;
    const char* title;
  } cases[] = {{"T6", 1000, "Table: Patio 6 - Noodle Bar"},
               {"T6", 560, "Table Patio 6"},
               {"T8", 1000, "Table: T8 - Noodle Bar"},
               {"T9", 560, "Table T9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " at " + std::to_string(c.width));
    auto v = visit(QString::fromLatin1(c.table), c.width);
    ASSERT_TRUE(v->root->page());
    v->settle();
    EXPECT_EQ(v->page().title(), c.title);
  }
}

TEST_F(ScanAndOrderPageBackend, WithoutATableNoLookupAndThePlacedOrderIsForgotten) {
  // A null table and an empty string must act alike, so the page's tableId is expected to be unset
  // in both rounds.
  for (const std::optional<QString>& table : {std::optional<QString>(), std::optional<QString>(QString())}) {
    SCOPED_TRACE(table ? "empty table" : "no table");
    auto v = visit(table);
    ASSERT_TRUE(v->root->page());
    EXPECT_FALSE(v->sawLoading) << "no table, no lookup";
    EXPECT_EQ(v->page().title(), "Scan & Order - Noodle Bar");
    EXPECT_FALSE(v->m().tableId);
    v->add("udon", "Udon");
    EXPECT_EQ(v->lastSnack(), "Added Udon");
    // The id is taken before placing, since the draft is forgotten afterwards and the row could
    // not be looked up.
    const std::string id = v->m().draftOrderId.value_or("");
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(placeVerifyingByEmail(*v, scanPageFresh("counter")));
    v->settle();
    EXPECT_EQ(v->lastSnack(), "Order placed successfully");
    EXPECT_FALSE(v->m().draftOrderId) << "a counter order is forgotten once placed";
    EXPECT_EQ(scanPageRow("online_order_tb", "uuid", id).size(), 1u);
    ASSERT_FALSE(v->session().orderHistory().empty());
    EXPECT_EQ(v->session().orderHistory().back().value("uuid", ""), id);
    v->page().backButton()->click();
    EXPECT_EQ(went.back(), "/s/" + storeId);
  }
}

TEST_F(ScanAndOrderPageBackend, ATableOrderFromTwoHoursAgoLoadsAndNewLinesJoinIt) {
  auto ann = visit(QStringLiteral("T7"), 1000, std::move(signIn("scanpage-ann").client));
  ASSERT_TRUE(ann->root->page());
  EXPECT_TRUE(ann->m().verified) << "a signed-in guest counts as verified";
  ann->add("udon", "Udon");
  ASSERT_TRUE(placeNow(*ann));
  const std::string id = ann->m().draftOrderId.value_or("");
  ASSERT_FALSE(id.empty()) << "a table order stays current";
  // Ageing the order by two hours shows that the lookup for the next guest still finds it at that
  // age.
  harness().query("UPDATE app_public.online_order_tb SET submitted_at = now() - interval '2 hours' WHERE uuid = $1",
                  {QString::fromStdString(id)});
  // The station that took the order in named its table.
  harness().query("UPDATE app_public.online_order_tb SET data = jsonb_set(data, '{data,table_name}', '\"Window 7\"') "
                  "WHERE uuid = $1",
                  {QString::fromStdString(id)});
  // The same order is stored in two tables, keyed by uuid in one and by id in the other, so the
  // name is written to both.
  harness().query("UPDATE app_public.order_tb SET data = jsonb_set(data, '{data,table_name}', '\"Window 7\"') "
                  "WHERE id = $1",
                  {QString::fromStdString(id)});

  auto ben = visit(QStringLiteral("T7"), 1000, std::move(signIn("scanpage-ben").client));
  ASSERT_TRUE(ben->root->page());
  EXPECT_TRUE(ben->sawLoading);
  EXPECT_EQ(ben->loadingText, "Loading order for table T7...");
  EXPECT_EQ(ben->m().draftOrderId, id) << "the table's open order is found";
  ben->settle();
  // No table names are published in this test, so "Window 7" can only have come from the loaded
  // order.
  EXPECT_TRUE(ben->page().title().contains("Window 7")) << "the table's name, not its id: "
                                                          << ben->page().title().toStdString();
  ASSERT_EQ(ben->lineIds().size(), 1u);
  ben->add("ramen", "Ramen");
  ASSERT_EQ(ben->lineIds().size(), 2u);
  EXPECT_EQ(ben->m().draftOrderId, id);
  ASSERT_TRUE(placeNow(*ben));
  const Json row = scanPageRow("order_tb", "id", id);
  ASSERT_EQ(row.size(), 1u);
  // The first "data" is the table's column, the second is the key inside the order document.
  EXPECT_EQ(row[0]["r"]["data"]["data"]["details"].size(), 2u) << "the new line joined the table's order";
}

TEST_F(ScanAndOrderPageBackend, OnlyTheBooleanFalseClosesOrderingAndQuantitiesStillChange) {
  struct Case {
    const char* name;
    Json value;
    bool closed;
  } cases[] = {{"text false", "false", false}, {"boolean false", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ordering is opened again first, as the settings left by the previous round would otherwise
    // still apply.
    scanPagePublish(storeId, Json{{"store_name", "Noodle Bar"}});
    auto v = visit(QStringLiteral("T3"));
    v->add("udon", "Udon");
    ASSERT_EQ(v->lineIds().size(), 1u);
    // The store changes its setting after the udon is in the cart, so the test covers a cart that
    // was begun while ordering was open.
    scanPagePublish(storeId, Json{{"store_name", "Noodle Bar"}, {"scan_order_open", c.value}});
    QCoro::waitFor(v->store().refreshSettings());
    v->settle();
    EXPECT_EQ(v->page().banner()->isVisibleTo(v->root.get()), c.closed);
    v->add("ramen", "Ramen");
    EXPECT_EQ(v->lineIds().size(), c.closed ? 1u : 2u);
    EXPECT_EQ(v->lastSnack(), c.closed ? "Ordering is currently not available" : "Added Ramen");
    const std::string first = v->lineIds()[0];
    QCoro::waitFor(v->m().changeDetailQty(first, 1));
    // The udon was added with a count of 1, and the change of +1 makes it 2.
    EXPECT_EQ(safeFloat((*v->m().draftSnapshot())["data"]["details"][0]["count"]), 2)
        << "quantities change while closed";
    if (c.closed) {
      // This guest is not verified, so a quick refusal also shows that the closed check comes
      // before the code sheet.
      EXPECT_FALSE(placeNow(*v));
      EXPECT_EQ(v->lastSnack(), "Ordering is currently not available");
    }
  }
}

TEST_F(ScanAndOrderPageBackend, ARequiredPhoneIsAskedAfterAnEmailCodeNotAfterAnSmsCode) {
  scanPagePublish(storeId, Json{{"store_name", "Noodle Bar"}, {"require_phone", true}});
  {
    SCOPED_TRACE("e-mail");
    auto v = visit(QStringLiteral("T4"));
    v->add("udon", "Udon");
    // False here means that placing is held at the phone prompt, not that it has ended.
    EXPECT_FALSE(placeVerifyingByEmail(*v, scanPageFresh("phoneless")));
    ASSERT_TRUE(waitUntil([&] { return v->page().phonePrompt() != nullptr; }, 5000)) << "the phone prompt shows";
    QDialog* prompt = v->page().phonePrompt();
    auto* field = prompt->findChild<QLineEdit*>("phoneField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->maxLength(), 15);
    field->setText("");
    prompt->findChild<QPushButton*>("continue")->click();
    ASSERT_TRUE(waitUntil([&] { return !v->page().placing(); }, 5000))
        << v->page().shownSnacks().join(" / ").toStdString();
    EXPECT_EQ(v->lastSnack(), "Phone number is required to place order");
    EXPECT_TRUE(v->m().customerPhone.isEmpty());

    // The guest was verified in the first attempt, so the second goes straight to the phone
    // prompt.
    v->startPlace();
    ASSERT_TRUE(waitUntil([&] { return v->page().phonePrompt() != nullptr; }, 5000)) << "asked again, no new code";
    v->page().phonePrompt()->findChild<QLineEdit*>("phoneField")->setText("5550177");
    v->page().phonePrompt()->findChild<QPushButton*>("continue")->click();
    ASSERT_TRUE(waitUntil([&] { return v->placeDone; }, 15000));
    EXPECT_TRUE(v->placed);
    const std::string id = v->m().draftOrderId.value_or("");
    const Json row = scanPageRow("order_tb", "id", id);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0]["r"]["data"]["data"]["customer"]["phone"], "5550177");
  }
  {
    SCOPED_TRACE("SMS");
    auto v = visit(QStringLiteral("T4b"));
    v->add("udon", "Udon");
    // The upper bound is exclusive, so seven digits always follow the prefix. A random number
    // keeps codes from other runs apart.
    const QString phone = QStringLiteral("+1555%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999));
    v->startPlace();
    ASSERT_TRUE(
        waitUntil([&] { return v->page().openSheet() && v->page().openSheet()->findChild<OnlineOrderOtpGate*>(); }));
    auto* gate = v->page().openSheet()->findChild<OnlineOrderOtpGate*>();
    gate->phoneButton()->click();
    // The SMS path needs the consent box ticked before sending; the e-mail path above has no such
    // step.
    gate->consent()->findChild<QCheckBox*>()->click();
    gate->contactField()->setText(phone);
    gate->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return gate->codeSent(); }, 15000));
    gate->codeField()->setText(harness().latestCode(phone));
    gate->verifyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return v->placeDone; }, 15000));
    EXPECT_TRUE(v->placed) << v->lastSnack().toStdString();
    EXPECT_EQ(v->page().phonePrompt(), nullptr) << "the verified number is the phone";
    EXPECT_EQ(v->m().customerPhone, phone);
  }
}

TEST_F(ScanAndOrderPageBackend, BadgesBottomBarAndTheNarrowAppBar) {
  auto v = visit(QStringLiteral("T5"), 700);
  v->add("udon", "Udon");
  const std::string id = v->m().draftOrderId.value_or("");
  // Two more on a line of one makes three: 3 x 9.00 is the $27.00 expected on the bar, while the
  // badge counts lines and stays at 1.
  QCoro::waitFor(v->session().changeDetailQty(id, -1, v->lineIds()[0], 2));
  v->settle();
  EXPECT_TRUE(v->page().bottomBar()->isVisibleTo(v->root.get()));
  EXPECT_EQ(v->page().bottomBarLabel()->text(), "1 Item | $27.00") << "one line of three is one item";
  EXPECT_EQ(v->page().cartBadge()->text(), "1");
  // Below 900 the bar opens the cart in its sheet.
  QTest::mouseClick(v->page().bottomBar(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return v->page().openSheet() && v->page().sheetCartPane(); }, 5000));
  EXPECT_EQ(v->page().openSheet()->fraction(), 0.9);
  v->page().openSheet()->finish();
  // The sheet may be hidden before its pointer is cleared, so either state counts as closed.
  ASSERT_TRUE(waitUntil([&] { return !v->page().openSheet() || !v->page().openSheet()->isVisible(); }, 5000));

  QCoro::waitFor(v->session().editOrder(
      id,
      [](Json& o) {
        // With the udon line this makes 100 lines, one past what the badges show as a number. The
        // bar's text is not capped and says 100.
        for (int i = 0; i < 99; ++i)
          o["data"]["details"].push_back(
              Json{{"id", "x" + std::to_string(i)}, {"name", "Tea"}, {"unit_price", "1.00"}, {"count", 1}});
      },
      -1));
  v->settle();
  EXPECT_EQ(v->page().cartBadge()->text(), "99+");
  EXPECT_EQ(v->page().bottomBarBadge()->text(), "99+");
  EXPECT_TRUE(v->page().bottomBarLabel()->text().startsWith("100 Items | $"));

  v->root->resize(1000, 800);
  v->settle();
  EXPECT_FALSE(v->page().bottomBar()->isVisibleTo(v->root.get())) << "wide: no bottom bar";
  EXPECT_EQ(v->page().cartPane(), nullptr) << "the pane waits for the cart button";
  v->page().cartButton()->click();
  v->settle();
  ASSERT_NE(v->page().cartPane(), nullptr);
  EXPECT_EQ(v->page().cartButton()->toolTip(), "Hide cart");
  // The cart pane is still open when the window shrinks; its width must not become a minimum that
  // stops the window reaching 560.
  v->root->resize(560, 800);
  v->settle();
  EXPECT_EQ(v->root->width(), 560) << "the open pane does not hold the window wide";

  struct Bar {
    int width;
    const char* title;
    bool overflow;
  } bars[] = {{1000, "Table: T5 - Noodle Bar", false}, {560, "Table T5", true}};
  for (const Bar& b : bars) {
    v->root->resize(b.width, 800);
    v->settle();
    EXPECT_EQ(v->page().title(), b.title);
    EXPECT_EQ(v->page().overflowButton()->isVisibleTo(v->root.get()), b.overflow);
    EXPECT_EQ(v->page().languageButton()->isVisibleTo(v->root.get()), !b.overflow);
    EXPECT_EQ(v->page().themeButton()->isVisibleTo(v->root.get()), !b.overflow);
  }

  // The theme button moves the store's theme on, and the page is drawn in it.
  v->root->resize(1000, 800);
  v->settle();
  EXPECT_EQ(v->root->themeName(), "modern");
  // Starting from modern, three presses go through the whole cycle and end where it began.
  for (const char* next : {"cafe", "dark", "modern"}) {
    v->page().themeButton()->click();
    EXPECT_TRUE(waitUntil([&] { return v->root->themeName() == QLatin1String(next); }, 5000)) << next;
    EXPECT_EQ(v->store().theme(), next);
  }
  v->root->resize(560, 800);
  v->settle();
  EXPECT_EQ(v->root->width(), 560);
  EXPECT_EQ(v->page().title(), "Table T5");
}

TEST_F(ScanAndOrderPageBackend, TwoQuickPressesSubmitOnceAndCardPaySetsAPendingRecord) {
  struct Case {
    const char* name;
    // The last two cases differ in card payment alone: paying first holds the round back when
    // cards are on by default, but with cards off the order is sent unpaid.
    Json settings;
    bool pending;
    bool placed;  // payment first: an unpaid round is not sent
  } cases[] = {
      {"card on, pay later", Json{{"store_name", "Noodle Bar"}, {"credit_pay", true}}, true, true},
      {"card off", Json{{"store_name", "Noodle Bar"}, {"credit_pay", false}}, false, true},
      {"pay before ordering", Json{{"store_name", "Noodle Bar"}, {"pay_before_order", true}}, false, false},
      {"pay before ordering, card off", Json{{"store_name", "Noodle Bar"}, {"pay_before_order", true}, {"credit_pay", false}},
       false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scanPagePublish(storeId, c.settings);
    // Each case has its own table, so the order placed in one is not found by the lookup in the
    // next.
    auto v = visit(QStringLiteral("Q%1").arg(++n), 1000, std::move(signIn("scanpage-quick").client));
    v->add("udon", "Udon");
    const std::string id = v->m().draftOrderId.value_or("");
    int finished = 0;
    QCoro::connect(v->page().placeOrder(), v->root.get(), [&](bool) { ++finished; });
    // The second call is made before the first has reached the backend. Both tasks must end,
    // whichever of them does the work, and the callbacks write to a local, so the wait below has
    // to see both.
    QCoro::connect(v->page().placeOrder(), v->root.get(), [&](bool) { ++finished; });
    ASSERT_TRUE(waitUntil([&] { return finished == 2 && !v->page().placing(); }, 15000));
    const Json row = scanPageRow("order_tb", "id", id);
    if (!c.placed) {
      EXPECT_TRUE(row.empty()) << "nothing sent unpaid: " << row.dump();
      EXPECT_EQ(v->lastSnack(), "Failed to place order: please pay to place your order");
      // An empty error tells the page's own refusal from one by the backend, which would give the
      // guest a similar message.
      EXPECT_EQ(v->session().lastSubmitError(), "") << "the page sent no round for the backend to refuse";
      continue;
    }
    ASSERT_EQ(row.size(), 1u);
    // A second submission would have raised the stored version above 1.
    EXPECT_EQ(row[0]["r"]["version"], 1) << "submitted once";
    const Json& pay = row[0]["r"]["data"]["data"]["pay"];
    bool hasPending = false;
    for (const Json& p : pay) hasPending = hasPending || p.value("kind", "") == "codepay_hosted";
    EXPECT_EQ(hasPending, c.pending) << pay.dump();
  }
}

TEST_F(ScanAndOrderPageBackend, ATableOrderClosedByTheStationStartsANewOrder) {
  auto v = visit(QStringLiteral("T9"), 1000, std::move(signIn("scanpage-closed").client));
  v->add("udon", "Udon");
  ASSERT_TRUE(placeNow(*v));
  const std::string id = v->m().draftOrderId.value_or("");
  ASSERT_FALSE(id.empty());
  // The order is voided directly in the database, so the page still holds it as current and finds
  // out when it next places.
  harness().query("UPDATE app_public.order_tb SET status = 'VOID' WHERE id = $1", {QString::fromStdString(id)});
  v->add("ramen", "Ramen");
  EXPECT_FALSE(placeNow(*v));
  EXPECT_EQ(v->lastSnack(), "This order has been closed. Starting a new order.");
  EXPECT_FALSE(v->m().draftOrderId);
  EXPECT_EQ(scanPageRow("order_tb", "id", id)[0]["r"]["data"]["data"]["details"].size(), 1u) << "nothing was sent";
  v->add("ramen", "Ramen");
  ASSERT_TRUE(v->m().draftOrderId);
  EXPECT_NE(*v->m().draftOrderId, id) << "the next add starts a new draft";
  // The ramen added to the closed order is not carried over: the new draft holds just the line
  // added after the refusal.
  EXPECT_EQ(v->lineIds().size(), 1u);
}

TEST_F(ScanAndOrderPageBackend, APriceChangedSinceTheCartWasBuiltIsRefusedAndTheMenuReloads) {
  auto v = visit(QStringLiteral("T6"), 1000, std::move(signIn("scanpage-price").client));
  v->add("udon", "Udon");
  const std::string id = v->m().draftOrderId.value_or("");
  ASSERT_FALSE(id.empty());
  // The store publishes a new price while the guest's cart still shows the old one.
  Json menu = scanPageMenu();
  menu["data"]["menu"]["udon"]["prices"]["unit_price"]["price"] = "9.50";
  // The menu is updated directly because scanPagePublish leaves the menu of an existing row as it
  // is.
  harness().query("UPDATE app_public.online_settings SET menu = $2::jsonb WHERE store_id = $1",
                  {storeId, QString::fromStdString(menu.dump())});
  EXPECT_FALSE(placeNow(*v));
  EXPECT_EQ(v->lastSnack(), "Failed to place order: a price changed: please review your cart");
  EXPECT_TRUE(scanPageRow("order_tb", "id", id).empty()) << "nothing was stored";
  ASSERT_TRUE(waitUntil(
      [&] {
        // The menu is fetched again on every poll and checked for null, as the reload may still be
        // under way after placing has returned.
        const MenuSession* shown = v->store().menu();
        return shown && shown->node("menu", "udon").dump().find("9.50") != std::string::npos;
      },
      10000))
      << "the page reloads the menu";
}

}  // namespace
}  // namespace kestrio
