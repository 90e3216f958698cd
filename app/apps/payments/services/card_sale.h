#pragma once
// One card sale on the station's terminal, from the first check to the record, for every
// screen that charges a card (the pay panel, the kiosk and tableside, the handheld). It
// holds the order's claim and the store's money hold from before the request until the
// record is written, keeps its intent in the station's box before the request, records
// an unanswered sale as unknown and an approval as the amount approved before any
// dialog, and writes the signature and tip of the screen's dialogs into that record.
// A screen adds only its dialogs and what it shows.
#include <QCoro/QCoroTask>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/apps/ecr/ecr_models.h"
#include "app/apps/payments/services/card_sale_hold.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "kestrio/json.h"

namespace kestrio {

class StoreTaskOwner;
struct EcrContext;

// The link keys of the terminal a sale by `provider` goes to now (CodePay WLAN's
// address, PAX's connection); empty when the station knows none.
Json cardSaleConnection(const EcrContext& ecr, PaymentProvider provider);

class CardSale {
 public:
  static constexpr const char* kRunning = PaymentRecorder::kSaleRunning;
  static constexpr const char* kRunningOn = PaymentRecorder::kSaleRunningOn;
  static constexpr const char* kNotRecordedYet = PaymentRecorder::kNotRecordedYet;
  static constexpr const char* kUnknown = "Result unknown";
  static constexpr const char* kCheckTerminal = PaymentRecorder::kCheckTerminal;
  static constexpr const char* kPartial = "Partial Payment";
  static constexpr const char* kNotRecordable = "Payment cannot be recorded on this station";

  enum class Outcome { refused, approved, partial, declined, unknown };

  // The request to the terminal: its answer, or none when it did not run. `reference` is
  // the sale's own, kept in its intent before the request: the terminal is handed it
  // (CodePay's merchant order number, PAX's ECR reference number), so a sale whose answer
  // was lost can be found and voided by it from any station.
  using Request =
      std::function<QCoro::Task<std::optional<EcrTransactionResult>>(std::int64_t cents, std::string reference)>;

  struct Deps {
    PaymentRecorder* recorder = nullptr;
    StoreTaskOwner* tasks = nullptr;
    CardSaleLease* lease = nullptr;  // none: the recorder's, else the station's claim only
    std::string station;             // named to another station that is refused
    int leaseSeconds = 90;           // the terminal's time-out and a margin
    std::string device;              // empty: the recorder's device id
  };
  struct Sale {
    std::string orderId;
    int idx = -1;
    std::int64_t cents = 0;  // asked
    Json record;             // the payment template: id, station, cashier, kind
    std::string providerLabel;
    // The terminal it is sent to (its link's keys, as the approved record keeps them):
    // the intent keeps it, so any station voids an unknown sale on that very terminal.
    Json connection = Json::object();
    PaymentRecorder::SideStep afterCompletion;  // the pay panel's card copies
  };
  struct Answer {
    Outcome outcome = Outcome::refused;
    QString message;  // why refused or declined
    EcrTransactionResult result;
    Json record;                     // as recorded (approved, partial or unknown)
    std::int64_t approvedCents = 0;  // the record's amount: approved less the terminal's tip
    std::int64_t terminalTipCents = 0;
    std::int64_t dueCents = 0;  // what the order still owes afterwards
    RecordedPayment recorded;
    bool charged() const { return outcome == Outcome::approved || outcome == Outcome::partial; }
  };

  explicit CardSale(Deps deps);
  ~CardSale();
  CardSale(const CardSale&) = delete;
  CardSale& operator=(const CardSale&) = delete;

  // Refusal before anything is asked: a sale of the order running on this station (or,
  // with the lease, on another), a kept payment of the order, an unknown sale not settled.
  QCoro::Task<Answer> run(Sale sale, Request request);
  // After the screen's dialogs: the signature and the tip the terminal added, written
  // into the approved record; then the claim and the hold go.
  // `unknownTipCents`: a tip adjust whose answer was lost, kept on the record as unknown.
  QCoro::Task<RecordedPayment> finish(std::optional<std::string> signatureBase64, std::int64_t afterSaleTipCents,
                                      std::int64_t unknownTipCents = 0);
  // The claim and the hold go (also when the sale is destroyed). The lease goes with a
  // declined or refused sale; after a charge once the order's upload succeeded, and after
  // an unknown answer only when staff settle it.
  void release();

  // The order's rest: data.order "remaining", else "balance", else "grand_total".
  static std::int64_t dueCents(const std::optional<Json>& order);
  // A card record of the order whose answer never came, not yet settled by staff.
  static bool hasUnknownSale(const Json& order);
  // The record of an approved sale; `asked` is what was sent to the terminal.
  static Json approvedRecord(Json record, const EcrTransactionResult& r, const std::string& providerLabel,
                             std::int64_t asked);
  static std::int64_t terminalTipOf(const EcrTransactionResult& r);
  // A new reference for a sale: never the same twice in one run, and unlike any after a
  // restart.
  static std::string newReference();
  // A terminal's raw reply as JSON holds it; a value it cannot encode is kept as text
  // (a map as "{key: value, ...}").
  static Json rawReply(const Json& raw);

 private:
  QCoro::Task<Answer> runChecked(Sale sale, Request request);
  void renewLease();

  // The intent on the order and the order on the backend, the hold unsettled: a device
  // that stops from here on leaves the store knowing. False: not to be asked.
  QCoro::Task<bool> announce(const std::string& orderId, int idx, const Json& intent);
  // What happens to the lease once the sale's screen is done.
  enum class LeaseAfter { release, untilUploaded, unsettled, declined };

  Deps deps_;
  std::shared_ptr<void> claim_;
  std::shared_ptr<void> hold_;
  bool leased_ = false;
  LeaseAfter leaseAfter_ = LeaseAfter::release;
  bool onOrder_ = false;  // the record reached the ticket (else it waits in the box)
  bool announced_ = false;  // the intent went on the order and up before the request
  std::string intentKey_;
  CardSaleLease::Holder holder_;
  std::unique_ptr<QTimer> renew_;
  std::string orderId_;
  int idx_ = -1;
  Json approved_;  // the approved record, for the final one
};

}  // namespace kestrio
