/*
 * Gives terminal tests a station whose PAX operations go into one call log instead of to a
 * terminal. The context from ecrContext() carries a factory that wraps the station's single
 * RecordingPax in a new forwarder per call, so the scripted answers and the log are shared by the
 * services the tested code makes. Delayed answers and the messenger's empty replies arrive through
 * the event loop, so a test has to keep it running. The context and its forwarders point into the
 * station and must not outlive it.
 */
#include "app/apps/ecr/test/ecr_station.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/state/setting_session.h"

namespace kestrio::testing {
namespace {

// Forwards to the station's recording service, so one service sees every operation.
class PaxForward final : public PaxOperations {
 public:
  explicit PaxForward(RecordingPax& to) : to_(to) {}
  // The forwarders are plain functions that return the recorder's own task. A delayed operation
  // therefore runs on the recorder and does not depend on the forwarder staying alive.
  QCoro::Task<bool> ensureConnection() override { return to_.ensureConnection(); }
  QCoro::Task<bool> ensureConnectionWithSettings(TcpConnectionSettings s) override {
    return to_.ensureConnectionWithSettings(std::move(s));
  }
  QCoro::Task<EcrTransactionResult> processSale(std::string a, std::optional<TcpConnectionSettings> s,
                                                std::string ref) override {
    return to_.processSale(std::move(a), std::move(s), std::move(ref));
  }
  QCoro::Task<EcrTransactionResult> processAuth(std::string a, std::optional<TcpConnectionSettings> s) override {
    return to_.processAuth(std::move(a), std::move(s));
  }
  QCoro::Task<EcrTransactionResult> processRefund(std::string a, std::optional<TcpConnectionSettings> s) override {
    return to_.processRefund(std::move(a), std::move(s));
  }
  QCoro::Task<EcrTransactionResult> processVoid(std::string r, bool ecr) override {
    return to_.processVoid(std::move(r), ecr);
  }
  QCoro::Task<EcrTransactionResult> processAdjust(std::string r, std::string t, bool ecr) override {
    return to_.processAdjust(std::move(r), std::move(t), ecr);
  }
  QCoro::Task<EcrTransactionResult> processBatch() override { return to_.processBatch(); }

 private:
  RecordingPax& to_;
};

std::string tcpText(const std::optional<TcpConnectionSettings>& s) {
  return s ? " " + s->ip.value_or("null") + ":" + s->port.value_or("null") : std::string();
}

}  // namespace

std::unique_ptr<PaxOperations> forwardTo(RecordingPax& to) { return std::make_unique<PaxForward>(to); }

// The default answer. Its approved amount is 2500 whatever was asked, so a test that charges
// another sum sets approvedAmount itself.
EcrTransactionResult RecordingPax::approved() {
  EcrTransactionResult r;
  r.success = true;
  r.message = "APPROVED";
  r.approvalCode = "A1";
  r.referenceNumber = "P-REF";
  r.approvedAmount = "2500";
  return r;
}

QCoro::Task<bool> RecordingPax::ensureConnection() {
  calls.push_back("ensureConnection");
  co_return connects;
}
QCoro::Task<bool> RecordingPax::ensureConnectionWithSettings(TcpConnectionSettings s) {
  calls.push_back("ensureConnectionWithSettings" + tcpText(s));
  co_return connects;
}
QCoro::Task<EcrTransactionResult> RecordingPax::processSale(std::string a, std::optional<TcpConnectionSettings> s,
                                                          std::string ref) {
  // Logged before the delay, so a test can wait for this entry and act while the sale is still
  // unanswered.
  calls.push_back("sale " + a + tcpText(s));
  saleReferences.push_back(std::move(ref));
  if (saleDelayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(saleDelayMs));
  // Copied after the delay: a change made to answer while the sale waits is what the caller gets.
  EcrTransactionResult r = answer;
  // A sale echoes the settings it was given; auth and refund only log them.
  if (s) r.tcpSettings = s;
  co_return r;
}
QCoro::Task<EcrTransactionResult> RecordingPax::processAuth(std::string a, std::optional<TcpConnectionSettings> s) {
  calls.push_back("auth " + a + tcpText(s));
  EcrTransactionResult out = answer;  // the promise moves from what it is given
  co_return out;
}
QCoro::Task<EcrTransactionResult> RecordingPax::processRefund(std::string a, std::optional<TcpConnectionSettings> s) {
  calls.push_back("refund " + a + tcpText(s));
  EcrTransactionResult out = answer;  // the promise moves from what it is given
  co_return out;
}
QCoro::Task<EcrTransactionResult> RecordingPax::processVoid(std::string r, bool ecr) {
  calls.push_back((ecr ? "void ecr " : "void ") + r);
  if (answerDelayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(answerDelayMs));
  EcrTransactionResult out = answer;  // the promise moves from what it is given
  co_return out;
}
QCoro::Task<EcrTransactionResult> RecordingPax::processAdjust(std::string r, std::string t, bool ecr) {
  calls.push_back((ecr ? "adjust ecr " : "adjust ") + r + " " + t);
  if (answerDelayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(answerDelayMs));
  // Without an answer of its own an adjust gets the general one. Setting adjustAnswer lets a test
  // approve the sale and then lose its tip adjust.
  EcrTransactionResult out = adjustAnswer.value_or(answer);  // the promise moves from what it is given
  co_return out;
}
QCoro::Task<EcrTransactionResult> RecordingPax::processBatch() {
  calls.push_back("batch");
  EcrTransactionResult out = answer;  // the promise moves from what it is given
  co_return out;
}

void RecordingMessenger::send(const QString& channel, const QByteArray&,
                              std::function<void(const QByteArray&)> onReply) {
  // Only the channel is kept; the payload is dropped.
  sent.push_back(channel);
  // Nobody listens: the reply comes back empty, on the next turn of the loop.
  QTimer::singleShot(0, [onReply = std::move(onReply)] { onReply(QByteArray()); });
}

EcrStation::EcrStation() {
  context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"),
                                           storeBackend);
  // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
  // constructor. After a failure the setup goes on.
  EXPECT_TRUE(awaitTask(context->load()).ok());
  EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok());
  setApi = std::make_unique<poslink::POSLinkSetApi>(messenger);
  view = std::make_unique<QWidget>();
  view->resize(800, 600);
  view->show();
}

EcrStation::~EcrStation() {
  // Closes windows a test left open anywhere in the application, so the next test does not find
  // them. The view is skipped, as its unique_ptr destroys it right after.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != view.get() && w->isVisible()) w->close();
}

void EcrStation::setPaymentFlags(Json entry) { setDocument("payment", {"data", "pos"}, std::move(entry)); }

void EcrStation::useCodePayPeer(std::int64_t timeoutMs) {
  // The port is the one this station's peer was given when it began listening, so it differs
  // between stations alive together.
  setDocument("thirdparty", {"data", "codepay_wlan"},
              Json{{"ip", "127.0.0.1"}, {"port", peer.port()}, {"app_id", "app-7"}, {"timeout", timeoutMs}});
}

void EcrStation::setDocument(const std::string& key, const JsonPath& path, Json value) {
  context->session(key)->set_curr(path, std::move(value));
}

EcrContext EcrStation::ecrContext() {
  EcrContext c;
  c.store = context.get();
  c.setApi = setApi.get();
  c.paxService = [this]() -> std::unique_ptr<PaxOperations> {
    // Counts services made, not operations run on them.
    ++paxServicesMade;
    return forwardTo(pax);
  };
  c.view = view.get();
  c.codePayTestLimit = std::chrono::milliseconds(500);
  return c;
}

}  // namespace kestrio::testing
