// The register's rules below the screen: the recorded order, the keypad's state, the
// pickers' and history's lists, and the batch close's verdict and printed log.
#include <gtest/gtest.h>

#include "app/apps/ecr/ecr_batch.h"
#include "app/apps/ecr/ecr_keypad_model.h"
#include "app/apps/ecr/ecr_order.h"
#include "app/apps/ecr/ecr_transactions.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/reports/report_print_context.h"
#include "app/state/orders/order_session.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

// An empty amount stands for an approval that names none, which the recorder must tell apart from
// an approval of zero. Connection settings and the raw response stay unset, so a test that needs
// them fills them in afterwards.
EcrTransactionResult approvedFor(std::optional<std::string> amount) {
  EcrTransactionResult r;
  r.success = true;
  r.message = "APPROVED";
  r.approvalCode = "A77";
  r.referenceNumber = "R100";
  r.cardType = "VISA";
  r.maskedAccount = "************4242";
  r.entryMode = "Chip";
  r.approvedAmount = std::move(amount);
  return r;
}

// Only the message is set: success keeps its default, and no amount, reference or card data is
// given. The recorder therefore has to fall back to the amount asked, which the declined row
// expects as 12.50.
EcrTransactionResult declined() {
  EcrTransactionResult r;
  r.message = "DECLINED";
  return r;
}

// Returns keys in the map's own iteration order. The expected lists below are not alphabetical, so
// comparing them whole also pins the order in which the recorder inserted the keys.
std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> out;
  for (auto it = map.begin(); it != map.end(); ++it) out.push_back(it.key());
  return out;
}

// A payment station named "pos", which the key order test expects to find again in the payment's
// station field. The name is awaited in the constructor so that it is set before anything is
// recorded.
struct RecordStation : testing::PayStation {
  RecordStation() { EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok()); }
  // Read through a callback rather than copied into the recorder, so a test can change or reset it
  // before calling record.
  std::optional<PaymentProvider> provider = PaymentProvider::pax;
  // Each call builds a new recorder over the same order session. The callback captures this
  // station, so a recorder must not outlive it.
  EcrOrder recorder() {
    EcrOrderStore store = EcrOrderStore::of(*context, [this] { return provider; });
    return EcrOrder(*orders, std::move(store));
  }
  // The recorder is a named local that lives until awaitTask returns, so the task can use it for
  // its whole run. An empty result means nothing was recorded.
  std::optional<EcrOrderResult> record(std::string cents, EcrMode mode, EcrTransactionResult r) {
    EcrOrder o = recorder();
    return awaitTask(o.createEcrOrder(std::move(cents), mode, std::move(r)));
  }
  // Dereferences the lookup without a check, so the id must belong to an order still in the
  // session. Callers first assert that record returned a value.
  const Json& order(const std::string& id) { return *orders->getById(id); }
};

// ---- register orders ----

TEST(EcrOrder, RecordsEachOutcomeWithItsAmountsAndState) {
  // One outcome and the fields it must leave on the line, the payment and the order. The amount
  // asked is 1250 cents in each row, so only the mode and the result vary.
  struct Case {
    const char* name;
    EcrMode mode;
    EcrTransactionResult result;
    const char* lineName;
    const char* lineType;
    const char* unitPrice;
    const char* payAmount;
    const char* status;
    const char* payStatus;
    bool open;
    // The order session reprices after the edit: totals are checked where a card sale
    // was paid (the payments the pricing counts); nullptr leaves them to the pricing.
    const char* remaining;
    // Compared only when remaining is set, so the two are given together or both left null.
    const char* grandTotal;
  };
  // The line carries the amount asked and the payment the amount approved. In the partial sale
  // 1250 is asked and 1000 approved: the line says 12.50, the payment 10.00, and 2.50 remains on
  // an open order. The auth row has the same figures yet closes as paid, because only a sale can
  // be partial. A refund keeps its amount in the line's name and in the payment, while its unit
  // price is 0.00.
  const Case cases[] = {
      {"full sale", EcrMode::sale, approvedFor("1250"), "Credit Sale  $12.50", "DEBIT", "12.50", "12.50", "CLOSED",
       "PAID", false, "0.00", "12.50"},
      {"partial sale", EcrMode::sale, approvedFor("1000"), "Credit Sale  $12.50", "DEBIT", "12.50", "10.00", "OPEN",
       "PARTIAL", true, "2.50", "12.50"},
      {"declined sale", EcrMode::sale, declined(), "Credit Sale (Declined)  $12.50", "DEBIT", "12.50", "12.50",
       "DECLINED", "DECLINED", false, nullptr, nullptr},
      {"auth approved for less is never partial", EcrMode::auth, approvedFor("1000"), "Credit Auth  $12.50", "DEBIT",
       "12.50", "10.00", "CLOSED", "PAID", false, nullptr, nullptr},
      {"refund", EcrMode::refund, approvedFor("1250"), "Credit Refund  $12.50", "CREDIT", "0.00", "12.50", "CLOSED",
       "PAID", false, nullptr, nullptr},
      // An approval naming no amount is the amount asked, not a partial payment of nothing.
      {"approval without amount", EcrMode::sale, approvedFor(std::nullopt), "Credit Sale  $12.50", "DEBIT", "12.50",
       "12.50", "CLOSED", "PAID", false, "0.00", "12.50"},
  };
  // The station is shared by all rows, so the size checks below also show that each recording gets
  // an order of its own instead of adding to an earlier one.
  RecordStation s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto recorded = s.record("1250", c.mode, c.result);
    // A failed assertion ends the whole test here, which keeps the next line from reading the id
    // of an empty result.
    ASSERT_TRUE(recorded);
    const Json& o = s.order(recorded->orderId);
    EXPECT_EQ(o["source"], "ecr");
    EXPECT_EQ(o["type"], "instore");
    EXPECT_EQ(o["kind"], "togo");
    const Json& line = o["data"]["details"].back();
    const Json& pay = o["data"]["pay"].back();
    EXPECT_EQ(o["data"]["details"].size(), 1u);
    EXPECT_EQ(o["data"]["pay"].size(), 1u);
    EXPECT_EQ(line["name"], c.lineName);
    EXPECT_EQ(line["type"], c.lineType);
    EXPECT_EQ(line["unit_price"], c.unitPrice);
    EXPECT_EQ(line["order_id"], recorded->orderId);
    EXPECT_EQ(pay["amount"], c.payAmount);
    EXPECT_EQ(pay["total"], c.payAmount);
    EXPECT_EQ(pay["gw_action"], ecrModeLabel(c.mode));
    EXPECT_EQ(pay["status"], c.result.success ? "APPROVED" : "DECLINED");
    EXPECT_EQ(o["status"], c.status);
    EXPECT_EQ(o["pay_status"], c.payStatus);
    EXPECT_EQ(o["open"], c.open);
    if (c.remaining) {
      EXPECT_EQ(o["data"]["order"]["remaining"], c.remaining);
      EXPECT_EQ(o["data"]["order"]["grand_total"], c.grandTotal);
      EXPECT_EQ(o["data"]["order"]["credit_pay"], true);
    }
    // The default of false lets an absent flag pass as well as an explicit false; only a declined
    // result or a refund has to set its flag to true.
    EXPECT_EQ(o["data"]["order"].value("declined", false), !c.result.success);
    EXPECT_EQ(o["data"]["order"].value("refunded", false), c.mode == EcrMode::refund);
  }
}

// Pins which keys are written and in what order, so adding, dropping or moving a key in the
// recorder means changing these lists too.
TEST(EcrOrder, LineAndPaymentKeepTheirKeysInOrder) {
  RecordStation s;
  EcrTransactionResult r = approvedFor("1250");
  // Supplies the four tcp_ keys expected at the end of ext_info; without connection settings they
  // would not all have a value to show.
  r.tcpSettings = TcpConnectionSettings{"10.0.0.5", "10009", 60000, "TCP"};
  r.rawResponse = Json{{"code", "000000"}};
  const auto recorded = s.record("1250", EcrMode::sale, r);
  ASSERT_TRUE(recorded);
  const Json& o = s.order(recorded->orderId);
  const Json& line = o["data"]["details"][0];
  const Json& pay = o["data"]["pay"][0];
  // The pricing adds its own line totals after the recorded keys.
  std::vector<std::string> lineKeys = keysOf(line);
  // 27 is the length of the list below and must change with it. If the line had fewer keys, resize
  // would pad with empty strings and the comparison would still fail.
  lineKeys.resize(27);
  EXPECT_EQ(lineKeys,
            (std::vector<std::string>{"id", "type", "kind", "uuid", "status", "created_at", "order_id", "name", "lan",
                                      "unit_price", "count", "cat_id", "item_id", "menu_id", "tax", "subs", "parent",
                                      "togo", "seat", "kitchen", "data", "extra_dollar", "extra_dollar_v", "hold",
                                      "hold_min", "hold_till", "release"}));
  std::vector<std::string> payKeys = keysOf(pay);
  // The cashier is there only when the store names one.
  std::erase(payKeys, "cashier");
  EXPECT_EQ(payKeys, (std::vector<std::string>{
                         "type",       "kind",       "id",       "status",     "station",  "gw_kind",    "gw_action",
                         "gw_status",  "trans_id",   "last4",    "card_type",  "cust_name", "msg",       "mode",
                         "action",     "method",     "total",    "amount",     "tender",   "tip",        "cd",
                         "order_id",   "master_id",  "created_at", "entry_mode", "ext_info", "subs",     "orig",
                         "gateway"}));
  EXPECT_EQ(keysOf(pay["ext_info"]),
            (std::vector<std::string>{"approval_code", "reference_number", "card_type", "masked_account", "entry_mode",
                                      "response_message", "raw_response", "tcp_ip", "tcp_port", "tcp_timeout",
                                      "tcp_comm_type"}));
  EXPECT_EQ(keysOf(line["data"]), (std::vector<std::string>{"ecr_mode", "ref_number", "approval_code", "card_type",
                                                            "masked_account", "entry_mode"}));
  // The line's description joins card type, masked account, entry mode, approval code and
  // reference with " | ", in that order.
  EXPECT_EQ(line["lan"], "VISA | ************4242 | Chip | Auth: A77 | Ref: R100");
  EXPECT_EQ(line["id"], line["uuid"]);
  EXPECT_EQ(pay["ext_info"]["tcp_ip"], "10.0.0.5");
  EXPECT_EQ(pay["ext_info"]["raw_response"], (Json{{"code", "000000"}}));
  EXPECT_EQ(pay["gw_kind"], "PAX");
  EXPECT_EQ(pay["gateway"], "PAX");
  EXPECT_EQ(pay["station"], "pos");
  EXPECT_EQ(pay["last4"], "4242");
}

// Covers the other connection kind together with a station that has no payment provider: the sale
// is still recorded, with "Unknown" as its gateway.
TEST(EcrOrder, WlanSettingsAndAStationWithoutProvider) {
  RecordStation s;
  s.provider.reset();
  EcrTransactionResult r = approvedFor("500");
  r.wlanSettings = WlanConnectionSettings{"10.0.0.9", 35779, "app-1", 60000};
  const auto recorded = s.record("500", EcrMode::sale, r);
  ASSERT_TRUE(recorded);
  const Json& pay = s.order(recorded->orderId)["data"]["pay"][0];
  EXPECT_EQ(pay["gw_kind"], "Unknown");
  EXPECT_EQ(pay["gateway"], "Unknown");
  EXPECT_EQ(pay["ext_info"]["wlan_ip"], "10.0.0.9");
  EXPECT_EQ(pay["ext_info"]["wlan_app_id"], "app-1");
  // The connection keys follow the settings that were given, so a WLAN result must not leave TCP
  // keys behind, not even empty ones.
  EXPECT_FALSE(pay["ext_info"].contains("tcp_ip"));
}

// Odd input gives a usable text instead of an error: an account shorter than four characters comes
// back whole, a missing one as empty text, and an amount that is not a number as "0.00". A lone
// "5" is five cents, so it needs padding to "0.05".
TEST(EcrOrder, HelpersReadAccountsAndAmounts) {
  const std::pair<std::optional<std::string>, const char*> accounts[] = {
      {"************1234", "1234"}, {"12", "12"}, {std::nullopt, ""}, {"", ""}, {"4111-1111-1111-9876", "9876"}};
  for (const auto& [masked, last4] : accounts) EXPECT_EQ(EcrOrder::_extractLast4(masked), last4);
  const std::pair<const char*, const char*> amounts[] = {{"1250", "12.50"}, {"5", "0.05"}, {"abc", "0.00"}, {"", "0.00"}};
  for (const auto& [cents, dollars] : amounts) EXPECT_EQ(EcrOrder::_formatAmount(cents), dollars) << cents;
  // A missing raw response becomes a JSON null.
  EXPECT_TRUE(EcrOrder::_serializeRawResponse(std::nullopt).is_null());
}

// These two modes take no payment, so even an approved result with an amount must give an empty
// answer.
TEST(EcrOrder, BatchAndSettingsRecordNothing) {
  RecordStation s;
  for (EcrMode mode : {EcrMode::batch, EcrMode::settings}) {
    EXPECT_FALSE(s.record("100", mode, approvedFor("100")));
  }
  // The empty answer alone would not show that no order was created and then left behind, so the
  // session itself is checked.
  EXPECT_TRUE(s.orders->all().empty());
}

// Recording creates the order first and adds the line and payment to it afterwards. This test
// breaks the order between those steps and expects the recorder to take it away again.
TEST(EcrOrder, AFailedStoreLeavesNoHalfRecord) {
  RecordStation s;
  // Another writer replaces the new order with one whose data cannot take a line.
  bool broke = false;
  // Runs on the session's change signal, which is how the test gets in after the order appears but
  // before its line is added.
  QObject::connect(s.orders.get(), &BaseOrderSession::ordersChanged, s.orders.get(), [&] {
    if (broke) return;
    for (const Json* o : s.orders->all()) {
      if (o->value("source", std::string()) != "ecr") continue;
      // Set before replaceOrder, so that a change signal raised by the replacement itself returns
      // at once instead of replacing the order again.
      broke = true;
      Json copy = *o;
      // Text in place of the map leaves no details or pay list to append to, so the following edit
      // has to fail. The source stays "ecr", which lets the last check recognise the order if it
      // remains.
      copy["data"] = "not a map";
      s.orders->replaceOrder(copy["uuid"].get<std::string>(), copy);
    }
  });
  EXPECT_FALSE(s.record("1250", EcrMode::sale, approvedFor("1250")));
  // Without this check the test could pass for another reason, with the replacement never having
  // happened.
  EXPECT_TRUE(broke);
  for (const Json* o : s.orders->all()) EXPECT_NE(o->value("source", std::string()), "ecr") << o->dump();
}

// ---- keypad ----

struct Calls {
  // One text per handler call, in call order, so a single comparison shows which handler ran, with
  // what, and that no other did.
  std::vector<std::string> log;
  // The handlers capture this object, so it must outlive the model they are given to. The tests
  // declare it before the model for that reason.
  EcrKeypadHandlers handlers() {
    EcrKeypadHandlers h;
    h.onSale = [this](std::int64_t c) { log.push_back("sale " + std::to_string(c)); };
    // A simple refund carries no reference, while onRefund below also receives the picked payment.
    // The different log texts let a test tell which path a submit took.
    h.onSimpleRefund = [this](std::int64_t c) { log.push_back("simple refund " + std::to_string(c)); };
    h.onRefund = [this](EcrPaymentContext ctx, std::int64_t c) {
      log.push_back("refund " + ctx.referenceNumber() + " " + std::to_string(c));
    };
    h.onVoid = [this](EcrPaymentContext ctx) { log.push_back("void " + ctx.referenceNumber()); };
    h.onTipAdjust = [this](EcrPaymentContext ctx, std::int64_t c) {
      log.push_back("tip " + ctx.referenceNumber() + " " + std::to_string(c));
    };
    return h;
  }
};

// Goes through the same conversion as stored money, which accepts a Json value: "12.50" gives
// 1250.
std::int64_t cents(const char* dollars) { return recordMoneyToCents(Json(dollars)); }

// Builds a history entry as if read from a stored sale. Amount and tip each appear as text in the
// payment and as cents in the entry, both derived from the same argument so that they cannot
// disagree.
EcrTransactionInfo saleEntry(const char* ref, const char* amount, const char* tip = "0.00") {
  EcrTransactionInfo e;
  e.orderId = std::string("o-") + ref;
  e.dailySeq = 7;
  e.transId = ref;
  e.amount = amount;
  e.amountCents = cents(amount);
  e.action = "SALE";
  e.payment = Json{{"trans_id", ref}, {"amount", amount}, {"tip", tip}, {"gw_kind", "PAX"}};
  e.tipCents = cents(tip);
  return e;
}

TEST(EcrKeypadModel, KeysBuildTheAmountInCents) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // "<" backspace, "C" clear
    const char* amount;
    const char* shown;
  };
  // The limit is ten digits, and a key that would pass it is dropped whole. With nine digits
  // typed, "00" would make eleven, so neither zero is taken, while the single "5" after it still
  // fits. Leading zeros never pile up: "0", "00", "0" stays "0".
  const Case cases[] = {
      {"five then double zero", {"5", "00"}, "500", "$5.00"},
      {"zero stays zero", {"0", "00", "0"}, "0", "$0.00"},
      {"backspace of one digit", {"7", "<"}, "0", "$0.00"},
      {"backspace drops the last", {"1", "2", "3", "<"}, "12", "$0.12"},
      {"clear", {"4", "4", "C"}, "0", "$0.00"},
      {"ten digits and no eleventh", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1"}, "1234567890",
       "$12345678.90"},
      {"double zero ignored at nine digits, one digit taken",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "00", "5"}, "1234567895", "$12345678.95"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    // A new model for each row, so no amount carries over from the row before.
    EcrKeypadModel m(calls.handlers(), [] { return PaymentProvider::pax; });
    for (const std::string& k : c.keys) {
      if (k == "<") m._onBackspace();
      else if (k == "C") m._onClear();
      else m._onDigit(k);
    }
    EXPECT_EQ(m.amount(), c.amount);
    EXPECT_EQ(EcrKeypadModel::_formatAmount(m.amount()), c.shown);
  }
}

// Walks one model through the modes in sequence, so each step starts from the amount and picks the
// previous one left. The log compared near the end covers every submit made on the way.
TEST(EcrKeypadModel, ModesMenuAndSubmit) {
  Calls calls;
  std::optional<PaymentProvider> provider = PaymentProvider::pax;
  // The provider is captured by reference and looked up when needed, so changing the variable
  // midway changes what the model offers without building a new one.
  EcrKeypadModel m(calls.handlers(), [&] { return provider; });
  EXPECT_FALSE(m.submitEnabled());
  m._onDigit("5");
  EXPECT_TRUE(m.submitEnabled());
  m._onSubmit();
  // VOID keeps the amount; TRANSACTIONS, BATCH and SETTINGS clear it.
  m.chooseMode(EcrMode::void_);
  // The 5 has outlived both the submit and the change of mode, so submitting does not clear the
  // amount by itself.
  EXPECT_EQ(m.amount(), "5");
  for (EcrMode mode : {EcrMode::transactions, EcrMode::batch, EcrMode::settings}) {
    // Going back to SALE and typing a digit gives each pass an amount other than zero, without
    // which the check for "0" would prove nothing.
    m.chooseMode(EcrMode::sale);
    m._onDigit("9");
    m.chooseMode(mode);
    EXPECT_EQ(m.amount(), "0") << ecrModeLabel(mode);
    EXPECT_FALSE(m.showsSubmit());
  }
  // REFUND on PAX: the typed amount, even with a pick.
  m.chooseMode(EcrMode::refund);
  // No digit is typed after this pick, so the 1250 in the log comes from its 12.50. On PAX the
  // submit still goes to the simple refund, without the reference.
  m._refundTransaction(saleEntry("R1", "12.50"));
  EXPECT_EQ(m.content(), EcrContent::digitPad);
  m._onSubmit();
  // REFUND on a network CodePay terminal: only the pick.
  provider = PaymentProvider::codepayWlan;
  EXPECT_EQ(m.content(), EcrContent::refundPicker);
  EXPECT_EQ(m.amountBox(), EcrAmountBox::refundHeader);
  m._onSubmit();
  // TIP with a pick and a tip of 0 is enabled and sends 0 cents.
  m.chooseMode(EcrMode::adjust);
  const auto adjustable = _getAdjustableTransactions({});
  EXPECT_TRUE(adjustable.empty());
  AdjustableTransaction pick = saleEntry("R2", "20.00").toAdjustable();
  m.pickAdjust(pick);
  // The amount is 0 here, which disabled the submit in SALE; with a pick in this mode it is a
  // valid tip.
  EXPECT_TRUE(m.submitEnabled());
  EXPECT_FALSE(m.showsModeIndicator());
  m._onSubmit();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"sale 5", "simple refund 1250", "refund R1 1250", "tip R2 0"}));
  EXPECT_EQ(EcrKeypadModel::menuModes(false),
            (std::vector<EcrMode>{EcrMode::sale, EcrMode::refund, EcrMode::void_, EcrMode::transactions,
                                  EcrMode::settings}));
  EXPECT_EQ(EcrKeypadModel::menuModes(true).size(), 7u);
}

// A true result means the press was used up inside the model; false leaves it to the caller. One
// press undoes one step, the pick before the mode.
TEST(EcrKeypadModel, BackPressUndoesPicksThenModes) {
  Calls calls;
  EcrKeypadModel m(calls.handlers(), [] { return PaymentProvider::pax; });
  // Picking from the history also switches the mode, here from the initial SALE to VOID.
  m._voidTransaction(saleEntry("R3", "4.00"));
  m._onDigit("3");
  EXPECT_TRUE(m.handleBackPress());  // the pick goes, VOID stays
  EXPECT_EQ(m.mode(), EcrMode::void_);
  EXPECT_FALSE(m.selectedVoid());
  EXPECT_EQ(m.amount(), "3");
  EXPECT_TRUE(m.handleBackPress());  // back to SALE
  EXPECT_EQ(m.mode(), EcrMode::sale);
  EXPECT_EQ(m.amount(), "0");
  m._onDigit("8");
  EXPECT_FALSE(m.handleBackPress());  // SALE leaves the screen, amount and all
  m._adjustTipTransaction(saleEntry("R4", "10.00", "2.50"));
  EXPECT_EQ(m.amount(), "250");  // the new tip starts at the old one
  // Dropping a tip pick also resets the amount, since the 250 came from that pick. Dropping the
  // void pick above left the typed 3 alone.
  EXPECT_TRUE(m.handleBackPress());
  EXPECT_EQ(m.mode(), EcrMode::adjust);
  EXPECT_EQ(m.amount(), "0");
  // A pick survives a trip through the menu.
  m._voidTransaction(saleEntry("R5", "1.00"));
  m.chooseMode(EcrMode::sale);
  m.chooseMode(EcrMode::void_);
  ASSERT_TRUE(m.selectedVoid());
  EXPECT_EQ(m.selectedVoid()->transId, "R5");
}

// ---- lists over seeded register orders ----

Json payment(const char* ref, const char* action, const char* status = "APPROVED", const char* amount = "10.00") {
  // The action is stored under two keys, gw_action and action, which start out equal; a test
  // overwrites one of them to see which is believed.
  return Json{{"id", std::string("p-") + ref}, {"trans_id", ref},   {"gw_action", action}, {"action", action},
              {"status", status},             {"amount", amount},  {"tip", "0.00"},       {"gateway", "PAX"},
              {"created_at", "2024-03-09 13:05:00"}};
}

// Keys in extra replace those set above, such as a status of "VOIDED" over "CLOSED". This works on
// the top level only, so a change inside data has to be made on the returned order.
Json ecrOrder(const char* id, int seq, std::vector<Json> pays, Json extra = Json::object()) {
  Json o{{"uuid", id}, {"source", "ecr"}, {"daily_seq", seq}, {"status", "CLOSED"},
         {"data", {{"order", Json::object()}, {"pay", pays}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
  return o;
}

// Takes any list whose entries have a transId, since the pickers and the history return different
// entry types.
std::vector<std::string> refs(const auto& list) {
  std::vector<std::string> out;
  for (const auto& t : list) out.push_back(t.transId);
  return out;
}

// Each payment differs from a plain approved sale in one respect, so its presence or absence in a
// list points to one rule. The expected lists run from the highest daily_seq down, with the
// payments of one order in stored order.
TEST(EcrTransactions, EachModeOffersItsOwnPayments) {
  Json declinedPay = payment("D1", "SALE", "DECLINED");
  Json noRef = payment("", "SALE");
  Json voidOverSale = payment("V1", "VOID");
  // Now gw_action says VOID and action says SALE. The payment appears in no picker, so gw_action
  // is the one that counts.
  voidOverSale["action"] = "SALE";
  Json paxRefund = payment("RF1", "REFUND");
  Json wlanRefund = payment("RF2", "REFUND");
  wlanRefund["gateway"] = "CodePay WLAN";
  Json zero = payment("Z1", "SALE", "APPROVED", "0.00");
  Json refunded = payment("RD1", "SALE");
  refunded["refunded"] = true;
  Json voidedPay = payment("VD1", "SALE");
  voidedPay["voided"] = true;
  // Amounts stored with one decimal: the entry keeps "12.5" as written, while the cents are 1250,
  // the tip reads "2.50" and the total 12.5 + 2.5 reads "15.00".
  Json odd = payment("O1", "SALE", "APPROVED", "12.5");
  odd["tip"] = "2.5";
  std::vector<Json> orders{
      ecrOrder("a", 1, {declinedPay, noRef, voidOverSale}),
      ecrOrder("b", 2, {paxRefund, wlanRefund, zero}),
      ecrOrder("c", 3, {refunded, voidedPay, odd}),
      ecrOrder("d", 4, {payment("VO1", "SALE")}, Json{{"status", "VOIDED"}}),
      Json{{"uuid", "e"}, {"source", "pos"}, {"daily_seq", 5}, {"data", {{"pay", {payment("POS1", "SALE")}}}}},
      ecrOrder("f", 6, {Json("not a map"), payment("S1", "sale")}),
  };
  // The day holds pointers into the orders vector, so that vector must be complete before this
  // loop and must not grow or go away while day is used.
  DayOrders day;
  for (const Json& o : orders) day.push_back(&o);

  // The zero sale Z1 can still take a tip but is missing from the refunds below, where there would
  // be nothing to pay back. The lower-case "sale" of S1 is not accepted by any picker.
  EXPECT_EQ(refs(_getAdjustableTransactions(day)), (std::vector<std::string>{"RD1", "VD1", "O1", "Z1"}));
  EXPECT_EQ(refs(_getRefundableTransactions(day)), (std::vector<std::string>{"VD1", "O1"}));
  const auto voidable = _getVoidableTransactions(day);
  // A refunded sale has paid its money back: it is offered for neither.
  EXPECT_EQ(refs(voidable), (std::vector<std::string>{"VO1", "O1", "RF1", "Z1"}));
  // The void picker lists the payment of a voided order but marks it, whereas the history below
  // offers no action for that same payment.
  EXPECT_TRUE(voidable[0].isOrderVoided);
  EXPECT_FALSE(voidable[1].isOrderVoided);

  const auto refundable = _getRefundableTransactions(day);
  EXPECT_EQ(refundable[1].amount, "12.5");
  EXPECT_EQ(refundable[1].amountCents, 1250);
  EXPECT_EQ(refundable[1].tipAmount(), "2.50");

  // The history lists every payment with an action, and what each offers.
  const auto history = _getAllEcrTransactions(day);
  // A missing entry is reported as a failure and replaced by a blank one, so the remaining offers
  // are still checked.
  auto entry = [&](const std::string& ref) {
    for (const auto& e : history)
      if (e.transId == ref) return e;
    ADD_FAILURE() << "no entry " << ref;
    return EcrTransactionInfo{};
  };
  struct Offer {
    const char* ref;
    bool tip, refund, voidIt;
  };
  // RF1 and RF2 differ only in gateway: a refund can be voided on PAX but not on CodePay WLAN. S1
  // is found at all only if the entry before it that is not a map is skipped without giving up the
  // rest of the order.
  const Offer offers[] = {{"RF1", false, false, true}, {"RF2", false, false, false}, {"D1", false, false, false},
                          {"VO1", false, false, false}, {"O1", true, true, true},  {"S1", false, false, false},
                          {"RD1", true, false, false}};
  for (const Offer& o : offers) {
    const EcrTransactionInfo e = entry(o.ref);
    EXPECT_EQ(e.canAdjustTip(), o.tip) << o.ref;
    EXPECT_EQ(e.canRefund(), o.refund) << o.ref;
    EXPECT_EQ(e.canVoid(), o.voidIt) << o.ref;
  }
  // The colour treats "sale" and "SALE" alike, although the lower-case payment is offered no
  // action.
  EXPECT_EQ(entry("S1").actionColor(), entry("O1").actionColor());
  EXPECT_EQ(entry("O1").totalAmount(), "15.00");
  EXPECT_EQ(history.front().dailySeq, 6);
}

TEST(EcrTransactions, ARefundedOrderIsNoLongerOfferedForRefundOrVoid) {
  Json o = ecrOrder("a", 1, {payment("R1", "SALE")});
  // The flag sits on the order and not on the payment, which itself still looks like a plain
  // approved sale. The history must keep listing it and only withdraw the two actions.
  o["data"]["order"]["refunded"] = true;
  const DayOrders day{&o};
  const auto history = _getAllEcrTransactions(day);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_FALSE(history[0].canRefund());
  EXPECT_FALSE(history[0].canVoid());
}

// Hour 0 shows as 12 AM and hour 13 as 1 PM, with no leading zero on the hour but two digits for
// the minutes. A "T" separator and fractions of a second are accepted, and text that is not a time
// comes back unchanged.
TEST(EcrTransactions, TimeOfDayTexts) {
  const std::pair<const char*, const char*> cases[] = {{"2024-03-09 00:07:09", "12:07 AM"},
                                                        {"2024-03-09 13:05:00", "1:05 PM"},
                                                        {"2024-03-09T12:30:00.123", "12:30 PM"},
                                                        {"2024-03-09 09:00:00", "9:00 AM"},
                                                        {"yesterday", "yesterday"},
                                                        {"", ""}};
  for (const auto& [stored, shown] : cases) EXPECT_EQ(ecrTimeText(stored), shown) << stored;
}

// ---- batch close ----

TEST(EcrBatch, SuccessCodes) {
  // Two leading zeros are enough, with or without more digits, but a single "0" is not. "100023"
  // passes without them and has to match in full: "10023" fails.
  const std::pair<const char*, bool> cases[] = {{"000000", true}, {"100023", true}, {"00", true},  {"001", true},
                                                {"0", false},     {"", false},      {"10023", false}, {"A00", false}};
  for (const auto& [code, ok] : cases) EXPECT_EQ(EcrBatch::isBatchSuccess(code), ok) << code;
}

TEST(EcrBatch, PrintableLogCutsLongLinesAndFramesThem) {
  ReportPrintContext c;
  c.storeData = Json{{"name", "Main"}};
  c.operatorName = "Dana";
  c.station = "pos";
  c.printTime = "2025-03-01 22:15:07";
  // The first line is 12 characters over the 48 that fit, and the second is short enough to pass
  // through unchanged.
  const QString log = QString(60, QLatin1Char('x')) + "\nshort\n";
  const QString out = EcrBatch::_buildPrintableBatchLog(log, c);
  // A hex escape takes in every hex digit that follows it, so the spaces after \x01 also keep the
  // B and A of BATCH out of it.
  static const char head[] = "\x1D\x21\x11\x1B\x45\x01      BATCH CLOSE\n\x1B\x45";
  // The size minus one drops the array's own closing zero. The zero bytes that do belong to the
  // output are added as one-byte arrays, because appending a plain literal would stop at the first
  // zero.
  const QByteArray title = QByteArray(head, sizeof(head) - 1) + QByteArray(1, '\0') +
                           QByteArray("\x1D\x21", 2) + QByteArray(1, '\0') + "\n" + QByteArray(48, '=') + "\n";
  // Compared as Latin-1 bytes because the title contains control characters, and printed as hex on
  // failure since they would not show as text.
  EXPECT_TRUE(out.toLatin1().contains(title)) << out.toLatin1().toHex(' ').toStdString();
  // The rest of a long line is dropped, not wrapped: wrapping would put the other 12 characters
  // between the cut line and "short".
  EXPECT_TRUE(out.contains(QString(48, QLatin1Char('x')) + "\nshort\n\n"));
  EXPECT_FALSE(out.contains(QString(49, QLatin1Char('x'))));
  EXPECT_TRUE(out.contains("Cashier: Dana\nStation: pos\nPrinted: 2025-03-01 22:15:07\n"));
}

}  // namespace
}  // namespace kestrio
