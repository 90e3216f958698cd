#pragma once
// A station for the terminal layer's tests: its loaded store context, a scripted
// CodePay peer on 127.0.0.1, a recording PAX service, a messenger that records the
// terminal link's calls, and the view the dialogs open over.
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/ecr/ecr_context.h"
#include "app/apps/ecr/pax_operations.h"
#include "app/apps/ecr/test/scripted_codepay_peer.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/utils/map_path.h"
#include "kestrio/host_api.h"

namespace kestrio::poslink {
class POSLinkSetApi;
}

namespace kestrio::testing {

// Calls in order ("ensureConnection", "ensureConnectionWithSettings 10.0.0.5:10009",
// "sale 2500", "void R1", "adjust R1 1250", "batch", ...).
class RecordingPax final : public PaxOperations {
 public:
  std::vector<std::string> calls;
  bool connects = true;
  EcrTransactionResult answer = approved();
  std::optional<EcrTransactionResult> adjustAnswer;  // a tip adjust's own answer; none: `answer`
  int saleDelayMs = 0;    // how long a sale takes to answer
  int answerDelayMs = 0;  // how long a void or tip adjust takes to answer

  static EcrTransactionResult approved();
  QCoro::Task<bool> ensureConnection() override;
  QCoro::Task<bool> ensureConnectionWithSettings(TcpConnectionSettings settings) override;
  QCoro::Task<EcrTransactionResult> processSale(std::string amount, std::optional<TcpConnectionSettings> settings,
                                                std::string ecrReference) override;
  std::vector<std::string> saleReferences;  // each sale's ECR reference, in order
  QCoro::Task<EcrTransactionResult> processAuth(std::string amount,
                                                std::optional<TcpConnectionSettings> settings) override;
  QCoro::Task<EcrTransactionResult> processRefund(std::string amount,
                                                  std::optional<TcpConnectionSettings> settings) override;
  // Recorded as "void <ref>" ("void ecr <ref>" by the station's own reference).
  QCoro::Task<EcrTransactionResult> processVoid(std::string referenceNumber, bool byEcrReference = false) override;
  QCoro::Task<EcrTransactionResult> processAdjust(std::string referenceNumber, std::string tipAmount,
                                                  bool byEcrReference = false) override;
  QCoro::Task<EcrTransactionResult> processBatch() override;
};

// A PAX service for one operation that hands every call to `to`, so one recording
// service sees the operations of every facade made.
std::unique_ptr<PaxOperations> forwardTo(RecordingPax& to);

// Records the channels sent on; answers nothing, as a bridge that is not there.
class RecordingMessenger final : public BinaryMessenger {
 public:
  std::vector<QString> sent;
  void setMessageHandler(const QString&, BinaryMessageHandler) override {}
  bool hasHandler(const QString&) const override { return false; }
  void send(const QString& channel, const QByteArray&, std::function<void(const QByteArray&)> onReply) override;
};

struct EcrStation {
  EcrStation();
  ~EcrStation();

  // The station's entry of the payment settings.
  void setPaymentFlags(Json entry);
  // The store's CodePay terminal: the peer, with a short time limit.
  void useCodePayPeer(std::int64_t timeoutMs = 2000);
  void setDocument(const std::string& key, const JsonPath& path, Json value);
  EcrContext ecrContext();

  QTemporaryDir dir;
  FakeStoreBackend storeBackend;
  std::unique_ptr<StoreContext> context;
  ScriptedCodePayPeer peer;
  RecordingPax pax;
  int paxServicesMade = 0;
  RecordingMessenger messenger;
  std::unique_ptr<poslink::POSLinkSetApi> setApi;
  std::unique_ptr<QWidget> view;
};

}  // namespace kestrio::testing
