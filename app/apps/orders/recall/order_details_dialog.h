#pragma once
// One order of the order session in detail: its ticket (whole or one split ticket),
// identity, timeline, customer, money summary and approved payments, with reprints,
// payment voids and closing an open, fully paid order. Its messages show on the screen
// beneath it, so they stay after it closes.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/apps/orders/recall/recall_env.h"
#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/l10n/app_localizations.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class OrderDialogFrame;

class OrderDetailsDialog : public QWidget {
  Q_OBJECT
 public:
  OrderDetailsDialog(const RecallEnv& env, QWidget* caller, Json facts, RecallTileData tile, bool showActionButtons,
                     OrderDialogFrame* frame, QWidget* parent = nullptr);

  int selectedIdx() const { return selectedIdx_; }
  const std::optional<std::string>& selectedPayment() const { return selectedPayment_; }
  QPushButton* closeOrderButton() const { return closeOrder_; }
  QWidget* information() const { return info_; }
  QString infoText() const;  // every label of the information section, for checks

  QCoro::Task<> closeOrder();
  QCoro::Task<> _printPaymentRecord(Json pay);
  QCoro::Task<> _printTicket();
  QCoro::Task<> voidPayment(Json pay);
  // A card sale whose answer never came, found not charged on the terminal.
  QCoro::Task<> markNotCharged(Json pay);
  void selectPayment(const std::string& id);
  void close();

 private:
  // The void helper's view of the store, over this dialog.
  PaymentVoidHost voidHost();
  void redraw();
  QWidget* buildInformation();
  std::optional<Json> wholeOrder() const;
  std::optional<Json> selectedTicket() const;
  Json ticketFacts() const;
  void message(const QString& text) const;
  QString said(const char* key) const;

  RecallEnv env_;
  QPointer<QWidget> caller_;
  Json facts_;
  RecallTileData tile_;
  bool showActionButtons_;
  QPointer<OrderDialogFrame> frame_;
  int selectedIdx_ = -1;
  std::optional<std::string> selectedPayment_;
  QVBoxLayout* infoHolder_ = nullptr;
  QWidget* info_ = nullptr;
  QPushButton* closeOrder_ = nullptr;
};

// The English words of a payment card, its buttons, the order's timeline and its summary
// in `texts`' language; a word it does not know stays as it is.
std::function<QString(const QString&)> recallWording(const l10n::AppLocalizations& texts);

// Opens the dialog over `caller` and completes when it closes.
QCoro::Task<> showOrderDetailsDialog(RecallEnv env, QWidget* caller, Json facts, RecallTileData tile,
                                     bool showActionButtons = true);
// The open dialog over `window`, for tests and screenshots; null when none.
OrderDetailsDialog* openOrderDetailsDialog(QWidget* window);

}  // namespace kestrio
