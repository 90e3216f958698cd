// The terminal call runner under the Batch group: one answer per call, a failure
// answer whose only field is the response message, and what the library was
// handed and asked for, from its recorded puts and gets. Run under the thread and
// address sanitizers too.
#include <QThread>
#include <QtGlobal>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/terminal_bridge/batch/batch_test_support.h"

namespace POSLinkBatch {
namespace {

using kestrio::terminal::ComText;
using kestrio::terminal::LibraryObject;
using kestrio::terminal::ObjectArray;
using kestrio::terminal::PropertyValue;
using kestrio::terminal::SimulatedTerminalLibrary;
using MemberScript = SimulatedTerminalLibrary::MemberScript;
using testing::BatchFixture;

// What a failure answer of any Batch response looks like: the message alone.
struct Answer {
  // True when the response equals one in which nothing but the message is set.
  bool onlyMessage;
  std::optional<std::string> message;
};

// One Batch operation, run with an empty request, and its library names.
struct Operation {
  // member is the name under which the library's scripts are filed, progId the name of the request
  // class it is asked to create.
  const char* member;
  const char* progId;
  std::function<Answer(BatchFixture&)> run;
};

// Hides the request and response types behind one signature, so that operations of different types
// fit into one table. The message is copied into a fresh Response and the two are compared whole;
// a single further field set in the reply makes onlyMessage false.
template <typename Request, typename Response>
Operation operation(const char* member, const char* progId,
                    void (POSLinkPluginBatch::*call)(const Request&, Reply<Response>)) {
  return {member, progId, [call](BatchFixture& f) {
            const Response reply = f.run(call, Request());
            Response onlyMessage;
            onlyMessage.responseMessage = reply.responseMessage;
            return Answer{reply == onlyMessage, reply.responseMessage};
          }};
}

const std::vector<Operation>& operations() {
  // Built on first use and then shared. The entries hold no fixture; it is passed to run each
  // time.
  static const std::vector<Operation> ops = {
      operation("batchClear", "POSLinkSemiIntegration.Batch.BatchClearRequest", &POSLinkPluginBatch::batchClear),
      operation("forceBatchClose", "POSLinkSemiIntegration.Batch.ForceBatchCloseRequest",
                &POSLinkPluginBatch::forceBatchClose),
      operation("batchClose", "POSLinkSemiIntegration.Batch.BatchCloseRequest", &POSLinkPluginBatch::batchClose),
      operation("deleteTransaction", "POSLinkSemiIntegration.Batch.DeleteTransactionRequest",
                &POSLinkPluginBatch::deleteTransaction),
      operation("safUpload", "POSLinkSemiIntegration.Batch.SafUploadRequest", &POSLinkPluginBatch::safUpload),
      operation("deleteSafFile", "POSLinkSemiIntegration.Batch.DeleteSafFileRequest",
                &POSLinkPluginBatch::deleteSafFile),
  };
  return ops;
}

class BatchCalls : public BatchFixture {};

// Crosses eight ways to fail with six operations, 48 runs in all, on one fixture. Each run
// therefore has to put back what the one before it changed.
TEST_F(BatchCalls, EveryOperationAnswersACallTheLibraryDidNotCarryOutWithTheMessageAlone) {
  struct Case {
    const char* name;
    bool handshake;
    std::function<void(SimulatedTerminalLibrary&, const Operation&)> script;
    // A function of the operation, because the text for a disabled request class names that class.
    std::function<std::string(const Operation&)> message;
  };
  // Each operation's member scripted the same way.
  const auto scripted = [](std::function<void(MemberScript&)> fill) {
    // fill is captured by copy, as the returned function runs after the parameter of scripted is
    // gone.
    return [fill](SimulatedTerminalLibrary& l, const Operation& op) {
      MemberScript s;
      fill(s);
      l.setMemberScript("batch", op.member, s);
    };
  };
  const auto code = [&](std::int32_t c) { return scripted([c](MemberScript& s) { s.resultCode = c; }); };
  const auto text = [](const char* t) { return [t](const Operation&) { return std::string(t); }; };
  const Case cases[] = {
      {"ConnectErrorBesideAResponse", true, code(3), text("Connect Error")},
      {"UnlistedCode", true, code(42), text("")},
      {"UnknownError", true, code(-1), text("Unknown Error")},
      {"OkWithoutResponse", true, scripted([](MemberScript& s) { s.noResponse = true; }), text("OK")},
      {"NoExecutionResult", true, scripted([](MemberScript& s) { s.noResult = true; }), text("Unknown Error")},
      {"NoGroupObject", true, [](SimulatedTerminalLibrary& l, const Operation&) { l.setHasGroup("batch", false); },
       text("Unknown Error")},
      {"RequestClassDisabled", true,
       [](SimulatedTerminalLibrary& l, const Operation& op) { l.setCreatable(op.progId, false); },
       [](const Operation& op) { return "The terminal library could not create " + std::string(op.progId) + "."; }},
      {"NoHandshake", false, [](SimulatedTerminalLibrary&, const Operation&) {},
       text("No terminal is open; shake hands first.")},
  };
  for (const Case& c : cases) {
    for (const Operation& op : operations()) {
      SCOPED_TRACE(std::string(c.name) + " " + op.member);
      session.clearTerminal();
      if (c.handshake) {
        openTerminal();
        // Gives the batch an entry whose loss would betray a command that ran after all. It is
        // added for each run, since a run without an execution result may have emptied the batch.
        sale(u"500");
      }
      // These three lines restore the normal library before the case breaks one thing in it. They
      // must come before c.script, or they would undo the failure just set up.
      library.setMemberScript("batch", op.member, std::nullopt);
      library.setHasGroup("batch", true);
      library.setCreatable(op.progId, true);
      c.script(library, op);
      const std::size_t callsBefore = library.groupCalls().size();
      const Answer answer = op.run(*this);
      EXPECT_TRUE(answer.onlyMessage);
      EXPECT_EQ(answer.message, c.message(op));
      // A command the terminal did not carry out left the batch as it was; one that
      // gave no execution result may have run, which the answer does not claim.
      if (c.handshake && std::string_view(c.name) != "NoExecutionResult") EXPECT_FALSE(library.batch().empty());
      // The record of calls grows through the whole test, so an unchanged length, not an empty
      // list, shows that nothing reached the library.
      if (!c.handshake) EXPECT_EQ(library.groupCalls().size(), callsBefore);
    }
  }
}

// The running call has to keep its own hold on the terminal it started with: the session lets go
// of that terminal halfway through, and the answer must still come from it.
TEST_F(BatchCalls, AHandshakeThatReplacesTheTerminalLetsTheRunningCallFinishOnItsOwn) {
  openTerminal();
  sale(u"700");
  const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
  auto replacement = session.posLinkSemi()->getTerminal(setting);
  library.holdAnswers();
  auto replies = std::make_shared<kestrio::host::testing::Replies<BatchBatchCloseResponse>>();
  plugin.batchClose(BatchBatchCloseRequest(), replies->callback());
  // Waits until the call is inside the library. Without this the replacement below could come
  // first, and the call would start on the new terminal.
  ASSERT_TRUE(library.waitForHeldCalls(1));
  session.setTerminal(std::move(replacement));
  // The old terminal, held by the running call alone, and the replacement in the session.
  EXPECT_EQ(library.liveTerminals(), 2);
  library.releaseAnswers();
  const auto got = replies->waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got.front().value().totalAmount);
  EXPECT_EQ(got.front().value().totalAmount->creditAmount, "700");
  const auto calls = library.groupCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The number of the terminal opened first, not of its replacement.
  EXPECT_EQ(calls.front().terminal, 1);
  // The old terminal may be let go a little after the reply is delivered, so the count is polled
  // for up to 500 x 10 ms, which is five seconds.
  for (int i = 0; i < 500 && library.liveTerminals() != 1; ++i) QThread::msleep(10);
  EXPECT_EQ(library.liveTerminals(), 1);
}

// The calls have different response types, and each reply is checked by a value of its own.
TEST_F(BatchCalls, TwoCallsHeldAtOnceEachGetTheirOwnAnswer) {
  openTerminal();
  library.holdAnswers();
  auto cleared = std::make_shared<kestrio::host::testing::Replies<BatchBatchClearResponse>>();
  auto deleted = std::make_shared<kestrio::host::testing::Replies<BatchDeleteSafFileResponse>>();
  plugin.batchClear(BatchBatchClearRequest(), cleared->callback());
  plugin.deleteSafFile(BatchDeleteSafFileRequest(), deleted->callback());
  // Two held calls are possible only when the second reaches the library while the first is still
  // unanswered, so this also shows that calls do not queue behind one another.
  ASSERT_TRUE(library.waitForHeldCalls(2));
  library.releaseAnswers();
  ASSERT_EQ(cleared->waitFor(1).size(), 1u);
  ASSERT_EQ(deleted->waitFor(1).size(), 1u);
  EXPECT_EQ(deleted->waitFor(1).front().value().safDeletedCount, "0");
  EXPECT_EQ(cleared->waitFor(1).front().value().responseMessage, "OK");
}

// ---- What the library was handed and what was read from it.

TEST_F(BatchCalls, AbsentTextsGoAsEmptyStringsAndAbsentEnumerationsAreNotPut) {
  openTerminal();
  BatchDeleteTransactionRequest request;
  request.cardType = BatchCardType::Visa;
  run(&POSLinkPluginBatch::deleteTransaction, request);
  const auto calls = library.groupCalls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls.front().request);
  // place is the position of a property in its request class. Here 1 and 2 are the enumerations
  // left unset, 3 is cardType and 4 to 8 are the texts.
  std::vector<int> places;
  for (const auto& put : calls.front().request->puts()) {
    places.push_back(put.place);
    if (put.place >= 4) {
      EXPECT_EQ(put.value, PropertyValue(ComText())) << put.place;
    }
  }
  // edcType and transactionType stay the library's own; cardType and the five texts are put.
  EXPECT_EQ(places, (std::vector<int>{3, 4, 5, 6, 7, 8}));
  // Visa travels as the 32-bit integer 1. The comparison covers the type held in the value too, so
  // the same number as a text would fail.
  EXPECT_EQ(calls.front().request->puts().front().value, PropertyValue(std::int32_t{1}));

  BatchBatchCloseRequest close;
  run(&POSLinkPluginBatch::batchClose, close);
  const auto& closePuts = library.groupCalls().back().request->puts();
  // The request is empty, yet both properties are put: a text goes as an empty string and an
  // object as a null pointer.
  ASSERT_EQ(closePuts.size(), 2u);
  EXPECT_EQ(closePuts[0].value, PropertyValue(ComText()));
  // An absent multi-merchant block gives the library no object.
  const auto* merchant = std::get_if<std::shared_ptr<LibraryObject>>(&closePuts[1].value);
  // First that the value is of the object kind at all, then that the object is null; an empty text
  // put in its place would fail here.
  ASSERT_NE(merchant, nullptr);
  EXPECT_EQ(*merchant, nullptr);
}

TEST_F(BatchCalls, AResponseIsReadPropertyByPropertyAndMissingObjectsStayAbsent) {
  openTerminal();
  const BatchBatchCloseResponse closed = run(&POSLinkPluginBatch::batchClose, BatchBatchCloseRequest());
  EXPECT_FALSE(closed.torInformation.has_value());
  EXPECT_FALSE(closed.multiMerchant.has_value());
  EXPECT_FALSE(closed.totalTaxes.has_value());
  // Unlike the objects above, a text without a value must come back present and empty. Comparing
  // with an optional that holds "" rejects an absent one.
  for (const auto* text : {&closed.timeStamp, &closed.tid, &closed.mid, &closed.failedCount, &closed.hostSettledAmount,
                           &closed.hostSettledReturnCount}) {
    EXPECT_EQ(*text, std::optional<std::string>(""));
  }
  // Every one of the 22 properties is read once, in order.
  std::vector<int> expected;
  for (int place = 1; place <= 22; ++place) expected.push_back(place);
  // Comparing the whole list catches a property that is skipped, read twice or read out of turn.
  EXPECT_EQ(library.groupCalls().back().response->gets(), expected);
}

TEST_F(BatchCalls, TheTaxArrayKeepsItsOrderAndAMissingOneStaysAbsent) {
  openTerminal();
  const auto tax = [&](std::int32_t type, const char16_t* credit) {
    auto t = library.makeObject("POSLinkSemiIntegration.Batch.TotalTax");
    t->set("taxType", type);
    t->set("creditTotalTaxAmount", ComText(credit));
    return std::shared_ptr<LibraryObject>(t);
  };
  struct Case {
    const char* name;
    // Absent and empty are different cases: no array must give an absent field, an array of no
    // elements an empty list.
    std::optional<ObjectArray> array;
    std::optional<std::vector<std::pair<BatchTaxType, std::string>>> taxes;
  };
  // The first case puts type 3 before type 2, so sorting by type would fail it. In the second the
  // null element is dropped without leaving a gap, and two elements give a list of one.
  const Case cases[] = {
      {"TwoInOrder", ObjectArray{tax(3, u"80"), tax(2, u"20")},
       std::vector<std::pair<BatchTaxType, std::string>>{{BatchTaxType::StateSalesTax, "80"},
                                                         {BatchTaxType::NationalSalesTax, "20"}}},
      {"NullElementSkipped", ObjectArray{nullptr, tax(14, u"5")},
       std::vector<std::pair<BatchTaxType, std::string>>{{BatchTaxType::ReducedStateTax, "5"}}},
      {"Empty", ObjectArray{}, std::vector<std::pair<BatchTaxType, std::string>>{}},
      {"Missing", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    MemberScript script;
    // For the missing case the script gets no totalTaxes property at all.
    if (c.array) script.properties.emplace_back("totalTaxes", *c.array);
    library.setMemberScript("batch", "batchClose", script);
    const BatchBatchCloseResponse closed = run(&POSLinkPluginBatch::batchClose, BatchBatchCloseRequest());
    ASSERT_EQ(closed.totalTaxes.has_value(), c.taxes.has_value()) << c.name;
    // The list is read below, which is allowed only when it is present; the check above has
    // already settled that both sides agree.
    if (!c.taxes) continue;
    ASSERT_EQ(closed.totalTaxes->size(), c.taxes->size()) << c.name;
    for (std::size_t i = 0; i < c.taxes->size(); ++i) {
      // The elements are nullable themselves, so each is checked before it is read.
      ASSERT_TRUE(closed.totalTaxes->at(i)) << c.name;
      EXPECT_EQ(closed.totalTaxes->at(i)->taxType, c.taxes->at(i).first) << c.name;
      EXPECT_EQ(closed.totalTaxes->at(i)->creditTotalTaxAmount, c.taxes->at(i).second) << c.name;
    }
  }
}

// A Qt message handler is a plain function without a context argument, so what it collects lives
// at namespace scope. The mutex is there because a warning may be raised on another thread than
// the test's.
std::mutex warningsMutex;
std::vector<std::string> warnings;

// While installed it replaces the usual output: warnings are kept, and messages of other types are
// dropped.
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtWarningMsg) return;
  std::lock_guard lock(warningsMutex);
  warnings.push_back(message.toStdString());
}

TEST_F(BatchCalls, AnEnumerationValueOutsideItsListLeavesTheFieldAbsentWithAWarning) {
  openTerminal();
  auto tor = library.makeObject("POSLinkSemiIntegration.Batch.TorResponse");
  tor->set("recordType", std::int32_t{3});  // BatchTorRecordType has three values
  tor->set("hostResponseCode", ComText(u"00"));
  // This value is in its list, so the test also shows that one bad field does not take its
  // neighbours with it.
  tor->set("reversalStatus", std::int32_t{4});
  MemberScript script;
  script.properties.emplace_back("torInformation", std::shared_ptr<LibraryObject>(tor));
  library.setMemberScript("batch", "batchClear", script);
  // Installed only around the call, so that warnings from the set-up do not enter the count.
  const QtMessageHandler previous = qInstallMessageHandler(&keepWarnings);
  const BatchBatchClearResponse cleared = run(&POSLinkPluginBatch::batchClear, BatchBatchClearRequest());
  // Put back before the checks, because a failed ASSERT returns at once and would leave the
  // handler in place for later tests.
  qInstallMessageHandler(previous);
  ASSERT_TRUE(cleared.torInformation);
  EXPECT_FALSE(cleared.torInformation->recordType.has_value());
  EXPECT_EQ(cleared.torInformation->reversalStatus, BatchReversalStatus::ReversalSuccess);
  EXPECT_EQ(cleared.torInformation->hostResponseCode, "00");
  EXPECT_EQ(cleared.responseMessage, "OK");
  std::lock_guard lock(warningsMutex);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings.front().find("BatchTorResponse.recordType"), std::string::npos) << warnings.front();
  // The blank and the comma make 3 stand as a number of its own; 13 or 30 would not match.
  EXPECT_NE(warnings.front().find(" 3,"), std::string::npos) << warnings.front();
}

}  // namespace
}  // namespace POSLinkBatch
