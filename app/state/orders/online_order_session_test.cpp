/*
 * Drives the guest order session over a real box in a temporary directory, with fakes standing in
 * for the store settings and the order service. A test sets the fakes' fields, awaits the
 * session's calls, then checks the held order, the box and the parameters kept in `sent`. The box
 * lives as long as the fixture while open() builds a new context and session over it, so a second
 * open() plays a restart: what was saved comes back, what was held in memory is gone. References
 * taken from the earlier session are then dead.
 */
#include "app/state/orders/online_order_session.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio {
namespace {

// Answers from fields the test sets and keeps what it was sent.
class OnlineOrderSessionFakeBackend final : public GuestOrderBackend {
 public:
  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString storeId, QString tableId, QString cutoff, QString tableToken) override {
    using R = Result<GuestCallOutcome, Json>;
    lookups << tableId;
    lastCutoff = cutoff;
    (void)storeId;
    if (offline) co_return R::failure(GuestCallOutcome::failed, "network unreachable");
    co_return R::success(GuestCallOutcome::ok, tableOrder);
  }
  QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json params) override {
    using R = Result<GuestCallOutcome, Json>;
    // Kept before the outcome is decided, so a refused round can be compared with its retry. The
    // held order may then be edited through duringCall while the session waits for this reply.
    sent.push_back(params);
    if (duringCall) co_await duringCall();
    if (failSubmit) co_return R::failure(GuestCallOutcome::failed, "refused");
    co_return R::success(GuestCallOutcome::ok, {});
  }
  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString, QString, QString) override {
    using R = Result<GuestCallOutcome, std::optional<std::string>>;
    if (offline) co_return R::failure(GuestCallOutcome::failed, "network unreachable");
    co_return R::success(GuestCallOutcome::ok, status);
  }

  bool offline = false;
  bool failSubmit = false;
  Json tableOrder;
  std::optional<std::string> status;
  std::function<QCoro::Task<>()> duringCall;
  QStringList lookups;
  QString lastCutoff;
  std::vector<Json> sent;
};

// The chain of subs runs POS, g1, c1, ramen. At 12.50 a bowl, two come to 25.00, the figure the
// pricing test expects.
Json onlineOrderSessionMenu() {
  Json menu = Json::object();
  menu["POS"] = Json{{"subs", {"g1"}}};
  menu["g1"] = Json{{"subs", {"c1"}}};
  menu["c1"] = Json{{"name", "Noodles"}, {"subs", {"ramen"}}};
  menu["ramen"] = Json{{"name", "Ramen"}, {"prices", {{"unit_price", {{"price", "12.50"}}}}}};
  return Json{{"menu", menu}};
}

class OnlineOrderSessionTest : public ::testing::Test {
 protected:
  OnlineOrderSessionTest() {
    box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
    settings = Json{{"store_name", "Noodle Bar"}};
    withTemplate = true;
  }
  // A fresh context and session over the same box, as a restart would make them.
  OnlineOrderSession& open() {
    // Settings and template are copied in at this point, so a test has to change them before it
    // calls open().
    storeBackend.onlineSettings = Json{{"settings", settings}, {"menu", onlineOrderSessionMenu()}};
    if (withTemplate) storeBackend.onlineSettings["order_template"] = Json{{"data", {{"order", Json::object()}}}};
    // The old session goes first because it refers to the context that the next line replaces.
    session.reset();
    context = std::make_unique<PublicStoreContext>(box, "s1", storeBackend);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, backend, "s1");
    EXPECT_TRUE(awaitTask(session->load()).ok());
    return *session;
  }
  std::string currentId() const { return session->currentOrderId().value_or(""); }
  std::string addRamen() {
    return awaitTask(session->insertDetailFromMenu("c1", "ramen", currentId(), "dinein"));
  }

  // Members are destroyed from the last to the first: the session goes before the context and
  // backend it refers to, and the box before its directory.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  Json settings;
  bool withTemplate;
  testing::FakeStoreBackend storeBackend;
  OnlineOrderSessionFakeBackend backend;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
};

TEST_F(OnlineOrderSessionTest, LoadRestoresTheBoxTakesOverTheOlderOrderAndSkipsDamagedEntries) {
  // Entries are JSON kept as text. Of these three one decodes to an order, one does not parse and
  // one has no uuid; with the order taken over from current_order that leaves two held.
  ASSERT_TRUE(box->putSync("dirty", Json::array({Json{{"uuid", "o2"}}.dump(), "{not json", Json{{"no", "uuid"}}.dump()}))
                  .ok());
  ASSERT_TRUE(box->putSync("order_history", Json::array({Json{{"uuid", "h1"}}.dump(), "{broken"})).ok());
  ASSERT_TRUE(box->putSync("current_order", Json{{"data", Json::object()}}.dump()).ok());
  int notified = 0;
  OnlineOrderSession& s = open();
  // open() has already loaded once, so the count covers the second load alone: one signal for the
  // whole load, not one per order.
  QObject::connect(&s, &BaseOrderSession::ordersChanged, [&] { ++notified; });
  ASSERT_TRUE(awaitTask(s.load()).ok()) << "a damaged entry does not lock the guest out";
  EXPECT_EQ(notified, 1);
  ASSERT_TRUE(s.currentOrderId());
  const std::string taken = *s.currentOrderId();
  EXPECT_EQ(taken.size(), 36u) << "an older order without uuid or id gets a new one";
  EXPECT_NE(s.getById("o2"), nullptr);
  ASSERT_NE(s.getById(taken), nullptr);
  EXPECT_EQ((*s.getById(taken))["uuid"], taken);
  EXPECT_EQ(s.all().size(), 2u) << "the entries that do not decode are skipped";
  // The whole order under the older key is replaced by its id alone; with that key gone, a later
  // load has nothing to take over twice.
  EXPECT_FALSE(box->contains("current_order"));
  EXPECT_EQ(box->get("current_order_id"), Json(taken));
  ASSERT_EQ(s.orderHistory().size(), 1u);
  EXPECT_EQ(s.orderHistory()[0]["uuid"], "h1");
}

TEST_F(OnlineOrderSessionTest, TableOrdersAreFoundOnceAndDraftsStartPerTable) {
  OnlineOrderSession& s = open();
  const Json* plain = awaitTask(s.initializeOrderForTable(std::string()));
  ASSERT_NE(plain, nullptr) << "an empty table id is getCurrentOrder";
  EXPECT_TRUE((*plain)["table_id"].is_null());
  EXPECT_FALSE((*plain)["data"]["order"].contains("table"));
  EXPECT_TRUE(backend.lookups.isEmpty());

  const Json* t4 = awaitTask(s.initializeOrderForTable(std::string("T4")));
  ASSERT_NE(t4, nullptr);
  const std::string draftT4 = currentId();
  EXPECT_EQ((*t4)["table_id"], "T4");
  awaitTask(s.initializeOrderForTable(std::string("T4")));
  EXPECT_EQ(backend.lookups, QStringList{"T4"}) << "the same table asks the backend once";
  EXPECT_EQ(currentId(), draftT4);

  const Json* t5 = s.getCurrentOrder(std::string("T5"));
  ASSERT_NE(t5, nullptr);
  EXPECT_NE(currentId(), draftT4) << "another table starts its own draft";
  EXPECT_EQ((*t5)["data"]["order"]["table"], "T5");

  open();
  backend.tableOrder = Json{{"data", {{"status", "submitted"}}}};  // no uuid: ignored
  // By now T5's draft was the current one. Coming back to T4 looks the table up anew, discards the
  // row and begins a new draft instead of resuming the one held for T4.
  awaitTask(session->initializeOrderForTable(std::string("T4")));
  EXPECT_EQ(backend.lookups, (QStringList{"T4", "T4"})) << "after a restart the backend is asked again";
  EXPECT_NE(session->getById(draftT4), nullptr) << "the earlier draft stays held";
  EXPECT_NE(currentId(), draftT4) << "a new draft starts";

  backend.tableOrder = Json{{"uuid", "remote-1"}, {"data", {{"status", "submitted"}, {"table_id", "T6"}}}};
  const Json* found = awaitTask(session->initializeOrderForTable(std::string("T6")));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(currentId(), "remote-1");
  // The row carries its status inside data, the held order at its top: what is kept is the row's
  // data under the row's uuid.
  EXPECT_EQ((*found)["status"], "submitted");
  // The last six characters are the offset, such as +05:30; the time before them moves on between
  // the lookup and this check.
  EXPECT_TRUE(backend.lastCutoff.endsWith(OnlineOrderSession::tableCutoff(QDateTime::currentDateTime()).right(6)))
      << backend.lastCutoff.toStdString();
}

// Three hours before 10:30 is 07:30 in each case, and the offset given comes back in the text:
// -18000 seconds as -05:00, 19800 as +05:30, zero as +00:00 and not as Z.
TEST_F(OnlineOrderSessionTest, TheCutoffCarriesTheStationsOffset) {
  struct Case {
    int offset;
    const char* text;
  };
  for (const Case& c : {Case{-5 * 3600, "2026-12-17T07:30:00.000-05:00"}, Case{0, "2026-12-17T07:30:00.000+00:00"},
                        Case{5 * 3600 + 1800, "2026-12-17T07:30:00.000+05:30"}}) {
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 30), Qt::OffsetFromUTC, c.offset);
    EXPECT_EQ(OnlineOrderSession::tableCutoff(now), QString::fromLatin1(c.text));
  }
}

TEST_F(OnlineOrderSessionTest, WebDraftsTakeTheFeesAndTheOpenCheckAsksTheBackend) {
  // One of the three fees qualifies: the first is worth 0 and the last is inactive. It becomes
  // online_fee_0 although it stands second, so the number counts the fees taken, not their place
  // in the settings, and the absent name falls back to Fee.
  settings["online_fees"] = Json::array({Json{{"active", true}, {"value", 0}}, Json{{"active", true}, {"value", "1.50"}},
                                         Json{{"active", false}, {"value", "3"}}});
  OnlineOrderSession& s = open();
  EXPECT_FALSE(awaitTask(s.isCurrentOrderOpen())) << "no current order";
  const Json* web = s.getCurrentOnlineOrder();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ((*web)["data"]["order"]["fee"]["data"],
            (Json{{"online_fee_0", {{"name", "Fee"}, {"value", "1.50"}, {"kind", "$"}}}}));

  struct Case {
    std::optional<std::string> status;
    bool offline;
    bool open;
  };
  // The last case has the lookup fail: the order then counts as open, where a lookup that finds no
  // row counts as closed. The fake's submitted status does not decide it, since offline returns
  // before reading it.
  for (const Case& c : {Case{"submitted", false, true}, Case{"pending_payment", false, false},
                        Case{std::nullopt, false, false}, Case{"submitted", true, true}}) {
    backend.status = c.status;
    backend.offline = c.offline;
    EXPECT_EQ(awaitTask(s.isCurrentOrderOpen()), c.open) << c.status.value_or("(no row)") << " offline " << c.offline;
  }
}

TEST_F(OnlineOrderSessionTest, EditsWithoutATemplateOrAnOrder) {
  // Without a template no draft can be built, so the insert answers with an empty line id; the tip
  // and customer edits then meet no current order and must not create one.
  withTemplate = false;
  OnlineOrderSession& s = open();
  EXPECT_EQ(awaitTask(s.insertDetailIntoCurrentOrderFromMenu("c1", "ramen", 1, "dinein")), "");
  EXPECT_TRUE(s.all().empty()) << "nothing is created";
  QCoro::waitFor(s.setOnlineOrderTip("2.00"));
  s.setCustomerInfo("Ann");
  EXPECT_TRUE(s.all().empty());
}

TEST_F(OnlineOrderSessionTest, EditsRepriceAndSaveExceptTheCustomerBlock) {
  OnlineOrderSession& s = open();
  const std::string line = awaitTask(s.insertDetailIntoCurrentOrderFromMenu("c1", "ramen", 2, "dinein"));
  ASSERT_FALSE(line.empty());
  EXPECT_EQ((*s.currentOrder())["data"]["order"]["sub_total"], "25.00") << "the edit priced the draft";

  QCoro::waitFor(s.setServiceTime(std::nullopt, true));
  // The time is local wall-clock text without an offset; five seconds allow for the time the test
  // takes.
  const QDateTime written =
      QDateTime::fromString(QString::fromStdString((*s.currentOrder())["service_time"].get<std::string>()),
                            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  EXPECT_LE(std::abs(written.secsTo(QDateTime::currentDateTime())), 5);
  EXPECT_EQ((*s.currentOrder())["service_kind"], "ASAP");

  QCoro::waitFor(s.setOnlineOrderTip("3.00"));
  // 25.00 for two ramen plus the 3.00 tip, with no fee or tax in these settings.
  EXPECT_EQ((*s.currentOrder())["data"]["order"]["grand_total"], "28.00");
  s.setCustomerInfo("Ann", "no onions");
  s.setCustomerInfo("Ann B");
  const Json& customer = (*s.currentOrder())["data"]["customer"];
  EXPECT_EQ(customer["name"], "Ann B");
  EXPECT_EQ(customer["cust_msg"], "no onions") << "a name only keeps the note";

  // The new session knows just what the box holds, so finding the name below shows that the
  // customer edit was saved as well, although it is made without a reprice.
  const std::string id = currentId();
  open();
  EXPECT_EQ(currentId(), id) << "the current order survives a restart";
  EXPECT_EQ((*session->currentOrder())["data"]["customer"]["name"], "Ann B");
}

TEST_F(OnlineOrderSessionTest, TableSubmissionsFlagNewLinesOnce) {
  OnlineOrderSession& s = open();
  EXPECT_FALSE(awaitTask(s.submitOrder(false))) << "no order";
  awaitTask(s.initializeOrderForTable(std::string("T4")));
  addRamen();
  ASSERT_TRUE(awaitTask(s.submitOrder(false)));
  const std::string firstTime = (*s.currentOrder())["data"]["details"][0]["submitted_at"];
  EXPECT_FALSE(awaitTask(s.submitOrder(false))) << "every line submitted";
  EXPECT_EQ(backend.sent.size(), 1u) << "nothing new: no call";

  // Pushed in directly with an id and a count, the line has no submitted mark, which is what makes
  // the order worth sending again.
  QCoro::waitFor(s.editOrder(currentId(), [](Json& o) { o["data"]["details"].push_back(Json{{"id", "l-2"}, {"count", 1}}); }));
  ASSERT_TRUE(awaitTask(s.submitOrder(false)));
  ASSERT_EQ(backend.sent.size(), 2u);
  // A round carries the whole order, not just its new line; the one submitted earlier goes along
  // with its first time.
  const Json& lines = backend.sent[1]["p_data"]["data"]["details"];
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["submitted_at"], firstTime) << "the first line keeps its time";
  EXPECT_EQ(lines[1]["submitted"], true);
  EXPECT_EQ(backend.sent[1]["p_table_id"], "T4");
  EXPECT_EQ(backend.sent[1]["p_status"], "submitted");
  EXPECT_EQ(backend.sent[1]["p_uuid"], currentId()) << "a table order stays current";
  EXPECT_EQ(s.submittedItemCount(), 2);
}

TEST_F(OnlineOrderSessionTest, ATablelessOrderGoesToTheHistory) {
  OnlineOrderSession& s = open();
  s.getCurrentOrder();
  const std::string id = currentId();
  addRamen();
  ASSERT_TRUE(awaitTask(s.submitOrder(true)));
  ASSERT_EQ(s.orderHistory().size(), 1u);
  EXPECT_EQ(s.orderHistory()[0]["uuid"], id);
  EXPECT_FALSE(s.currentOrderId());
  EXPECT_FALSE(box->contains("current_order_id"));
  const Json& pay = backend.sent[0]["p_data"]["data"]["pay"];
  ASSERT_EQ(pay.size(), 1u);
  EXPECT_EQ(pay[0]["kind"], "codepay_hosted");
  EXPECT_EQ(pay[0]["amount"], "12.50");
  EXPECT_EQ(pay[0]["status"], "PENDING");
  EXPECT_EQ(backend.sent[0]["p_status"], "submitted") << "a table-page card payment leaves the status submitted";
}

// The counter's rounds carry the counter link's token, kept over a restart; a table's
// rounds their table's, and a web order neither.
TEST_F(OnlineOrderSessionTest, ACounterOrderCarriesTheCounterLinksToken) {
  // Set in a session that the next line throws away, so the first round below can get the token
  // from the box alone.
  open().setCounterToken("counter-token");
  OnlineOrderSession& s = open();
  s.setTableToken("T4", "t4-token");
  s.getCurrentOrder();
  addRamen();
  ASSERT_TRUE(awaitTask(s.submitOrder(false)));
  s.getCurrentOnlineOrder();
  addRamen();
  ASSERT_TRUE(awaitTask(s.submitOnlineOrder(false)));
  awaitTask(s.initializeOrderForTable(std::string("T4")));
  addRamen();
  ASSERT_TRUE(awaitTask(s.submitOrder(false)));
  ASSERT_EQ(backend.sent.size(), 3u);
  EXPECT_EQ(backend.sent[0]["p_table_token"], "counter-token") << "at the counter";
  EXPECT_EQ(backend.sent[1]["p_table_token"], "") << "on the web";
  EXPECT_EQ(backend.sent[2]["p_table_token"], "t4-token") << "at a table";
}

// The order stored, its reply lost: the round sent again (after a restart too) carries the
// secret this device made for it before the first send, and a later round the same.
TEST_F(OnlineOrderSessionTest, ARoundSentAgainAfterALostReplyCarriesTheSameSecret) {
  OnlineOrderSession& s = open();
  s.getCurrentOnlineOrder();
  addRamen();
  // The fake records the round and then fails it, which to the session looks like a lost reply.
  backend.failSubmit = true;
  EXPECT_FALSE(awaitTask(s.submitOnlineOrder(false)));
  backend.failSubmit = false;
  OnlineOrderSession& again = open();
  ASSERT_TRUE(awaitTask(again.submitOnlineOrder(false)));
  ASSERT_EQ(backend.sent.size(), 2u);
  // Checked for being there and well formed first: two rounds that both lacked the secret would
  // compare equal. 64 hex digits stand for 32 bytes.
  const Json secret = backend.sent[0].value("p_order_secret", Json());
  ASSERT_TRUE(secret.is_string());
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromStdString(secret.get<std::string>())).hasMatch());
  EXPECT_EQ(backend.sent[1]["p_order_secret"], secret);
  EXPECT_EQ(backend.sent[1]["p_uuid"], backend.sent[0]["p_uuid"]);
  EXPECT_EQ(again.orderSecret(backend.sent[0]["p_uuid"].get<std::string>()), secret.get<std::string>());
}

TEST_F(OnlineOrderSessionTest, AWebOrderWaitsForItsCardPayment) {
  settings = Json::object();  // no store name
  OnlineOrderSession& s = open();
  s.getCurrentOnlineOrder();
  addRamen();
  ASSERT_TRUE(awaitTask(s.submitOnlineOrder(true)));
  // A copy, because the next submission appends to `sent` and may move its elements.
  const Json sent = backend.sent[0];
  EXPECT_EQ(sent["p_status"], "pending_payment");
  EXPECT_TRUE(sent["p_table_id"].is_null());
  EXPECT_EQ(sent["p_data"]["data"]["pay"][0]["total"], "12.50");
  EXPECT_FALSE(sent["p_data"]["data"].contains("store")) << "no store name, no store block";
  EXPECT_NE(s.currentOrder(), nullptr) << "a web order stays current until paid";

  ASSERT_TRUE(awaitTask(s.persistOrderUpdate()));
  EXPECT_EQ(backend.sent[1]["p_data"]["data"]["pay"], sent["p_data"]["data"]["pay"]) << "sent again unchanged";
}

TEST_F(OnlineOrderSessionTest, AFailedSubmissionIsTakenBackAndEditsMeanwhileStay) {
  settings["store_name"] = "Noodle Bar";
  OnlineOrderSession& s = open();
  s.getCurrentOnlineOrder();
  addRamen();
  const Json before = *s.currentOrder();
  backend.failSubmit = true;
  // Runs while the submission waits for its reply, so the tip lands in the order after it was sent
  // and before the refusal is handled. The coroutine reads `this` from the closure kept in the
  // backend, so the closure has to stay until the submission ends.
  backend.duringCall = [this]() -> QCoro::Task<> { co_await session->setOnlineOrderTip("2.00"); };
  EXPECT_FALSE(awaitTask(s.submitOnlineOrder(true)));
  ASSERT_EQ(backend.sent.size(), 1u);
  EXPECT_EQ(backend.sent[0]["p_data"]["data"]["store"]["name"], "Noodle Bar");

  // Taking back means removing what the submission wrote: line marks, payment record, status, time
  // and store block. Putting the copy from before back whole would lose the tip entered meanwhile.
  const Json& after = *s.currentOrder();
  EXPECT_FALSE(after["data"]["details"][0].contains("submitted"));
  EXPECT_FALSE(after["data"]["details"][0].contains("submitted_at"));
  EXPECT_TRUE(after["data"]["pay"].empty()) << "the pending record is removed";
  EXPECT_EQ(after["status"], before["status"]);
  EXPECT_FALSE(after.contains("submitted_at"));
  EXPECT_FALSE(after["data"].contains("store"));
  EXPECT_EQ(after["data"]["order"]["grat"]["data"]["tip"]["value"], "2.00") << "the edit during the call stays";

  backend.failSubmit = false;
  backend.duringCall = nullptr;
  ASSERT_TRUE(awaitTask(s.submitOnlineOrder(true)));
  const Json& retry = backend.sent[1]["p_data"];
  EXPECT_EQ(retry["data"]["details"][0]["submitted"], true) << "the retry sends the same line";
  EXPECT_EQ(retry["data"]["pay"].size(), 1u) << "flagged once";
  // 12.50 for the ramen plus the 2.00 tip: the amount is worked out anew for the retry.
  EXPECT_EQ(retry["data"]["pay"][0]["amount"], "14.50") << "the card amount includes the tip";
}

}  // namespace
}  // namespace kestrio
