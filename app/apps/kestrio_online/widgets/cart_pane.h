#pragma once
// The cart of both guest pages: header with the clear button and the guest's masked
// phone, the notice for lines already sent, the line list, the tip row (only with tip
// presets) and the ticket summary. The pane writes only the tip; every other change goes
// through the page's callbacks.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/kestrio_online/widgets/ticket_summary.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class OnlineOrderSession;
class PublicStoreContext;
class ScanAndOrderTicketQuickEdit;

class ScanAndOrderCartPane : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    std::optional<std::string> orderId;
    std::string storeId;
    bool draftPending = false;  // the page is creating the draft order
    QString phoneLast4;
    bool isPlacing = false;
    std::function<QCoro::Task<>()> onClearTicket;
    std::function<QCoro::Task<bool>()> onPlaceOrder;
    std::function<QCoro::Task<bool>()> beforeCharge;  // handed to the ticket summary
    std::function<QCoro::Task<bool>()> beforePay;     // handed to the ticket summary
    std::function<void(std::string lineId, int change)> onChangeQty;
    std::function<void(std::string lineId)> onEditItem;
    bool creditPay = false;
    bool cashPay = false;
    bool payBeforeOrder = false;
    QString returnUrl;
    std::vector<int> tipPresets;  // percentages; empty: no tip row
  };

  ScanAndOrderCartPane(OnlineOrderSession& session, PublicStoreContext& store, Inputs inputs,
                       ScanAndOrderTicketSummary::Deps summaryDeps, QWidget* parent = nullptr);

  void setInputs(Inputs inputs);
  // The last four digits of a phone number as typed; empty when there are fewer.
  static QString phoneLast4(const QString& phone);

  int effectiveTipPct() const;
  double computeTipAmount(double subTotal) const;
  void applyTip(double subTotal);

  QPushButton* clearButton() const { return clear_; }
  QLabel* phoneLabel() const { return phone_; }
  QLabel* sentNotice() const { return sentNotice_; }
  QWidget* progress() const { return progress_; }
  QLabel* emptyText() const { return empty_; }
  ScanAndOrderTicketQuickEdit* lineList() const { return lines_; }
  QWidget* tipRow() const { return tipRow_; }
  QLabel* tipAmount() const { return tipAmount_; }
  QPushButton* tipChip(int value) const;
  QLineEdit* customTipField() const { return custom_; }
  QPushButton* customTipCheck() const { return customCheck_; }
  ScanAndOrderTicketSummary* summary() const { return summary_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void redraw();
  void scheduleRedraw();
  void rebuildBody(bool hasOrder);
  void rebuildTipRow(double subTotal);
  void chooseTip(int value);
  double snapshotSubTotal() const;
  QCoro::Task<> confirmClear();

  OnlineOrderSession& session_;
  PublicStoreContext& store_;
  Inputs inputs_;
  std::optional<int> chosenTipPct_;
  bool customTipMode_ = false;
  bool autoTipApplied_ = false;
  bool redrawPending_ = false;
  QString customText_;
  std::optional<std::string> bodyFor_;
  bool bodyDrawn_ = false;
  bool bodyPending_ = false;

  QPushButton* clear_;
  QLabel* phone_;
  QLabel* sentNotice_;
  QVBoxLayout* bodyLayout_;
  QWidget* bodyBox_;
  QWidget* progress_ = nullptr;
  QLabel* empty_ = nullptr;
  QString paidNote_;  // the last confirmed payment's, until another order fills the cart
  QStringList paidLines_;  // what that order held, listed as sent
  ScanAndOrderTicketQuickEdit* lines_ = nullptr;
  QWidget* tipRow_ = nullptr;
  QVBoxLayout* tipLayout_;
  QWidget* tipBox_;
  QLabel* tipAmount_ = nullptr;
  std::map<int, QPushButton*> chips_;
  QLineEdit* custom_ = nullptr;
  QPushButton* customCheck_ = nullptr;
  ScanAndOrderTicketSummary* summary_;
};

}  // namespace kestrio
