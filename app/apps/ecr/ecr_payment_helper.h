#pragma once
// Card-terminal operations with the user watching: a sale, the void or the tip adjust
// of a card payment, each behind a modal processing dialog with Cancel, then a result
// dialog. Made for one operation.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QStringList>
#include <optional>
#include <string>

#include "app/apps/ecr/ecr_context.h"
#include "app/apps/ecr/ecr_models.h"

class QLabel;
class QPushButton;

namespace kestrio {

// A small turning arc in the palette's primary colour: the terminal is working.
QWidget* ecrSpinner(QWidget* parent, int size = 20);

// "Processing SALE..." with a spinner; it cannot be dismissed, only cancelled.
class EcrProcessingDialog : public QDialog {
  Q_OBJECT
 public:
  EcrProcessingDialog(const QString& mode, QWidget* parent);
  QString titleText() const;
  QString bodyText() const;
  QPushButton* cancelButton() const { return cancel_; }
  void reject() override {}  // Escape does not close it: the terminal is still working.
  // After Cancel: the cancel is on its way and the terminal has still to answer.
  void showCancelSent();
  // A terminal the client cannot cancel: only the terminal itself stops `what`.
  void showTerminalOnly(const QString& what);

 signals:
  void cancelRequested();

 private:
  QLabel* title_;
  QLabel* body_;
  QPushButton* cancel_;
};

// "Approved" or "Declined" with the result's message and card lines.
class EcrResultDialog : public QDialog {
  Q_OBJECT
 public:
  EcrResultDialog(const EcrTransactionResult& result, const QStringList& notes, QWidget* parent);
  QString titleText() const;
  // The body lines, top to bottom.
  const QStringList& lines() const { return lines_; }
  QPushButton* okButton() const { return ok_; }

 private:
  QLabel* title_;
  QStringList lines_;
  QPushButton* ok_;
};

class EcrPaymentHelper {
 public:
  // Shown with a sale that may have reached the terminal.
  static constexpr const char* kCheckTerminal = "Check the terminal before charging again.";
  // Where that line belongs: a failure after the request was sent that is no decoded
  // answer (a time-out, a closed connection, a channel failure).
  static bool mayHaveCharged(const EcrTransactionResult& r) { return !r.success && r.unanswered; }

  explicit EcrPaymentHelper(EcrContext context);
  ~EcrPaymentHelper();

  // None: no provider, or cancelled with no approval coming back.
  // `reference`: the sale's own, handed to the terminal (empty: the terminal's link makes one).
  QCoro::Task<std::optional<EcrTransactionResult>> processCreditSale(std::int64_t amountCents, std::string reference = {});
  // `byEcrReference`: the reference is the station's own of the sale (its answer was
  // lost), so the terminal is asked for the original by its ECR reference.
  // `batchClosed`: the payment's record is marked as of a closed batch (on any station), so
  // a refusal by the terminal is told as the batch's close.
  QCoro::Task<std::optional<EcrTransactionResult>> processCreditVoid(
      std::string referenceNumber, std::string gatewayKind, std::optional<TcpConnectionSettings> tcp,
      std::optional<WlanConnectionSettings> wlan, bool byEcrReference = false, bool batchClosed = false);
  QCoro::Task<std::optional<EcrTransactionResult>> processCreditTip(std::string referenceNumber, std::int64_t tipCents,
                                                                    std::string gatewayKind,
                                                                    std::optional<TcpConnectionSettings> tcp,
                                                                    std::optional<WlanConnectionSettings> wlan,
                                                                    bool byEcrReference = false,
                                                                    bool batchClosed = false);

  enum class Mode { sale, voidSale, tip };

  // The last run was cancelled and ended with no answer from the terminal.
  bool cancelledWithoutAnswer() const { return cancelledWithoutAnswer_; }

 private:
  using Operation = std::function<QCoro::Task<EcrTransactionResult>()>;
  QCoro::Task<std::optional<EcrTransactionResult>> _processSimpleTransaction(std::int64_t amountCents,
                                                                             std::string reference);
  // `canCancel`: the terminal takes a cancel request (PAX); others only stop on the terminal.
  QCoro::Task<std::optional<EcrTransactionResult>> _processWithDialog(Mode mode, Operation operation, bool canCancel);
  QCoro::Task<> _showResultDialog(EcrTransactionResult result, Mode mode);
  QCoro::Task<std::optional<EcrTransactionResult>> onStored(Mode mode, std::string reference, std::int64_t tipCents,
                                                            std::string gatewayKind,
                                                            std::optional<TcpConnectionSettings> tcp,
                                                            std::optional<WlanConnectionSettings> wlan,
                                                            bool byEcrReference, bool batchClosed);

  EcrContext context_;
  bool cancelled_ = false;
  bool cancelledWithoutAnswer_ = false;
  std::optional<QCoro::Task<>> cancelTask_;
};

}  // namespace kestrio
