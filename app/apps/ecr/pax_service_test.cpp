// The PAX service through the program's messenger, the bridge's Set, Transaction
// and Batch groups and the simulated terminal, over an open store's SDK objects;
// and what its replies mean for the payment records.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QTemporaryDir>
#include <functional>

#include "app/apps/ecr/pax_service.h"
#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/transaction_data.h"
#include "app/services/terminal/poslink_providers.h"
#include "app/state/store/store_providers.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio {
namespace {

using namespace POSLinkTransaction;
using POSLinkBatch::BatchBatchCloseResponse;
using terminal::ComText;
using terminal::SimulatedTerminalLibrary;
using Script = SimulatedTerminalLibrary::TransactionScript;

// ------------------------------------------------------------ reply mapping

TransactionDoCreditResponse reply(std::optional<std::string> code, std::optional<std::string> message) {
  // Only the code and message are filled in. The account, amount, host and trace blocks stay
  // absent, so a test that needs one has to create it first.
  TransactionDoCreditResponse r;
  r.responseCode = std::move(code);
  r.responseMessage = std::move(message);
  return r;
}

// Success follows from the code alone and the text from the message. A missing or empty message
// falls back to "Approved" or "Declined" according to the code, so code "00" without a message
// still shows "Approved".
TEST(PaxReplyMapping, OnlyTheApprovalCodesApprove) {
  struct Case {
    std::optional<std::string> code, message;
    bool success;
    const char* shown;
  };
  // The rows keep an absent value and an empty string apart because both can arrive and both must
  // decline. "Connect Error" stands here in the code's place: text that is not one of the two
  // approval codes declines like an unknown number.
  const std::vector<Case> cases = {
      {"000000", "APPROVED", true, "APPROVED"},
      {"00", std::nullopt, true, "Approved"},
      {"000000", std::nullopt, true, "Approved"},
      {"", std::nullopt, false, "Declined"},
      {"", "", false, "Declined"},  // what the bridge reads from a reply the library left blank
      {std::nullopt, std::nullopt, false, "Declined"},
      {"000100", "DECLINE", false, "DECLINE"},
      {"000100", std::nullopt, false, "Declined"},
      {"Connect Error", std::nullopt, false, "Declined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.value_or("(absent)") + " / " + c.message.value_or("(absent)"));
    const EcrTransactionResult r = PaxService::ecrResultFromPaxResponse(reply(c.code, c.message));
    EXPECT_EQ(r.success, c.success);
    EXPECT_EQ(r.message, c.shown);
    // An assertion rather than an expectation, since the next check dereferences the optional.
    ASSERT_TRUE(r.rawResponse.has_value());
    // The raw reply keeps the difference that the shown text hides: an absent code is stored as
    // JSON null and an empty one as "", though both read "Declined".
    EXPECT_EQ((*r.rawResponse)["responseCode"], c.code ? Json(*c.code) : Json(nullptr));
  }
}

TEST(PaxReplyMapping, CardValuesAndEntryModes) {
  // Both cameras share one text, so the mapping cannot be reversed. NotSet gives no value at all
  // rather than an empty text, which lets a payment record tell an unknown entry from a known one.
  const std::vector<std::pair<TransactionEntryMode, std::optional<std::string>>> modes = {
      {TransactionEntryMode::NotSet, std::nullopt},
      {TransactionEntryMode::Manual, "Manual"},
      {TransactionEntryMode::Swipe, "Swipe"},
      {TransactionEntryMode::Contactless, "Contactless"},
      {TransactionEntryMode::LaserScanner, "Scanner"},
      {TransactionEntryMode::Chip, "Chip"},
      {TransactionEntryMode::ChipFallBackSwipe, "Chip Fallback"},
      {TransactionEntryMode::FrontCamera, "Camera"},
      {TransactionEntryMode::RearCamera, "Camera"},
  };
  for (const auto& [mode, text] : modes) {
    TransactionDoCreditResponse r = reply("000000", "APPROVED");
    // The account block is optional and must exist before its entry mode can be written.
    r.accountInformation = TransactionAccountResponse();
    r.accountInformation->entryMode = mode;
    EXPECT_EQ(PaxService::ecrResultFromPaxResponse(r).entryMode, text) << valueName(mode);
  }

  // The values come from four separate optional blocks: host, trace, account and amount. Filling
  // all of them in one reply shows that each result field reads from its own block.
  TransactionDoCreditResponse r = reply("000000", "APPROVED");
  r.hostInformation = TransactionHostInformationResponse();
  r.hostInformation->authorizationCode = "A00042";
  r.traceInformation = TransactionTraceResponse();
  r.traceInformation->referenceNumber = "000000000007";
  r.accountInformation = TransactionAccountResponse();
  r.accountInformation->account = "************4242";
  r.accountInformation->cardType = TransactionCardType::MasterCard;
  r.amountInformation = TransactionAmountResponse();
  r.amountInformation->approvedAmount = "1250";
  // The link is not part of the reply. The mapper copies the one it is given into the result, so
  // the payment can keep the settings it was made over.
  TcpConnectionSettings link{"10.0.0.5", "10009", 30000, "TCP"};
  const EcrTransactionResult mapped = PaxService::ecrResultFromPaxResponse(r, link);
  EXPECT_EQ(mapped.approvalCode, "A00042");
  EXPECT_EQ(mapped.referenceNumber, "000000000007");
  EXPECT_EQ(mapped.maskedAccount, "************4242");
  EXPECT_EQ(mapped.cardType, "MasterCard");
  EXPECT_EQ(mapped.approvedAmount, "1250");
  // The account block is present here but its entry mode was never assigned, and that still has to
  // give no value.
  EXPECT_FALSE(mapped.entryMode.has_value());
  ASSERT_TRUE(mapped.tcpSettings.has_value());
  EXPECT_EQ(mapped.tcpSettings->ip, "10.0.0.5");

  // An approval without any blocks is still an approval. Its details stay absent instead of
  // turning into empty strings, and without a link argument no settings are invented.
  const EcrTransactionResult bare = PaxService::ecrResultFromPaxResponse(reply("000000", "OK"));
  EXPECT_FALSE(bare.approvalCode || bare.referenceNumber || bare.cardType || bare.approvedAmount || bare.tcpSettings);
}

// A successful close with totals builds its own summary in place of the reply's "OK". The debit
// figures were never set and count as zero. The batch number is returned as the reference number.
TEST(PaxReplyMapping, BatchCloseSummaryAndFailures) {
  BatchBatchCloseResponse closed;
  closed.responseCode = "000000";
  closed.responseMessage = "OK";
  closed.totalCount = POSLinkBatch::BatchTotalCount();
  closed.totalCount->creditCount = "3";
  closed.totalAmount = POSLinkBatch::BatchTotalAmount();
  closed.totalAmount->creditAmount = "1250";
  closed.hostInformation = POSLinkBatch::BatchHostInformationResponse();
  closed.hostInformation->batchNumber = "17";
  const EcrTransactionResult r = PaxService::ecrResultFromBatchResponse(closed);
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.message, "Batch closed successfully\nCredit: 3 txns, $12.5\nDebit: 0 txns, $0.0");
  EXPECT_EQ(r.referenceNumber, "17");

  // Cents become dollars with trailing zeros dropped but at least one decimal kept: 1234 gives
  // 12.34, 1250 gives 12.5 and 100 gives 1.0. Text that is not a number counts as zero.
  const std::vector<std::pair<const char*, const char*>> dollars = {{"1234", "12.34"}, {"100", "1.0"}, {"x", "0.0"}};
  for (const auto& [cents, shown] : dollars) {
    closed.totalAmount->creditAmount = cents;
    // The newline in the searched text matters twice. It marks the end of the amount, so "1.00"
    // would not pass for "1.0", and it ties the match to the credit line, since the debit line
    // also reads $0.0 but ends the message.
    EXPECT_NE(PaxService::ecrResultFromBatchResponse(closed).message.find(std::string("$") + shown + "\n"),
              std::string::npos)
        << cents;
  }

  struct Case {
    std::optional<std::string> code, message;
    bool success;
    const char* shown;
  };
  // None of these replies carries totals, so the text is the reply's message or, when that is
  // missing or empty, a fallback chosen by success. The row with an empty code and "OK" shows that
  // a friendly message does not make a close succeed.
  const std::vector<Case> cases = {
      {"000000", std::nullopt, true, "Batch Closed"},  // no totals: no summary
      {"00", "CLOSED", true, "CLOSED"},
      {std::nullopt, std::nullopt, false, "Batch Failed"},
      {"", "OK", false, "OK"},
      {"", "", false, "Batch Failed"},
      {"Connect Error", std::nullopt, false, "Batch Failed"},
      {"100023", "NO TRANSACTIONS", false, "NO TRANSACTIONS"},
  };
  for (const Case& c : cases) {
    BatchBatchCloseResponse b;
    b.responseCode = c.code;
    b.responseMessage = c.message;
    const EcrTransactionResult got = PaxService::ecrResultFromBatchResponse(b);
    EXPECT_EQ(got.success, c.success) << c.code.value_or("(absent)");
    EXPECT_EQ(got.message, c.shown) << c.code.value_or("(absent)");
  }
}

TEST(PaxRequestTable, AKeyLandsOnTheFirstEntryThatContainsIt) {
  poslink::Table table = poslink::TransactionReqData::doCreditData();
  const poslink::FieldValue voidType(poslink::enumValueOf(TransactionTransactionType::Void));
  // The key is a substring, and "transactionType" also occurs in the longer
  // motoECommerceInformation_transactionType. The right entry is hit only because the request's
  // own type comes earlier in the table, so reordering the table can redirect this write.
  PaxService::_updateDataSourceValue(table, "transactionType", voidType);
  const std::string req = "Transaction_Request_DoCreditRequest-";
  EXPECT_EQ((*poslink::findEntry(table, req + "transactionType"))["kValue"], voidType);
  EXPECT_NE((*poslink::findEntry(table, req + "motoECommerceInformation_transactionType"))["kValue"], voidType);
  // No entry holds the key: nothing changes (texts, flags and menus compared).
  const poslink::Table before = poslink::deepCopy(table);
  PaxService::_updateDataSourceValue(table, "noSuchField", poslink::FieldValue("x"));
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Nested field lists are left out because their entries compare by identity, and a deep copy
    // holds different entries even when nothing has changed.
    if ((*table[i])["kValue"].is<poslink::FieldList>()) continue;
    EXPECT_EQ((*table[i])["kValue"], (*before[i])["kValue"]) << i;
  }
}

// ------------------------------------------------------------ through the bridge

class PaxServiceE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    box = LocalBox::openFile(dir.filePath("prefs.db"), "prefs");
    ASSERT_TRUE(box && box->isOpen());
    prefs = std::make_unique<Preferences>(box);
    // The station's link is saved before the providers are created from these preferences. The
    // tests later expect this address in the settings the terminal library receives.
    prefs->setInt("TYPE", 1);
    prefs->setString("IP", "127.0.0.1");
    prefs->setString("PORT", "10009");
    // All three groups are registered on the messenger that the service under test also uses, so
    // its calls pass through the real channel encoding before they reach the simulated library.
    POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
    POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
    POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, &batchHost);
    for (const poslink::PoslinkProvider& p : poslink::getPoslinkProviders(messenger, *prefs)) p.provide(providers);
  }
  // Waits in a nested event loop until the coroutine finishes, which lets a test read as plain
  // sequential steps.
  EcrTransactionResult run(QCoro::Task<EcrTransactionResult> task) { return QCoro::waitFor(std::move(task)); }
  // The credit request the terminal got last, by field.
  std::shared_ptr<const terminal::SimulatedObject> lastRequest() const {
    // The helpers below dereference the request they are given, so a test has to run a card
    // operation before it inspects this result.
    const auto calls = library.transactionCalls();
    return calls.empty() ? nullptr : calls.back().request;
  }
  static std::optional<ComText> textAt(const std::shared_ptr<const terminal::SimulatedObject>& request,
                                       const char* block, const char* field) {
    // A missing block or a value that is not text gives nullopt. Comparing with u"" therefore
    // proves that the field was sent empty, not merely that it was absent.
    const auto object = request->object(block);
    if (!object) return std::nullopt;
    const terminal::PropertyValue v = object->value(field);
    if (const auto* t = std::get_if<ComText>(&v)) return *t;
    return std::nullopt;
  }
  static std::int32_t typeOf(const std::shared_ptr<const terminal::SimulatedObject>& request) {
    // std::get throws when the value holds another type, so a request without an integer type
    // fails the test instead of yielding a made-up number.
    return std::get<std::int32_t>(request->value("transactionType"));
  }

  // Declaration order is also lifetime order. The library outlives the session, the session
  // outlives the three hosts, and the messenger that points at the hosts goes before them. The
  // service comes last because it keeps references to the providers and the messenger. It is built
  // while the providers are still empty and sees them once SetUp has filled them.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<Preferences> prefs;
  SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkSet::POSLinkPluginSet setHost{session};
  POSLinkTransaction::POSLinkPluginTransaction transactionHost{session};
  POSLinkBatch::POSLinkPluginBatch batchHost{session};
  host::HostMessenger messenger;
  StoreProviders providers;
  PaxService pax{providers, messenger};
};

// A sale given its own reference (the one its intent keeps) hands it to the terminal.
TEST_F(PaxServiceE2E, ASaleHandsTheTerminalItsOwnReference) {
  ASSERT_TRUE(QCoro::waitFor(pax.ensureConnection()));
  ASSERT_TRUE(run(pax.processSale("300", std::nullopt, "WL17000")).success);
  EXPECT_EQ(textAt(lastRequest(), "traceInformation", "ecrReferenceNumber"), u"WL17000");
}

// Every operation works over the same request table of the store, so a value left by one could
// travel with the next. The steps run in an order that would expose this: the adjustment's amount
// must not appear in the void, nor the void's reference in a later charge.
TEST_F(PaxServiceE2E, ASaleItsVoidAndTheNextSaleSendTheirOwnValues) {
  ASSERT_TRUE(QCoro::waitFor(pax.ensureConnection()));
  // The list must not be empty, because calling back() on an empty list is undefined.
  ASSERT_FALSE(library.settingsSeen().empty());
  EXPECT_EQ(library.settingsSeen().back().address, u"127.0.0.1");

  const EcrTransactionResult sale = run(pax.processSale("1250", TcpConnectionSettings{"127.0.0.1", "10009"}));
  ASSERT_TRUE(sale.success) << sale.message;
  EXPECT_EQ(sale.approvedAmount, "1250");
  EXPECT_EQ(sale.cardType, "Visa");
  EXPECT_EQ(sale.entryMode, "Chip");
  EXPECT_EQ(sale.maskedAccount, "************4242");
  ASSERT_TRUE(sale.referenceNumber && sale.approvalCode && sale.tcpSettings);
  auto request = lastRequest();
  EXPECT_EQ(typeOf(request), static_cast<std::int32_t>(TransactionTransactionType::Sale));
  EXPECT_EQ(textAt(request, "amountInformation", "transactionAmount"), u"1250");
  // A new sale refers to no earlier one, so the field is sent but empty.
  EXPECT_EQ(textAt(request, "traceInformation", "originalReferenceNumber"), u"");
  EXPECT_EQ(textAt(request, "traceInformation", "ecrReferenceNumber"), u"1");  // the table's default, untouched
  // The store's response table shows the reply.
  poslink::Table& shown = providers.read<poslink::ResponseDataBase>()->transactionData();
  EXPECT_EQ((*poslink::findEntry(shown, "Transaction_Response_DoCreditResponse-responseCode"))["kValue"],
            poslink::FieldValue("000000"));

  // An adjustment sends the tip in the ordinary transaction amount field, 200 here and not the new
  // total of 1450, and names the sale through its original reference.
  const EcrTransactionResult adjusted = run(pax.processAdjust(*sale.referenceNumber, "200"));
  EXPECT_TRUE(adjusted.success) << adjusted.message;
  request = lastRequest();
  EXPECT_EQ(typeOf(request), static_cast<std::int32_t>(TransactionTransactionType::Adjust));
  EXPECT_EQ(textAt(request, "amountInformation", "transactionAmount"), u"200");
  EXPECT_EQ(textAt(request, "traceInformation", "originalReferenceNumber"),
            ComText(sale.referenceNumber->begin(), sale.referenceNumber->end()));

  const EcrTransactionResult voided = run(pax.processVoid(*sale.referenceNumber));
  EXPECT_TRUE(voided.success) << voided.message;
  // A void takes no link argument, so its result has no settings to return, unlike the sale above.
  EXPECT_FALSE(voided.tcpSettings.has_value());
  request = lastRequest();
  EXPECT_EQ(typeOf(request), static_cast<std::int32_t>(TransactionTransactionType::Void));
  // The adjustment just before wrote 200 into this field. An empty amount shows that the value did
  // not stay behind in the table.
  EXPECT_EQ(textAt(request, "amountInformation", "transactionAmount"), u"");
  EXPECT_EQ(textAt(request, "traceInformation", "originalReferenceNumber"),
            ComText(sale.referenceNumber->begin(), sale.referenceNumber->end()));
  EXPECT_TRUE(library.batch().empty());

  for (const TransactionTransactionType type :
       {TransactionTransactionType::Sale, TransactionTransactionType::Authorization,
        TransactionTransactionType::Return}) {
    // The outcome is ignored on purpose: this void only has to write a reference into the shared
    // table before the next charge.
    run(pax.processVoid("000000000099"));  // its reference must not reach the next charge
    // Only the chosen branch of the conditional is evaluated, so exactly one operation is created
    // and sent in each pass.
    EXPECT_TRUE(run(type == TransactionTransactionType::Sale            ? pax.processSale("500", std::nullopt)
                    : type == TransactionTransactionType::Authorization ? pax.processAuth("600", std::nullopt)
                                                                        : pax.processRefund("700", std::nullopt))
                    .success);
    // The request has to be fetched again, as the pointer held so far still refers to an earlier
    // operation.
    request = lastRequest();
    EXPECT_EQ(typeOf(request), static_cast<std::int32_t>(type));
    EXPECT_EQ(textAt(request, "traceInformation", "originalReferenceNumber"), u"") << valueName(type);
  }
}

TEST_F(PaxServiceE2E, TheStoresRequestTableKeepsItsDefaultsAfterEachOperation) {
  ASSERT_TRUE(QCoro::waitFor(pax.ensureConnection()));
  const poslink::Table defaults = poslink::TransactionReqData::doCreditData();
  // This is a reference to the table the service itself uses, not a copy, so the loop below sees
  // whatever an operation leaves in it.
  poslink::Table& stored = providers.read<poslink::RequestDataBase>()->transactionData();
  const EcrTransactionResult sale = run(pax.processSale("1250", std::nullopt));
  ASSERT_TRUE(sale.success && sale.referenceNumber) << sale.message;
  struct Step {
    const char* name;
    // The steps hold functions and not tasks because a QCoro task starts running as soon as it is
    // created. Stored tasks would start all three operations together, with the void no longer
    // following a finished adjustment.
    std::function<QCoro::Task<EcrTransactionResult>()> run;
  };
  const Step steps[] = {
      {"adjust", [&] { return pax.processAdjust(*sale.referenceNumber, "200"); }},
      {"void", [&] { return pax.processVoid(*sale.referenceNumber); }},
      {"refund", [&] { return pax.processRefund("700", std::nullopt); }},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(run(step.run()).success) << step.name;
    // The sizes must match before the loop, which uses one index for both tables.
    ASSERT_EQ(stored.size(), defaults.size()) << step.name;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if ((*stored[i])["kValue"].is<poslink::FieldList>()) continue;  // templates: entries compare by identity
      EXPECT_EQ((*stored[i])["kValue"], (*defaults[i])["kValue"]) << step.name << " changed " << stored[i]->kID();
    }
  }
}

TEST_F(PaxServiceE2E, DeclinesPartialsAndRepliesWithoutACode) {
  ASSERT_TRUE(QCoro::waitFor(pax.ensureConnection()));
  // A script stays in force for later transactions until another replaces it, so each case below
  // installs its own.
  library.setTransactionScript(Script{Script::Outcome::Decline});
  const EcrTransactionResult declined = run(pax.processSale("900", std::nullopt));
  EXPECT_FALSE(declined.success);
  EXPECT_EQ(declined.message, "DECLINE");
  EXPECT_TRUE(library.batch().empty());

  library.setTransactionScript(Script{Script::Outcome::Partial});
  const EcrTransactionResult partial = run(pax.processSale("1000", std::nullopt));
  // A partial approval counts as success although only 500 of the 1000 cents were charged. Callers
  // must record approvedAmount and not the amount they asked for.
  EXPECT_TRUE(partial.success);
  EXPECT_EQ(partial.approvedAmount, "500");

  Script noCode;
  // The reply is a newly made response object with no field filled in. It arrives, but with
  // neither code nor message, and so ends as a plain "Declined".
  noCode.respond = [](SimulatedTerminalLibrary& lib, const terminal::SimulatedObject&) {
    return lib.makeObject("POSLinkSemiIntegration.Transaction.DoCreditResponse");
  };
  library.setTransactionScript(noCode);
  const EcrTransactionResult silent = run(pax.processSale("1000", std::nullopt));
  EXPECT_FALSE(silent.success);
  EXPECT_EQ(silent.message, "Declined");

  Script failed;
  // Here the call itself reports a failure, as opposed to a terminal that answers with a decline.
  // The result then carries "Connect Error" as its message.
  failed.resultCode = 3;
  library.setTransactionScript(failed);
  const EcrTransactionResult unreachable = run(pax.processSale("1000", std::nullopt));
  EXPECT_FALSE(unreachable.success);
  EXPECT_EQ(unreachable.message, "Connect Error");
}

TEST_F(PaxServiceE2E, ABatchCloseReturnsTheDaysTotalsAndEmptiesTheBatch) {
  ASSERT_TRUE(QCoro::waitFor(pax.ensureConnection()));
  ASSERT_TRUE(run(pax.processSale("1250", std::nullopt)).success);
  ASSERT_TRUE(run(pax.processSale("750", std::nullopt)).success);
  const EcrTransactionResult closed = run(pax.processBatch());
  EXPECT_TRUE(closed.success);
  // The two sales add up to 1250 + 750 = 2000 cents, shown as $20.0 under the formatting rule for
  // batch totals.
  EXPECT_EQ(closed.message, "Batch closed successfully\nCredit: 2 txns, $20.0\nDebit: 0 txns, $0.0");
  EXPECT_EQ(closed.referenceNumber, "1");
  EXPECT_TRUE(library.batch().empty());

  // The scripted response code is an approving one, yet the close must fail: a failed result code
  // outweighs whatever the response holds.
  library.setBatchScript({3, false, u"000000"});
  const EcrTransactionResult failed = run(pax.processBatch());
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(failed.message, "Connect Error");
  library.setBatchScript({0, false, std::nullopt});
  EXPECT_FALSE(run(pax.processBatch()).success);  // a reply without a code closed nothing we can trust
}

TEST_F(PaxServiceE2E, LinksThatFailAndStoredLinks) {
  library.setReachesTerminal(false);
  EXPECT_FALSE(QCoro::waitFor(pax.ensureConnection()));
  // The terminal is made reachable again, since the rest of the test needs handshakes that
  // succeed.
  library.setReachesTerminal(true);

  // The stored settings are text in part and are converted on the way: "https" selects the HTTPS
  // setting object and "8443" becomes the number 8443.
  EXPECT_TRUE(QCoro::waitFor(pax.ensureConnectionWithSettings({"10.0.0.9", "8443", 15000, "https"})));
  const auto seen = library.settingsSeen().back();
  EXPECT_EQ(seen.progId, terminal::progid::kHttpsSetting);
  EXPECT_EQ(seen.address, u"10.0.0.9");
  EXPECT_EQ(seen.port, 8443);
  EXPECT_EQ(seen.timeout, 15000);
  EXPECT_EQ(prefs->getString("IP"), "127.0.0.1");  // the station's own link is kept

  // Without the bridge's batch group the close fails with the channel's error.
  POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, nullptr);
  // The channel's error does not escape from the task. It is turned into a failed result whose
  // message puts a fixed prefix before the error's own text.
  const EcrTransactionResult noChannel = run(pax.processBatch());
  EXPECT_FALSE(noChannel.success);
  EXPECT_EQ(noChannel.message, "Batch close failed: channel-error: Unable to establish connection on channel.");

  // A store without its SDK objects still shakes hands directly.
  StoreProviders bare;
  // This service shares the messenger but has a store with nothing provided. The handshake can do
  // without the field tables, whereas a sale needs the request table and fails before it sends
  // anything.
  PaxService direct(bare, messenger);
  EXPECT_TRUE(QCoro::waitFor(direct.ensureConnection()));
  const EcrTransactionResult noTables = QCoro::waitFor(direct.processSale("100", std::nullopt));
  EXPECT_FALSE(noTables.success);
  // Searching from position 0 makes this a test of the prefix only; the wording after it is left
  // open.
  EXPECT_EQ(noTables.message.rfind("Transaction failed: ", 0), 0u);
  EXPECT_FALSE(noTables.unanswered) << "nothing reached the terminal";

  // A sale whose request went out but got no answer may have charged; the one above failed
  // before it was sent.
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, nullptr);
  // This sale uses the fully provided store, so its request is built and handed to the channel
  // before the failure occurs. That sets it apart from the sale without tables: both fail, but
  // only this one is marked unanswered, which tells the caller that the card may have been
  // charged.
  const EcrTransactionResult lost = run(pax.processSale("100", std::nullopt));
  EXPECT_FALSE(lost.success);
  EXPECT_TRUE(lost.unanswered) << lost.message;
}

}  // namespace
}  // namespace kestrio
