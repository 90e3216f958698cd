// Gift cards and coupon redemptions over the real gateway, its procedures and its
// row-level security.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;

// Reads one column of the first row as text. A value that is no string is dumped, so the number 5
// gives "5" and a null gives "null". No rows fails the expectation and still returns an empty
// string, so the caller goes on; a missing column returns an empty string without failing.
std::string field(const Json& rows, const char* key) {
  EXPECT_TRUE(rows.is_array() && !rows.empty()) << rows.dump();
  if (!rows.is_array() || rows.empty() || !rows.at(0).contains(key)) return {};
  const Json& v = rows.at(0).at(key);
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// One organisation with two stores and a signed-in member.
struct Org {
  Member member;
  QString orgId;
  QString storeA;
  QString storeB;

  // Signing in and creating store A go through the member, and the organisation's id is then read
  // back from that store's row. Store B is inserted by query into the same organisation, so the
  // member did not create it as they did store A.
  explicit Org(const char* who) : member(signIn(who)) {
    storeA = createStore({&member});
    orgId = QString::fromStdString(
        field(harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeA}), "id"));
    storeB = QString::fromStdString(field(
        harness().query("INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Second') RETURNING id::text",
                        {orgId}),
        "id"));
  }

  // Binds a service to one store while the session stays that of the one member. Two of these, one
  // for each store, stand for two stations. The client belongs to this Org, which therefore has to
  // stay alive while the service is used.
  std::unique_ptr<GiftCardService> cards(const QString& storeId) const {
    return std::make_unique<GiftCardService>(orgId, storeId, *member.client);
  }

  // Seeded as the database owner; `age` minutes old.
  QString seedCard(const QString& storeId, const char* number, bool orgWide, const char* balance, bool active = true,
                   int age = 0) const {
    // `age` moves created_at back, which gives cards seeded one after another a sure order when a
    // list is sorted newest first. The balance travels as text and is cast to numeric by the
    // database, so it never passes through a double.
    return QString::fromStdString(field(
        harness().query("INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, org_wide, balance, active, "
                        "created_at) VALUES ($1::uuid, $2::uuid, $3, $4::boolean, $5::numeric, $6::boolean, "
                        "now() - make_interval(mins => $7::int)) RETURNING id::text",
                        {orgId, storeId, number, orgWide ? "true" : "false", balance, active ? "true" : "false",
                         QString::number(age)}),
        "id"));
  }

  // Makes an org-wide ten percent coupon and one redemption of it for the phone 5550100. The
  // coupon's code is the redemption's with "C-" before it: "R-93" belongs to coupon "C-R-93",
  // which a later test claims by that code.
  void seedRedemption(const char* code) const {
    const Json coupon = harness().query(
        "INSERT INTO app_public.coupon_tb (org_id, store_id, code, name, type, scope, value, org_wide) "
        "VALUES ($1::uuid, $2::uuid, 'C-' || $3::text, 'Ten off', 'PERCENT', 'ORDER', 10, true) RETURNING id::text",
        {orgId, storeA, code});
    const Json redemption = harness().query(
        "INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code, phone) "
        "VALUES ($1::uuid, $2::uuid, $3::uuid, $4, '5550100') RETURNING id::text",
        {orgId, QString::fromStdString(field(coupon, "id")), storeA, code});
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_FALSE(field(redemption, "id").empty()) << redemption.dump();
  }
};

// Asks the database, not the service, so a check does not rest on what the service believes. The
// column comes back as text with two decimals, hence comparisons such as "25.00".
std::string balanceOf(const QString& cardId) {
  return field(harness().query("SELECT balance::text AS b FROM app_public.giftcard_tb WHERE id = $1::uuid", {cardId}),
               "b");
}

// Keeps the order of the rows, so comparing the result checks sorting as well as content. A row
// without an id adds an empty string.
std::vector<std::string> ids(const std::vector<Json>& rows) {
  std::vector<std::string> out;
  for (const Json& row : rows) out.push_back(row.value("id", std::string()));
  return out;
}

// Message texts of the warnings and errors logged while it lives.
struct LogCapture {
  // The sink holds `this`, so a capture has to stay where it was built. Its destructor clears the
  // sink and does not put an earlier one back: once an inner capture ends, an outer one records
  // nothing more.
  std::vector<std::string> lines;
  LogCapture() {
    setLogSink([this](LogLevel level, const QString&, const QString& message, const QString&) {
      if (level == LogLevel::warn || level == LogLevel::error) lines.push_back(message.toStdString());
    });
  }
  ~LogCapture() { setLogSink(nullptr); }
  // Matches the start of a line only, since rfind with position 0 looks nowhere else. Tests can so
  // name the fixed part of a message and leave the reason after it open.
  bool has(const std::string& prefix) const {
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

class GiftCardBackend : public events_test::BackendTest {};

TEST_F(GiftCardBackend, AStoreFindsAndListsItsOwnAndTheOrgWideCardsOnly) {
  const Org org("gc-find");
  // The ages 2, 1 and 0 minutes fix the order for the list check below: onlyA is newest and
  // orgWideOfB oldest.
  const QString orgWideOfB = org.seedCard(org.storeB, "5001", true, "5", true, 2);
  const QString onlyB = org.seedCard(org.storeB, "5002", false, "5", true, 1);
  const QString onlyA = org.seedCard(org.storeA, "5003", false, "5");
  auto a = org.cards(org.storeA);
  auto b = org.cards(org.storeB);

  // The number is trimmed of blanks and tabs before the search. Store A finds this card although B
  // made it, because it is org-wide.
  EXPECT_EQ(awaitTask(a->findByCardNumber("  5001  ")).value("id", std::string()), orgWideOfB.toStdString());
  EXPECT_EQ(awaitTask(a->findByCardNumber("5003\t")).value("id", std::string()), onlyA.toStdString());
  // The member belongs to the organisation of both stores, so it is the store the service is bound
  // to that hides this card.
  EXPECT_TRUE(awaitTask(a->findByCardNumber("5002")).is_null());
  EXPECT_EQ(awaitTask(b->findByCardNumber("5002")).value("id", std::string()), onlyB.toStdString());
  EXPECT_TRUE(awaitTask(b->findByCardNumber("5003")).is_null());

  int notified = 0;
  // Connected before the load, so both signals are counted: one loadCards emits `changed` twice.
  QObject::connect(a.get(), &GiftCardService::changed, [&] { ++notified; });
  QCoro::waitFor(a->loadCards());
  // Newest first.
  EXPECT_EQ(ids(a->cards()), (std::vector<std::string>{onlyA.toStdString(), orgWideOfB.toStdString()}));
  EXPECT_FALSE(a->error().has_value());
  EXPECT_EQ(notified, 2);
}

TEST_F(GiftCardBackend, ANewOrgWideCardIsFoundByEveryStore) {
  const Org org("gc-create");
  auto a = org.cards(org.storeA);
  auto b = org.cards(org.storeB);
  const Json created = awaitTask(
      a->createCard(" 6001 ", true, 0.0, {.code = " GIFT ", .customerName = "  Ann Lee ", .phone = " 555-0100 "}));
  // The later checks index into the object, so the test has to stop here if the card was not made.
  ASSERT_TRUE(created.is_object()) << created.dump();
  EXPECT_EQ(created["card_number"], "6001");
  EXPECT_EQ(created["code"], "GIFT");
  EXPECT_EQ(created["customer_name"], "Ann Lee");
  EXPECT_EQ(created["phone"], "555-0100");
  // Being org-wide does not detach a card from a store: it still carries the one that created it.
  EXPECT_EQ(created["store_id"], org.storeA.toStdString());
  EXPECT_EQ(created["org_wide"], true);
  EXPECT_EQ(created["active"], true);
  // No email was passed, and a detail left out is stored as null, not as an empty text.
  EXPECT_TRUE(created["email"].is_null());
  EXPECT_EQ(created["balance"].get<double>(), 0.0);
  // The list was reloaded with it.
  EXPECT_EQ(ids(a->cards()), (std::vector<std::string>{created["id"].get<std::string>()}));
  EXPECT_EQ(awaitTask(b->findByCardNumber("6001")).value("id", std::string()), created["id"].get<std::string>());

  // The same call without details and without org_wide: the code is null and store B cannot find
  // the card.
  const Json storeOnly = awaitTask(a->createCard("6002", false, 0.0));
  ASSERT_TRUE(storeOnly.is_object());
  EXPECT_TRUE(storeOnly["code"].is_null());
  EXPECT_TRUE(awaitTask(b->findByCardNumber("6002")).is_null());

  // A number is one card in the whole organisation.
  LogCapture log;
  // Store B can see 6001, but may not take the number again even for a card of its own. The
  // failure shows in three ways: a null answer, a logged line and the service's error.
  EXPECT_TRUE(awaitTask(b->createCard("6001", false, 5.0)).is_null());
  EXPECT_TRUE(log.has("Failed to create gift card: "));
  EXPECT_TRUE(b->error().has_value());
}

struct Step {
  GiftCardTxType type;
  double amount;
  double balance;  // after the step
};

// Walks one card through the six transaction types, each step starting from the balance the last
// one left. From 0: +50 gives 50, +10.25 gives 60.25, a redeem of 25 leaves 35.25, BALANCE moves
// nothing, VOID adds 5 back for 40.25, and ADJUST takes a signed amount, so -15.25 leaves 25.
TEST_F(GiftCardBackend, EachTransactionTypeMovesTheBalanceAndReloadsTheList) {
  const Org org("gc-tx");
  const QString card = org.seedCard(org.storeA, "7001", false, "0");
  auto a = org.cards(org.storeA);
  const Step steps[] = {
      {GiftCardTxType::ACTIVATE, 50, 50},  {GiftCardTxType::RELOAD, 10.25, 60.25}, {GiftCardTxType::REDEEM, 25, 35.25},
      {GiftCardTxType::BALANCE, 0, 35.25}, {GiftCardTxType::VOID, 5, 40.25},       {GiftCardTxType::ADJUST, -15.25, 25},
  };
  // Each movement under a reference of its own: a used reference is not moved again.
  const auto referenceOf = [](std::size_t i) { return "ref-" + std::to_string(i + 1); };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(giftCardTxTypeName(step.type));
    const auto result = awaitTask(
        a->transact(" 7001 ", step.type, step.amount, {.note = "step", .orderId = "o-1", .refNumber = referenceOf(i)}));
    // Asserted because the expected balances build on each other; after one failed step the rest
    // would fail too and hide the cause.
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.txId.is_string());
    EXPECT_EQ(result.giftcardId, card.toStdString());
    EXPECT_DOUBLE_EQ(result.newBalance.get<double>(), step.balance);
    // Nothing here calls loadCards, so a card in the list with the new balance shows that transact
    // reloaded it.
    ASSERT_EQ(a->cards().size(), 1u);
    EXPECT_DOUBLE_EQ(a->cards().front()["balance"].get<double>(), step.balance);
  }

  // One history row per transaction, readable by the member.
  const Json history = events_test::rows(org.member.client->from("giftcard_tx_tb")
                                             .select("tx_type,amount,balance_after,order_id,ref_number,note,store_id")
                                             .eq("giftcard_id", card.toStdString())
                                             .order("created_at", true));
  // Both arrays are indexed together below, so their sizes must agree first. The rows come oldest
  // first, which makes row i the record of step i. The BALANCE step has a row as well, although it
  // moved no money.
  ASSERT_EQ(history.size(), std::size(steps));
  for (std::size_t i = 0; i < history.size(); ++i) {
    EXPECT_EQ(history[i]["tx_type"], giftCardTxTypeName(steps[i].type));
    EXPECT_DOUBLE_EQ(history[i]["balance_after"].get<double>(), steps[i].balance);
    EXPECT_EQ(history[i]["order_id"], "o-1");
    EXPECT_EQ(history[i]["ref_number"], referenceOf(i));
    EXPECT_EQ(history[i]["note"], "step");
    EXPECT_EQ(history[i]["store_id"], org.storeA.toStdString());
  }

  // Another store of the organisation does not see this store's card.
  const auto fromB = awaitTask(org.cards(org.storeB)->transact("7001", GiftCardTxType::REDEEM, 1));
  // The card is not org-wide, so to store B it does not exist. The refusal is "not found" and
  // tells nothing about the card, and the balance stays at the 25 of the last step.
  EXPECT_FALSE(fromB.success);
  EXPECT_EQ(fromB.message, "Gift card not found");
  EXPECT_EQ(balanceOf(card), "25.00");
}

TEST_F(GiftCardBackend, TwoCreditBacksOfOnePaymentReloadTheCardOnce) {
  const Org org("gc-void-once");
  const QString card = org.seedCard(org.storeA, "7301", true, "20");
  // Two stations void the same gift-card payment at the same moment: both hear it done,
  // the card is credited once.
  auto a = org.cards(org.storeA);
  auto b = org.cards(org.storeB);
  // QCoro tasks start running when they are called, so both requests are under way before the
  // first is awaited. Awaiting each in its own statement would send them one after the other and
  // test no overlap.
  auto first = a->transact("7301", GiftCardTxType::RELOAD, 5, {.orderId = "o-1", .refNumber = "VOID-p-1"});
  auto second = b->transact("7301", GiftCardTxType::RELOAD, 5, {.orderId = "o-1", .refNumber = "VOID-p-1"});
  const auto one = awaitTask(std::move(first));
  const auto other = awaitTask(std::move(second));
  EXPECT_TRUE(one.success && other.success) << one.message << " / " << other.message;
  // Which station comes first is left open; it is only required that one of them moved the money
  // and the other heard it was done.
  EXPECT_NE(one.alreadyDone, other.alreadyDone);
  EXPECT_EQ(one.txId, other.txId) << "the repeat names the first transaction";
  EXPECT_EQ(balanceOf(card), "25.00");

  // Another payment's credit back goes through; so does a reload without a reference,
  // each time; one under a reference of its own moves once.
  EXPECT_TRUE(awaitTask(a->transact("7301", GiftCardTxType::RELOAD, 5, {.refNumber = "VOID-p-2"})).success);
  EXPECT_TRUE(awaitTask(a->transact("7301", GiftCardTxType::RELOAD, 5)).success);
  EXPECT_TRUE(awaitTask(a->transact("7301", GiftCardTxType::RELOAD, 5)).success);
  // From 25, the credit under VOID-p-2 and the two reloads without a reference bring the card to
  // 40. This first "top-up" makes it 45, and its repeat below leaves it there.
  EXPECT_FALSE(awaitTask(a->transact("7301", GiftCardTxType::RELOAD, 5, {.refNumber = "top-up"})).alreadyDone);
  EXPECT_TRUE(awaitTask(a->transact("7301", GiftCardTxType::RELOAD, 5, {.refNumber = "top-up"})).alreadyDone);
  EXPECT_EQ(balanceOf(card), "45.00");
}

// One row of the table: what is sent, how it should be answered and what the card should hold
// afterwards.
struct CreditBackStep {
  const char* name;
  const char* reference;
  double amount;
  bool success;
  bool alreadyDone;
  const char* balance;  // after the step
};

TEST_F(GiftCardBackend, ACreditBackIsAnsweredAgainAndMovesTheCardOnce) {
  const Org org("gc-void-repeat");
  const QString card = org.seedCard(org.storeA, "7302", true, "20");
  auto cards = org.cards(org.storeA);
  // The steps run in order on one card that starts at 20. The third repeats the used reference
  // with 6 in place of 5: that is no repeat but a conflict, so it is refused and alreadyDone stays
  // false.
  const CreditBackStep steps[] = {
      {"first credit", "VOID-p-1", 5, true, false, "25.00"},
      {"repeat of the same payment", "VOID-p-1", 5, true, true, "25.00"},
      {"repeat with another amount", "VOID-p-1", 6, false, false, "25.00"},
      {"another payment on the same card", "VOID-p-2", 5, true, false, "30.00"},
  };
  Json firstTx;
  for (const CreditBackStep& step : steps) {
    SCOPED_TRACE(step.name);
    GiftCardTxOptions options;
    options.refNumber = step.reference;
    const auto tx = awaitTask(cards->transact("7302", GiftCardTxType::RELOAD, step.amount, options));
    EXPECT_EQ(tx.success, step.success) << tx.message;
    EXPECT_EQ(tx.alreadyDone, step.alreadyDone);
    // `answered` is true for the refusal too. It tells "the backend said no" from "nothing came
    // back", and a caller needs that to know whether the outcome is settled.
    EXPECT_TRUE(tx.answered);
    EXPECT_EQ(balanceOf(card), step.balance);
    // Taken from the first step alone, so the repeat is compared with the transaction that really
    // moved the money.
    if (firstTx.is_null()) firstTx = tx.txId;
    if (step.alreadyDone) EXPECT_EQ(tx.txId, firstTx);
    if (!step.success) EXPECT_EQ(tx.newBalance, Json(25.0)) << "a refusal names the balance";
  }
  // Four requests leave two history rows, one for each payment; the repeat and the refusal write
  // none.
  EXPECT_EQ(field(harness().query("SELECT count(*)::text AS n FROM app_public.giftcard_tx_tb "
                                  "WHERE giftcard_id = $1::uuid AND tx_type = 'RELOAD'",
                                  {card}),
                  "n"),
            "2");
}

// Between a station and the gateway: passes both ways, and while told to, cuts every
// answer short after its first bytes: the gateway has done the work, the station hears
// nothing it can read.
class DroppingProxy : public QObject {
 public:
  // Port 0 lets the system pick a free one, so url() is right only after listen has succeeded. One
  // newConnection signal may stand for several waiting sockets, hence the loop until none is left.
  explicit DroppingProxy(const QUrl& upstream) : upstream_(upstream) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* in = server_.nextPendingConnection()) pipe(in);
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  // Until passAnswers(), every answer is cut short (the program's HTTP layer may send a
  // request again on a fresh connection when the first one breaks).
  void dropAnswers() { drop_ = true; }
  void passAnswers() { drop_ = false; }
  // Counts the chunks of answers that were cut. One request may be sent again by the HTTP layer,
  // so tests check for at least 1, not for an exact number.
  int dropped() const { return dropped_; }

 private:
  // Joins one station connection to one gateway connection. The gateway socket is a child of the
  // station's and `early` is freed when that is destroyed, so the deleteLater on disconnect below
  // cleans up all three.
  void pipe(QTcpSocket* in) {
    auto* out = new QTcpSocket(in);
    auto* early = new QByteArray;  // what the station sent before the gateway's side was up
    connect(in, &QObject::destroyed, [early] { delete early; });
    // Bytes held back while the gateway side was connecting go out first, which keeps the request
    // in order; from then on the readyRead handler writes straight through.
    connect(out, &QTcpSocket::connected, in, [out, early] {
      out->write(*early);
      early->clear();
    });
    connect(in, &QTcpSocket::readyRead, in, [in, out, early] {
      if (out->state() == QAbstractSocket::ConnectedState) out->write(in->readAll());
      else early->append(in->readAll());
    });
    // The flag is read whenever bytes arrive, so switching it also affects connections that are
    // already open.
    connect(out, &QTcpSocket::readyRead, in, [this, in, out] {
      const QByteArray bytes = out->readAll();
      if (!drop_) {
        in->write(bytes);
        return;
      }
      ++dropped_;
      // An HTTP/1.1 answer begins "HTTP/1.1", so five bytes leave "HTTP/", which is not even a
      // full status line. disconnectFromHost still sends what was written, while abort throws away
      // the rest of the gateway's answer.
      in->write(bytes.left(5));
      in->disconnectFromHost();
      out->abort();
    });
    connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
    connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
    // Started last, when all the handlers are attached. The upstream URL has to name its port, as
    // QUrl::port() gives -1 when it does not.
    out->connectToHost(upstream_.host(), static_cast<quint16>(upstream_.port()));
  }

  QUrl upstream_;
  QTcpServer server_;
  bool drop_ = false;
  int dropped_ = 0;
};

// A member signed in through `url` (a proxy of the gateway).
Member signInThrough(const QString& url, const char* who) {
  supabase::SupabaseOptions options;
  // The client knows the proxy's address as its backend, so signing in and all later requests of
  // this member pass through it. Sign-in therefore has to happen while answers are still let
  // through.
  options.url = url;
  options.anonKey = harness().anonKey();
  // The session is kept in memory, so nothing of this sign-in is left behind for another client to
  // pick up.
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  Member out;
  out.client = std::make_unique<supabase::SupabaseClient>(options);
  QCoro::waitFor(out.client->auth().initialize());
  // Ten random characters make the address new on each call, so a repeated run does not meet the
  // user or the code of an earlier one.
  const QString email =
      QStringLiteral("%1-%2@example.com").arg(QLatin1String(who), QUuid::createUuid().toString(QUuid::Id128).left(10));
  EXPECT_TRUE(QCoro::waitFor(out.client->auth().signInWithOtpEmail(email)).ok());
  // The one-time code is read back from the harness by email, so it has to be requested first, as
  // the line above does.
  auto session = QCoro::waitFor(out.client->auth().verifyOtp("email", email, harness().latestCode(email)));
  EXPECT_TRUE(session.ok());
  if (session.ok()) out.userId = session->userId();
  return out;
}

// Counts the history rows of one card under one reference. "1" after several requests shows that
// the repeats wrote nothing, which an unchanged balance alone would not prove.
std::string movementsUnder(const QString& cardId, const char* reference) {
  return field(harness().query("SELECT count(*)::text AS n FROM app_public.giftcard_tx_tb "
                               "WHERE giftcard_id = $1::uuid AND ref_number = $2",
                               {cardId, reference}),
               "n");
}

// A tender's charge whose answer is lost on the way back, asked again under the same
// reference: the card is charged once and the second try hears it done.
TEST_F(GiftCardBackend, ARedeemWhoseAnswerIsLostAndIsAskedAgainMovesTheCardOnce) {
  // The proxy stands between the member's client and the gateway. The harness queries are not sent
  // through it, so the balance can be read while the station's answers are being cut.
  DroppingProxy proxy{QUrl(harness().url())};
  Member member = signInThrough(proxy.url(), "gc-lost-answer");
  const QString store = createStore({&member});
  const QString org = QString::fromStdString(
      field(harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {store}), "id"));
  const QString card = QString::fromStdString(field(
      harness().query("INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, org_wide, balance, active) "
                      "VALUES ($1::uuid, $2::uuid, '7401', true, 50, true) RETURNING id::text",
                      {org, store}),
      "id"));
  GiftCardService cards(org, store, *member.client);
  // One options object serves both tries. The repeat is recognised by its reference, and type and
  // amount have to match as well.
  GiftCardTxOptions charge;
  charge.orderId = "o-1";
  charge.refNumber = "PAY-p-1";

  proxy.dropAnswers();
  const GiftCardTxResult lost = awaitTask(cards.transact("7401", GiftCardTxType::REDEEM, 20, charge));
  proxy.passAnswers();
  // Makes sure that an answer really was cut; without this the test could pass for some other
  // failure.
  EXPECT_GE(proxy.dropped(), 1);
  EXPECT_FALSE(lost.success) << "nothing came back";
  // Success is false for a refusal as well. It is `answered` being false that says the outcome is
  // unknown and the same reference should be asked again.
  EXPECT_FALSE(lost.answered);
  EXPECT_EQ(balanceOf(card), "30.00") << "the gateway charged it all the same";

  const GiftCardTxResult again = awaitTask(cards.transact("7401", GiftCardTxType::REDEEM, 20, charge));
  EXPECT_TRUE(again.success) << again.message;
  EXPECT_TRUE(again.alreadyDone);
  // The repeat reports 30, the balance after the one charge of 20 from 50, so the station can go
  // on as if the first answer had arrived.
  EXPECT_EQ(again.newBalance, Json(30.0));
  EXPECT_EQ(balanceOf(card), "30.00") << "charged once";
  EXPECT_EQ(movementsUnder(card, "PAY-p-1"), "1");
}

// Every kind of movement under a reference, and its repeats: the same movement again is
// answered as done, anything else under a used reference is refused, and nothing moves.
TEST_F(GiftCardBackend, AnyReferenceIsAppliedOnce) {
  const Org org("gc-reference-once");
  // Seeded inactive and empty, like a card that was sold but not loaded, so that the first step
  // has something to activate.
  const QString card = org.seedCard(org.storeA, "7402", true, "0", false);
  auto cards = org.cards(org.storeA);
  struct Step {
    const char* name;
    GiftCardTxType type;
    double amount;
    const char* reference;
    bool success;
    bool alreadyDone;
    const char* balance;  // after the step
  };
  // ACTIVATE and RELOAD count as the same movement when reference and amount agree, so a rerun
  // that finds the card active is still answered as done. A redeem under a load's reference, or a
  // load under a charge's, is refused. The balance runs 25, 35, 30, 25, and the blank reference
  // then takes 1 twice, to 24 and 23, because it is treated as none.
  const Step steps[] = {
      {"a sold card loaded", GiftCardTxType::ACTIVATE, 25, "LOAD-l-1", true, false, "25.00"},
      {"the completion run again", GiftCardTxType::ACTIVATE, 25, "LOAD-l-1", true, true, "25.00"},
      {"run again, the card active now", GiftCardTxType::RELOAD, 25, "LOAD-l-1", true, true, "25.00"},
      {"another line loading the card", GiftCardTxType::RELOAD, 10, "LOAD-l-2", true, false, "35.00"},
      {"a tender's charge", GiftCardTxType::REDEEM, 5, "PAY-p-1", true, false, "30.00"},
      {"its try again", GiftCardTxType::REDEEM, 5, "PAY-p-1", true, true, "30.00"},
      {"its try again with another amount", GiftCardTxType::REDEEM, 6, "PAY-p-1", false, false, "30.00"},
      {"a load under the charge's reference", GiftCardTxType::RELOAD, 5, "PAY-p-1", false, false, "30.00"},
      {"a charge under a load's reference", GiftCardTxType::REDEEM, 25, "LOAD-l-1", false, false, "30.00"},
      {"a second payment of the order", GiftCardTxType::REDEEM, 5, "PAY-p-2", true, false, "25.00"},
      {"a reference of blanks is none", GiftCardTxType::REDEEM, 1, "  ", true, false, "24.00"},
      {"and moves again", GiftCardTxType::REDEEM, 1, "  ", true, false, "23.00"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    GiftCardTxOptions options;
    options.orderId = "o-1";
    options.refNumber = step.reference;
    const GiftCardTxResult tx = awaitTask(cards->transact("7402", step.type, step.amount, options));
    EXPECT_EQ(tx.success, step.success) << tx.message;
    EXPECT_EQ(tx.alreadyDone, step.alreadyDone);
    // Holds for the refused steps as well: a used reference with other contents gets an answer,
    // not silence.
    EXPECT_TRUE(tx.answered);
    EXPECT_EQ(balanceOf(card), step.balance);
  }
  // LOAD-l-1 was asked for four times, three as a load and once as a charge, and has one row.
  EXPECT_EQ(movementsUnder(card, "LOAD-l-1"), "1");
  EXPECT_EQ(movementsUnder(card, "PAY-p-1"), "1");
}

struct Refusal {
  const char* name;
  const char* card;
  GiftCardTxType type;
  double amount;
  const char* message;  // the start of the backend's reason
};

TEST_F(GiftCardBackend, ARefusedTransactionChangesNothing) {
  const Org org("gc-refuse");
  const QString card = org.seedCard(org.storeA, "8001", false, "10");
  const QString inactive = org.seedCard(org.storeA, "8002", false, "10", false);
  auto a = org.cards(org.storeA);
  QCoro::waitFor(a->loadCards());
  // A copy of the list, not a reference: it is compared with the service's own list after each
  // refusal.
  const std::vector<Json> before = a->cards();
  ASSERT_EQ(before.size(), 2u);
  // Each row breaks one rule. The adjustment of -10.01 goes one cent below zero on a card holding
  // 10, and the inactive card has enough money, so its state alone refuses it.
  const Refusal refusals[] = {
      {"over the balance", "8001", GiftCardTxType::REDEEM, 25, "Insufficient balance"},
      {"nothing to redeem", "8001", GiftCardTxType::REDEEM, 0, "Invalid amount"},
      {"negative reload", "8001", GiftCardTxType::RELOAD, -5, "Invalid amount"},
      {"adjusted below zero", "8001", GiftCardTxType::ADJUST, -10.01, "Adjustment would make the balance negative"},
      {"inactive card", "8002", GiftCardTxType::REDEEM, 1, "Gift card is not active"},
      {"unknown card", "8999", GiftCardTxType::REDEEM, 1, "Gift card not found"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    const auto result = awaitTask(a->transact(r.card, r.type, r.amount));
    EXPECT_FALSE(result.success);
    // Compared from the start only, because the reason may go on with details after these words.
    EXPECT_EQ(result.message.rfind(r.message, 0), 0u) << result.message;
    EXPECT_EQ(a->cards(), before);
  }
  EXPECT_EQ(balanceOf(card), "10.00");
  EXPECT_EQ(balanceOf(inactive), "10.00");
  // Joined over the organisation's cards, so it covers the active and the inactive one: a refusal
  // leaves no history row either.
  EXPECT_EQ(field(harness().query("SELECT count(*)::text AS n FROM app_public.giftcard_tx_tb t JOIN "
                                  "app_public.giftcard_tb g ON g.id = t.giftcard_id WHERE g.org_id = $1::uuid",
                                  {org.orgId}),
                  "n"),
            "0");
}

TEST_F(GiftCardBackend, TheBalanceChangesOnlyThroughTransactions) {
  const Org org("gc-direct");
  const QString card = org.seedCard(org.storeA, "8101", false, "10");
  auto update = org.member.client->from("giftcard_tb");
  update.update(Json{{"balance", 1000}}).eq("id", card.toStdString());
  // The member may see and edit this row, as the note below shows, so it is the balance column
  // itself that a direct write cannot change. Money then has no way around the history.
  EXPECT_FALSE(QCoro::waitFor(update.execute()).ok());
  auto note = org.member.client->from("giftcard_tb");
  // The counterpart of the refused write: same table, same row, same member. Without it the first
  // failure could come from a missing right to the whole row.
  note.update(Json{{"note", "kept at the desk"}}).eq("id", card.toStdString());
  EXPECT_TRUE(QCoro::waitFor(note.execute()).ok());
  EXPECT_EQ(balanceOf(card), "10.00");
}

TEST_F(GiftCardBackend, AnotherOrganisationCanNeitherReadNorMoveMoney) {
  const Org org("gc-owner");
  const Org other("gc-stranger");
  const QString card = org.seedCard(org.storeA, "9001", true, "20");
  org.seedRedemption("R-9");
  // The stranger's client, aimed at the first organisation's ids.
  GiftCardService cards(org.orgId, org.storeA, *other.member.client);
  CouponService coupons(org.orgId, org.storeA, *other.member.client);

  LogCapture log;
  // Reads of foreign rows come back empty, as if there were none, while attempts to move money or
  // use a redemption fail with a logged reason.
  EXPECT_TRUE(awaitTask(cards.findByCardNumber("9001")).is_null());
  QCoro::waitFor(cards.loadCards());
  EXPECT_TRUE(cards.cards().empty());
  const auto tx = awaitTask(cards.transact("9001", GiftCardTxType::REDEEM, 5));
  EXPECT_FALSE(tx.success);
  EXPECT_TRUE(log.has("Gift card transaction failed: "));
  EXPECT_TRUE(awaitTask(cards.createCard("9002", true, 100)).is_null());
  EXPECT_FALSE(awaitTask(coupons.useRedemption("R-9", "o-1")));
  EXPECT_TRUE(log.has("Failed to use redemption: "));
  // Selected without a filter, so the empty answer covers all rows, not just those of the first
  // organisation.
  EXPECT_TRUE(events_test::rows(other.member.client->from("giftcard_tx_tb").select()).empty());
  EXPECT_TRUE(events_test::rows(other.member.client->from("coupon_redemption_tb").select()).empty());

  EXPECT_EQ(balanceOf(card), "20.00");
  // One row is the card seeded above, so the refused createCard left nothing behind.
  EXPECT_EQ(field(harness().query("SELECT count(*)::text AS n FROM app_public.giftcard_tb WHERE org_id = $1::uuid",
                                  {org.orgId}),
                  "n"),
            "1");
  EXPECT_EQ(field(harness().query("SELECT status FROM app_public.coupon_redemption_tb WHERE redemption_code = 'R-9'"),
                  "status"),
            "ACTIVE");
}

class CouponBackend : public events_test::BackendTest {};

// A redemption is tied to the order that used it first. The same order may ask again and hears
// yes, since fulfilment can be run again; another order hears no.
TEST_F(CouponBackend, ARedemptionIsUsedOnceAndAgainOnlyForTheSameOrder) {
  const Org org("cp-use");
  org.seedRedemption("R-1");
  CouponService coupons(org.orgId, org.storeA, *org.member.client);

  // The code is trimmed before the search, so the row stored as "R-1" is found.
  EXPECT_TRUE(awaitTask(coupons.useRedemption(" R-1 ", "o-1")));
  // A retry of the same order's fulfilment is safe.
  EXPECT_TRUE(awaitTask(coupons.useRedemption("R-1", "o-1")));
  EXPECT_FALSE(awaitTask(coupons.useRedemption("R-1", "o-2")));
  EXPECT_FALSE(awaitTask(coupons.useRedemption("NOPE", "o-1")));

  const Json used = harness().query(
      "SELECT status, order_id, used_store_id::text AS store FROM app_public.coupon_redemption_tb "
      "WHERE redemption_code = 'R-1'");
  EXPECT_EQ(field(used, "status"), "USED");
  // Still o-1 after the try with o-2: a refused use does not overwrite the first one's order.
  EXPECT_EQ(field(used, "order_id"), "o-1");
  EXPECT_EQ(field(used, "store"), org.storeA.toStdString());
}

TEST_F(CouponBackend, AnUnreachableBackendIsNotAUse) {
  quint16 port;
  {
    // Asks the system for a free port and gives it up again at the end of the block, so that
    // nothing is listening there when the client connects.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port = probe.serverPort();
  }
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:%1").arg(port);
  options.anonKey = harness().anonKey();
  supabase::SupabaseClient client(options);
  CouponService coupons(QStringLiteral("00000000-0000-0000-0000-000000000001"),
                        QStringLiteral("00000000-0000-0000-0000-000000000002"), client);
  LogCapture log;
  // A backend that cannot be reached answers the same false as a refusal, so the redemption stays
  // unmarked and is tried again later.
  EXPECT_FALSE(awaitTask(coupons.useRedemption("R-1", "o-1")));
  EXPECT_TRUE(log.has("Failed to use redemption: "));
}

}  // namespace
}  // namespace kestrio

namespace kestrio {
namespace {

// A station's store context from the demo documents, for the customer service's settings.
struct CustomerStation {
  // The order of the members matters: the context works with the file in `dir` and with
  // `storeBackend`. Members are destroyed in reverse, so the context goes first.
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  std::unique_ptr<StoreContext> context;
  CustomerStation() {
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"),
                                             QStringLiteral("s1"), storeBackend);
    // Loaded here so that the customer service finds its settings ready at its first call.
    EXPECT_TRUE(awaitTask(context->load()).ok());
  }
};

// The private note is 'regular' and no last visit is given. The phone is the key the tests look
// the customer up by within the store.
void seedCustomer(const QString& storeId, const char* phone, int points) {
  harness().query(
      "INSERT INTO app_public.customer_tb (store_id, phone, name, point, pvt_msg) VALUES ($1::uuid, $2, 'Ann', "
      "$3::int, 'regular')",
      {storeId, phone, QString::number(points)});
}

TEST_F(GiftCardBackend, TheOrganisationFindsEveryCardAndTheStoreChecksWhatItSees) {
  const Org org("gc-org");
  const QString onlyB = org.seedCard(org.storeB, "5102", false, "5");
  org.seedCard(org.storeA, "5103", false, "7.25");
  org.seedCard(org.storeA, "5104", false, "3", false);
  auto a = org.cards(org.storeA);
  EXPECT_TRUE(awaitTask(a->findByCardNumber("5102")).is_null());
  // The same service that just missed the card finds it here: this search covers the organisation,
  // not only what the store may use.
  EXPECT_EQ(awaitTask(a->findByCardNumberInOrg(" 5102 ")).value("id", std::string()), onlyB.toStdString());

  const Json seen = awaitTask(a->checkBalance(" 5103 "));
  ASSERT_TRUE(seen.is_object());
  EXPECT_EQ(seen["found"], true);
  EXPECT_EQ(seen["active"], true);
  EXPECT_DOUBLE_EQ(seen["balance"].get<double>(), 7.25);
  // An inactive card is still answered, with active false, so the desk can tell it from a number
  // that does not exist.
  EXPECT_EQ(awaitTask(a->checkBalance("5104")).value("active", Json()), false);
  EXPECT_TRUE(awaitTask(a->checkBalance("8888")).is_null()) << "unknown number";
  EXPECT_TRUE(awaitTask(a->checkBalance("5102")).is_null()) << "another store's own card";
}

TEST_F(GiftCardBackend, CardsAreEditedDeletedAndTheirHistoryRead) {
  const Org org("gc-edit");
  const QString card = org.seedCard(org.storeA, "5201", false, "0");
  auto a = org.cards(org.storeA);
  ASSERT_TRUE(awaitTask(a->transact("5201", GiftCardTxType::ACTIVATE, 10)).success);
  ASSERT_TRUE(awaitTask(a->transact("5201", GiftCardTxType::REDEEM, 4)).success);
  // Taken by the card's id, not by its number, and newest first: the REDEEM made last comes at
  // index 0.
  const auto history = awaitTask(a->getTransactions(card.toStdString()));
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["tx_type"], "REDEEM") << "newest first";

  EXPECT_TRUE(awaitTask(a->updateCard(card.toStdString(), Json{{"note", "birthday"}})));
  // The changed row is already in the service's list, so the update refreshed it without a
  // loadCards here.
  EXPECT_EQ(a->cards().at(0)["note"], "birthday");
  LogCapture log;
  // An id that matches no card is a failure for updateCard: false, a logged line and the error
  // set.
  EXPECT_FALSE(awaitTask(a->updateCard("00000000-0000-0000-0000-000000000000", Json{{"note", "x"}})));
  EXPECT_TRUE(log.has("Failed to update gift card: "));
  EXPECT_TRUE(a->error().has_value());
  EXPECT_TRUE(awaitTask(a->deleteCard(card.toStdString())));
  EXPECT_TRUE(a->cards().empty());
  // The error of the failed update is gone after the delete that worked, so it speaks of the
  // latest operation and does not pile up.
  EXPECT_FALSE(a->error().has_value());
}

class CustomerBackend : public events_test::BackendTest {};

// Two members share one store and one customer, and their services use separate clients, so no
// state in the program can keep them apart. The check against overspending has to happen in the
// backend.
TEST_F(CustomerBackend, TwoStationsSpendingOneCustomersPointsNeverGoBelowZero) {
  events_test::Member first = signIn("cu-first");
  events_test::Member second = signIn("cu-second");
  const QString store = createStore({&first, &second});
  seedCustomer(store, "5550100", 100);
  CustomerStation station;
  CustomerService one(store, *station.context, *first.client);
  CustomerService two(store, *station.context, *second.client);
  // At 10 points per dollar the 6.0 spent by each station is 60 points. Both together would need
  // 120 of the 100 there are.
  EXPECT_EQ(one.pointsPerDollar(), 10);

  // Each spends 60 of the 100 points, at the same time.
  std::optional<std::int64_t> a, b;
  // Both tasks are started before either is awaited, so the two spends overlap.
  QCoro::waitFor([&]() -> QCoro::Task<> {
    auto ta = one.redeemPoints("5550100", 6.0);
    auto tb = two.redeemPoints("5550100", 6.0);
    a = co_await std::move(ta);
    b = co_await std::move(tb);
  }());
  EXPECT_NE(a.has_value(), b.has_value()) << "exactly one redemption goes through";
  // Takes the balance from whichever call went through; -1 would show that neither did. 100 less
  // 60 leaves 40.
  EXPECT_EQ(a.value_or(b.value_or(-1)), 40);
  EXPECT_EQ(field(harness().query("SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid",
                                  {store}),
                  "p"),
            "40");

  EXPECT_FALSE(awaitTask(one.redeemPoints("5559999", 1.0)).has_value()) << "no such customer";
  EXPECT_TRUE(awaitTask(one.update("5550100", Json{{"name", "Ann Lee"}, {"pvt", "window seat"}})));
  // Read through the other station's service, which shows that the edit was stored and not just
  // kept by the first. The form's `pvt` ends up in the column pvt_msg.
  const Json row = awaitTask(two.getByPhone("5550100"));
  EXPECT_EQ(row["name"], "Ann Lee");
  EXPECT_EQ(row["pvt_msg"], "window seat");
  EXPECT_EQ(row["point"], 40);
}

// Two stations return one points payment at once: the points go back once; a count
// worked out again at another rate is refused under the same reference.
TEST_F(CustomerBackend, PointsReturnedUnderOneReferenceGoBackOnce) {
  events_test::Member first = signIn("cu-ref-first");
  events_test::Member second = signIn("cu-ref-second");
  const QString store = createStore({&first, &second});
  seedCustomer(store, "5550101", 100);
  CustomerStation station;
  CustomerService one(store, *station.context, *first.client);
  CustomerService two(store, *station.context, *second.client);
  // One set of counters is sent by both stations, so points and reference agree and the second
  // arrival counts as a repeat.
  CustomerCounters back;
  back.point = 20;
  back.reference = "VOID-p1";
  Json a, b;
  QCoro::waitFor([&]() -> QCoro::Task<> {
    auto ta = one.addCounters("5550101", back);
    auto tb = two.addCounters("5550101", back);
    a = co_await std::move(ta);
    b = co_await std::move(tb);
  }());
  ASSERT_TRUE(a.is_object() && b.is_object()) << a.dump() << " / " << b.dump();
  EXPECT_NE(a["already_done"], b["already_done"]) << "one applied it, the other heard it was done";
  const auto points = [&] {
    return field(harness().query("SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid",
                                 {store}),
                 "p");
  };
  EXPECT_EQ(points(), "120");
  // The same return worked out as 40 points in place of 20. Answering it as done would report
  // points that were never given, so it is refused with null and the balance stays at 120.
  CustomerCounters recomputed = back;
  recomputed.point = 40;
  EXPECT_TRUE(awaitTask(one.addCounters("5550101", recomputed)).is_null());
  EXPECT_EQ(points(), "120");
  // Without a reference a change is applied each time, as before.
  CustomerCounters plain;
  // No reference, so nothing marks the second call as a repeat: 120 + 5 + 5 = 130.
  plain.point = 5;
  EXPECT_TRUE(awaitTask(one.addCounters("5550101", plain)).is_object());
  EXPECT_TRUE(awaitTask(one.addCounters("5550101", plain)).is_object());
  EXPECT_EQ(points(), "130");
}

// A points spend as a kept payment's finish asks it: a repeat under its reference is
// answered with the balance and spends nothing more; a refusal is an answer (the intent
// goes), unlike a backend that cannot be reached.
TEST_F(CustomerBackend, ASpendTellsARefusalFromNoAnswerAndARepeatSpendsOnce) {
  events_test::Member member = signIn("cu-spend");
  const QString store = createStore({&member});
  seedCustomer(store, "5550102", 100);
  CustomerStation station;
  CustomerService customers(store, *station.context, *member.client);
  // `answered` and `points` are separate so that a refusal (answered, no points) cannot be
  // mistaken for a lost answer. A caller that keeps an intent may drop it only in the first case.
  struct Case {
    const char* name;
    const char* phone;
    double amount;
    const char* reference;
    bool answered;
    std::optional<std::int64_t> points;
  };
  // At 10 points per dollar, 3.0 takes 30 of the 100 and leaves 70. The repeat under PAY-s1 is
  // answered with 70 again, and 9.0 would need 90 of those 70.
  const Case cases[] = {
      {"spent", "5550102", 3.0, "PAY-s1", true, 70},
      {"the same spend again", "5550102", 3.0, "PAY-s1", true, 70},
      {"too few points", "5550102", 9.0, "PAY-s2", true, std::nullopt},
      {"no such customer", "5559998", 1.0, "PAY-s3", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CustomerService::PointsSpend spent = awaitTask(customers.spendPoints(c.phone, c.amount, c.reference));
    EXPECT_EQ(spent.answered, c.answered);
    EXPECT_EQ(spent.points, c.points);
  }
  EXPECT_EQ(field(harness().query("SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid",
                                  {store}),
                  "p"),
            "70");
}

// Writes `data` in the station's customer document and waits for it to be saved. Tests call this
// between operations on a service that already exists, and the new values take effect, so no
// service has to be rebuilt.
void setCustomerSettings(CustomerStation& station, Json data) {
  JsonPath path{"data"};
  EXPECT_TRUE(awaitTask(station.context->documents().customer().set_curr_and_save(std::move(path), std::move(data))).ok());
}

// Reads the stored row past the service, or gives null when there is none, which the tests use to
// show that no customer was written. Spending comes as text to keep its two decimals, and
// last_visit is put in the same form that utcText makes.
Json customerRow(const QString& storeId, const char* phone) {
  const Json rows = harness().query(
      "SELECT phone, name, point, ticket, checkin, spending::text AS spending, pvt_msg, source, "
      "to_char(last_visit AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS last_visit_utc "
      "FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = $2",
      {storeId, phone});
  return rows.is_array() && !rows.empty() ? rows.at(0) : Json(nullptr);
}

// Must match the to_char pattern in customerRow, down to the milliseconds and the closing Z,
// because the two are compared as strings.
std::string utcText(const QDateTime& when) {
  return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

TEST_F(CustomerBackend, TheListPutsNeverVisitedCustomersLastAndFormsAreWrittenAsStored) {
  Member member = signIn("cu-forms");
  const QString store = createStore({&member});
  CustomerStation station;
  CustomerService customers(store, *station.context, *member.client);
  EXPECT_TRUE(awaitTask(customers.getAll()).empty());

  // Inserted in an order that is neither sorted nor reversed, so the expected list cannot come out
  // right by chance.
  harness().query(
      "INSERT INTO app_public.customer_tb (store_id, phone, last_visit) VALUES ($1::uuid, 'old', '2024-01-01Z'), "
      "($1::uuid, 'never', NULL), ($1::uuid, 'new', '2024-06-01Z')",
      {store});
  std::vector<std::string> order;
  for (const Json& row : awaitTask(customers.getAll())) order.push_back(row["phone"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"new", "old", "never"}));

  // Empty counters are zeros, an empty last visit none.
  ASSERT_TRUE(awaitTask(customers.add(Json{{"phone", "555-0100"}, {"name", "Ann"}, {"point", nullptr},
                                           {"ticket", nullptr}, {"checkin", nullptr}, {"spending", nullptr},
                                           {"pvt", "window seat"}, {"last_visit", ""}, {"source", "manual"}})));
  // The form sent null for the four counters and an empty text for the visit. What is stored is 0
  // for the counters, as later additions need a number, and no visit at all.
  Json row = customerRow(store, "555-0100");
  EXPECT_EQ(row["point"], 0);
  EXPECT_EQ(row["ticket"], 0);
  EXPECT_EQ(row["checkin"], 0);
  EXPECT_EQ(row["spending"], "0.00");
  EXPECT_TRUE(row["last_visit_utc"].is_null());
  EXPECT_EQ(row["source"], "manual");
  EXPECT_EQ(row["pvt_msg"], "window seat");
  LogCapture addLog;
  EXPECT_FALSE(awaitTask(customers.add(Json{{"phone", "555-0100"}}))) << "the phone is taken";
  EXPECT_TRUE(addLog.has("Failed to add customer: "));

  // An edited phone does not move the record; a date alone is local midnight.
  ASSERT_TRUE(awaitTask(customers.update("555-0100", Json{{"phone", "555-9999"}, {"name", "Ann Lee"},
                                                          {"last_visit", "2024-05-01"}})));
  row = customerRow(store, "555-0100");
  // The phone passed as the first argument picks the row; the one inside the form is not written.
  // So the name changes and 555-9999 does not come into being.
  EXPECT_EQ(row["name"], "Ann Lee");
  EXPECT_TRUE(customerRow(store, "555-9999").is_null());
  // Built from local time and then turned into UTC, just as the service has to read the date, so
  // the check holds in whatever time zone the test runs.
  const std::string midnight = utcText(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
  EXPECT_EQ(row["last_visit_utc"], midnight);

  // An empty or unreadable last visit keeps the stored one; the rest is written.
  {
    LogCapture log;
    ASSERT_TRUE(awaitTask(customers.update("555-0100", Json{{"name", "A"}, {"last_visit", ""}})));
    // Clearing the field does not erase a visit: an empty text in an update means "leave it",
    // although the same text in add means none.
    EXPECT_EQ(customerRow(store, "555-0100")["last_visit_utc"], midnight);
    ASSERT_TRUE(awaitTask(customers.update("555-0100", Json{{"name", "B"}, {"last_visit", "2024-13-45"}})));
    row = customerRow(store, "555-0100");
    EXPECT_EQ(row["last_visit_utc"], midnight);
    // One unreadable field does not hold up the rest of the form. Month 13 is logged and left out,
    // while the name "B" is written.
    EXPECT_EQ(row["name"], "B");
    EXPECT_TRUE(log.has("Invalid date format for last_visit: 2024-13-45"));
  }

  // A record read back and passed with a new point keeps its note.
  Json record = awaitTask(customers.getByPhone("555-0100"));
  ASSERT_TRUE(record.is_object());
  // The record read back names the note `pvt_msg`, where a form says `pvt`. Passing it on
  // unchanged must not be taken for a form with an empty note.
  record["point"] = 42;
  ASSERT_TRUE(awaitTask(customers.update("555-0100", record)));
  row = customerRow(store, "555-0100");
  EXPECT_EQ(row["point"], 42);
  EXPECT_EQ(row["pvt_msg"], "window seat");
  EXPECT_EQ(row["source"], "manual") << "never written by an update";

  EXPECT_TRUE(awaitTask(customers.delete_("555-0100")));
  EXPECT_TRUE(customerRow(store, "555-0100").is_null());
}

TEST_F(CustomerBackend, CheckInWaitsWholeDaysAndAwardsTheSettingsPoints) {
  Member member = signIn("cu-checkin");
  const QString store = createStore({&member});
  CustomerStation station;
  CustomerService customers(store, *station.context, *member.client);
  seedCustomer(store, "5550100", 100);
  // A fixed moment, paired with the clock set below, so the waiting time does not depend on when
  // the test runs.
  const QDateTime visit(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

  struct Case {
    const char* name;
    Json frequency;  // absent: null
    int hoursSince;
    std::int64_t daysLeft;  // 0: goes ahead
    const char* message;
  };
  // The time passed is cut to whole days and taken from the frequency. With "3" and 25 hours, one
  // day has passed and 2 remain; with "1" and 23 hours, none has passed and 1 remains. A null
  // frequency acts like "1", and "0" lets the customer check in even at the same hour.
  const Case cases[] = {
      {"a day is 24 hours", "1", 23, 1, "Please wait 1 more day before checking in again"},
      {"24 hours are enough", "1", 24, 0, nullptr},
      {"absent frequency means one day", nullptr, 23, 1, "Please wait 1 more day before checking in again"},
      {"whole days, truncated", "3", 25, 2, "Please wait 2 more days before checking in again"},
      {"0 switches the wait off", "0", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCustomerSettings(station, Json{{"frequency", c.frequency}, {"click2point", "5"}});
    // A check-in that goes ahead changes both columns, so they are put back before each case;
    // otherwise a case would start from the one before it.
    harness().query("UPDATE app_public.customer_tb SET last_visit = $2::timestamptz, point = 100 "
                    "WHERE store_id = $1::uuid AND phone = '5550100'",
                    {store, visit.toString(Qt::ISODate)});
    // The service's present is the stored visit plus the hours of the case, so the check compares
    // two known times.
    customers.setClock([&] { return visit.addSecs(c.hoursSince * 3600); });
    const Json answer = awaitTask(customers.checkIn("5550100"));
    ASSERT_TRUE(answer.is_object());
    if (c.daysLeft) {
      EXPECT_EQ(answer["error"], "too_soon");
      EXPECT_EQ(answer["days_remaining"], c.daysLeft);
      EXPECT_EQ(answer["message"], c.message);
      // A refused check-in is answered with an object and a reason, and must not touch the points.
      EXPECT_EQ(customerRow(store, "5550100")["point"], 100) << "nothing written";
    } else {
      EXPECT_EQ(answer["points"], 105);
      EXPECT_EQ(answer["points_awarded"], 5);
      EXPECT_EQ(customerRow(store, "5550100")["point"], 105);
      EXPECT_NE(customerRow(store, "5550100")["last_visit_utc"], utcText(visit)) << "the visit moves last_visit";
    }
  }

  // A rate that is no whole number is the default award.
  setCustomerSettings(station, Json{{"frequency", "0"}, {"click2point", "5.5"}});
  const Json awarded = awaitTask(customers.checkIn("5550100"));
  // "5.5" is not cut down to 5: the setting is dropped as a whole and the default of 10 points is
  // awarded.
  EXPECT_EQ(awarded["points_awarded"], 10);
  const std::int64_t visits = awarded["check_ins"].get<std::int64_t>();
  // Of the five cases, the one at 24 hours and the one with frequency "0" went ahead. The three
  // that were told to wait are not counted.
  EXPECT_EQ(visits, 3) << "the two visits that went ahead and this one";

  // A phone without a record: the visit is counted, no customer is written.
  const Json stranger = awaitTask(customers.checkIn("5550199"));
  // Compared as a whole object, so it also shows that no points_awarded is sent for a phone
  // without a customer record.
  EXPECT_EQ(stranger, (Json{{"phone", "5550199"}, {"check_ins", 1}, {"points", 0}}));
  EXPECT_TRUE(customerRow(store, "5550199").is_null());
}

TEST_F(CustomerBackend, PointsPayAtTheRateAndTwoStationsNeverLoseAnAwardOrOverspend) {
  Member first = signIn("cu-pay-a");
  Member second = signIn("cu-pay-b");
  const QString store = createStore({&first, &second});
  CustomerStation station;
  CustomerService one(store, *station.context, *first.client);
  CustomerService two(store, *station.context, *second.client);
  seedCustomer(store, "5550100", 123);

  EXPECT_FALSE(awaitTask(one.redeemPoints("5550100", 12.40)).has_value()) << "124 points needed";
  EXPECT_EQ(customerRow(store, "5550100")["point"], 123);
  // 12.39 at 10 points per dollar is 123.9, and the fraction is dropped: 123 points are taken and
  // 0 remain. Rounding up would have asked for 124 and refused, as the 12.40 above does.
  EXPECT_EQ(awaitTask(one.redeemPoints("5550100", 12.39)), std::optional<std::int64_t>(0));
  harness().query("UPDATE app_public.customer_tb SET point = 50 WHERE store_id = $1::uuid", {store});
  setCustomerSettings(station, Json{{"point2dollar", "0"}, {"frequency", 0}, {"click2point", "10"}});
  // With a rate of 0 the 99 dollars cost no points, so the spend goes through and the balance is
  // still 50.
  EXPECT_EQ(awaitTask(one.redeemPoints("5550100", 99.0)), std::optional<std::int64_t>(50));

  // At once: two check-ins and a redemption of every point the customer held before.
  setCustomerSettings(station, Json{{"point2dollar", "10"}, {"frequency", 0}, {"click2point", "10"}});
  Json a, b;
  std::optional<std::int64_t> spent;
  // Three operations from two stations overlap on one row. If one of them read the points, worked
  // out the sum and wrote it back by itself, an award or the spend would be lost.
  QCoro::waitFor([&]() -> QCoro::Task<> {
    auto ta = one.checkIn("5550100");
    auto tb = two.checkIn("5550100");
    auto tc = two.redeemPoints("5550100", 5.0);
    a = co_await std::move(ta);
    b = co_await std::move(tb);
    spent = co_await std::move(tc);
  }());
  ASSERT_TRUE(a.is_object() && b.is_object());
  EXPECT_TRUE(spent.has_value()) << "50 points are there whichever runs first";
  // 50 + 10 + 10 - 50 = 20, whichever order the three ran in.
  EXPECT_EQ(customerRow(store, "5550100")["point"], 20) << "both awards counted";
  // The later of the two check-ins has to see the earlier one; two stations both answering 1 would
  // mean a visit went missing.
  EXPECT_EQ(std::max(a["check_ins"].get<int>(), b["check_ins"].get<int>()), 2);
}

TEST_F(CustomerBackend, OtherStoresCustomersAreOutOfReach) {
  const Org org("cu-stores");
  const Org other("cu-outsider");
  seedCustomer(org.storeA, "5550100", 50);
  // Same member, same organisation, other store: customers belong to a store, so this service gets
  // nothing of store A.
  CustomerService inB(org.storeB, *org.member.client);
  CustomerService outsider(org.storeA, *other.member.client);
  EXPECT_TRUE(awaitTask(inB.getAll()).empty()) << "the same organisation's other store";
  EXPECT_TRUE(awaitTask(inB.getByPhone("5550100")).is_null());
  LogCapture log;
  EXPECT_TRUE(awaitTask(outsider.getAll()).empty());
  // A check-in writes, so being kept out shows as null and a logged failure, while the list above
  // is simply empty.
  EXPECT_TRUE(awaitTask(outsider.checkIn("5550100")).is_null());
  EXPECT_TRUE(log.has("Failed to check in VIP: "));
  // True says that the request went through, not that a row was removed; the customer is still
  // there with 50 points.
  EXPECT_TRUE(awaitTask(outsider.delete_("5550100")));
  EXPECT_EQ(customerRow(org.storeA, "5550100")["point"], 50) << "a delete it cannot see removes nothing";
  EXPECT_TRUE(events_test::rows(other.member.client->from("customer_checkin_tb").select()).empty());
}

TEST_F(CouponBackend, CodesAreUpperCasedAndClaimsHonourDatesLimitsAndTheActiveFlag) {
  const Org org("cp-claim");
  CouponService a(org.orgId, org.storeA, *org.member.client);
  CouponService b(org.orgId, org.storeB, *org.member.client);
  CouponDraft draft;
  // Blanks and small letters on purpose: code and name are trimmed and the code is put in capitals
  // before it is stored.
  draft.code = "  summer10 ";
  draft.name = " Summer ";
  draft.type = "PERCENT";
  draft.scope = "ORDER";
  draft.value = 10;
  // One claim uses this coupon up, which the first refusal in the table below relies on.
  draft.maxRedemptions = 1;
  const Json created = awaitTask(a.createCoupon(draft));
  ASSERT_TRUE(created.is_object()) << created.dump();
  EXPECT_EQ(created["code"], "SUMMER10");
  EXPECT_TRUE(created["starts_at"].is_null());
  EXPECT_TRUE(created["expires_at"].is_null());
  EXPECT_EQ(ids(a.coupons()), (std::vector<std::string>{created["id"].get<std::string>()}));
  QCoro::waitFor(b.loadCoupons());
  // The draft does not ask for an org-wide coupon, so store B does not list it.
  EXPECT_TRUE(b.coupons().empty()) << "bound to the store that made it";
  // B cannot list the coupon and still hears that its code is taken: the check looks beyond the
  // store, and compares in capitals after trimming. So a store can learn of a clash before it
  // tries to create the code.
  EXPECT_TRUE(awaitTask(b.isCodeUsed(" summer10")));
  EXPECT_FALSE(awaitTask(b.isCodeUsed("winter")));

  const CouponResult claim = awaitTask(a.redeemCoupon(" summer10 ", "5550100"));
  ASSERT_TRUE(claim.success) << claim.message;
  ASSERT_TRUE(claim.redemptionCode.is_string());
  // The claim makes a redemption with a code of its own. From here on the order works with that
  // code, not with SUMMER10.
  const std::string code = claim.redemptionCode.get<std::string>();
  EXPECT_EQ(awaitTask(a.lookupRedemption(code)).value("coupon_code", std::string()), "SUMMER10");
  const auto active = awaitTask(a.getActiveRedemptionsByPhone("5550100"));
  ASSERT_EQ(active.size(), 1u);
  // The redemption rows bring their coupon along as a nested object, so no second lookup is
  // needed.
  EXPECT_EQ(active[0]["coupon"]["code"], "SUMMER10");
  EXPECT_EQ(awaitTask(a.getRedemptions(created["id"].get<std::string>())).size(), 1u);

  harness().query(
      "INSERT INTO app_public.coupon_tb (org_id, store_id, code, org_wide, active, starts_at) VALUES "
      "($1::uuid, $2::uuid, 'LATER', true, true, now() + interval '1 day'), "
      "($1::uuid, $2::uuid, 'OFF', true, false, NULL)",
      {org.orgId, org.storeA});
  // One coupon for each refusal. "later" is typed in small letters and still finds LATER, so the
  // reason given is its start date and not "not found".
  const std::pair<const char*, const char*> refused[] = {
      {"SUMMER10", "Coupon redemption limit reached"},
      {"later", "Coupon is not valid yet"},
      {"OFF", "Coupon is not active"},
      {"NOPE", "Coupon not found"},
  };
  for (const auto& [coupon, message] : refused) {
    const CouponResult r = awaitTask(a.redeemCoupon(coupon, "5550100"));
    EXPECT_FALSE(r.success) << coupon;
    EXPECT_EQ(r.message, message);
  }
  // A used redemption is no longer found for an order.
  EXPECT_TRUE(awaitTask(a.useRedemption(code, "o-1")));
  // The lookup serves orders that want to apply a redemption, so a used one is left out, and the
  // phone's list of active ones is empty too.
  EXPECT_TRUE(awaitTask(a.lookupRedemption(code)).is_null());
  EXPECT_TRUE(awaitTask(a.getActiveRedemptionsByPhone("5550100")).empty());
}

TEST_F(CouponBackend, AnotherOrganisationCannotReachCustomersOrTheNewProcedures) {
  const Org org("cu-owner");
  const Org other("cu-stranger");
  seedCustomer(org.storeA, "5550100", 50);
  org.seedCard(org.storeA, "9301", true, "20");
  org.seedRedemption("R-93");
  GiftCardService cards(org.orgId, org.storeA, *other.member.client);
  CouponService coupons(org.orgId, org.storeA, *other.member.client);
  CustomerStation station;
  CustomerService customers(org.storeA, *station.context, *other.member.client);

  LogCapture log;
  // The number exists and the card is org-wide, so the null comes from the stranger's session and
  // not from the card.
  EXPECT_TRUE(awaitTask(cards.checkBalance("9301")).is_null());
  EXPECT_TRUE(log.has("Failed to check gift card balance: "));
  EXPECT_TRUE(awaitTask(cards.findByCardNumberInOrg("9301")).is_null());
  // The coupon is seeded by seedRedemption, org-wide and active, so nothing about the coupon
  // itself would refuse the claim.
  EXPECT_FALSE(awaitTask(coupons.redeemCoupon("C-R-93", "5550100")).success);
  EXPECT_TRUE(log.has("Coupon redemption failed: "));
  EXPECT_TRUE(awaitTask(coupons.lookupRedemption("R-93")).is_null());
  EXPECT_TRUE(awaitTask(customers.getByPhone("5550100")).is_null());
  EXPECT_FALSE(awaitTask(customers.redeemPoints("5550100", 1.0)).has_value());
  // An update that reaches no row answers false, whereas delete_ on a customer out of reach
  // answers true.
  EXPECT_FALSE(awaitTask(customers.update("5550100", Json{{"point", 9999}})));
  EXPECT_TRUE(events_test::rows(other.member.client->from("customer_tb").select()).empty());
  EXPECT_EQ(field(harness().query("SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid",
                                  {org.storeA}),
                  "p"),
            "50");
}

// A points spend whose answer is lost, asked again under its reference: spent once.
TEST_F(CustomerBackend, APointsSpendAskedAgainUnderItsReferenceIsSpentOnce) {
  DroppingProxy proxy{QUrl(harness().url())};
  Member member = signInThrough(proxy.url(), "pts-lost-answer");
  const QString store = createStore({&member});
  seedCustomer(store, "5550142", 500);
  // Built without a store context, so the rate is not set in this test; the checks below avoid
  // naming a number of points.
  CustomerService customers(store, *member.client);
  proxy.dropAnswers();
  // No value means no usable answer here. The points may be gone already, which is why the next
  // try keeps the reference.
  EXPECT_EQ(awaitTask(customers.redeemPoints("5550142", 2, std::string("PAY-p-9"))), std::nullopt)
      << "nothing came back";
  proxy.passAnswers();
  EXPECT_GE(proxy.dropped(), 1);
  const auto again = awaitTask(customers.redeemPoints("5550142", 2, std::string("PAY-p-9")));
  ASSERT_TRUE(again.has_value());
  const std::string left = field(
      harness().query("SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = '5550142'",
                      {store}),
      "p");
  // The repeat answers with the balance that is really stored, so the station needs no further
  // read.
  EXPECT_EQ(std::to_string(*again), left);
  EXPECT_LT(std::stoi(left), 500) << "spent";
  // Without a reference the next spend is a spend of its own.
  ASSERT_TRUE(awaitTask(customers.redeemPoints("5550142", 2)).has_value());
  const std::string after = field(
      harness().query("SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = '5550142'",
                      {store}),
      "p");
  // Compares amounts spent and not fixed balances, so it holds at whatever rate applies. If one
  // spend took 20 points, `left` would be 480 and `after` 460, and 40 is twice 20. Had the lost
  // spend counted separately, `left` would be 460 and `after` 440, and 60 is not twice 40.
  EXPECT_EQ(500 - std::stoi(after), 2 * (500 - std::stoi(left))) << "the lost and the repeated spend count once";
}

}  // namespace
}  // namespace kestrio
