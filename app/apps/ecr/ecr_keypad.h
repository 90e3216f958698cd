#pragma once
// The terminal register's body: the amount box (or the picked transaction), the mode
// indicator with its menu, the mode's content (digit pad, pickers, history, batch
// panel, provider settings) and the submit button, all drawn from EcrKeypadModel.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "app/apps/ecr/ecr_batch.h"
#include "app/apps/ecr/ecr_keypad_model.h"

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrio {

class OrderSession;
class SnackSink;
class StoreContext;
class StoreReceiptPrinting;
namespace poslink {
class CommSettingViewModel;
}

struct EcrKeypadDeps {
  EcrKeypadHandlers handlers;
  std::function<std::optional<PaymentProvider>()> provider;
  OrderSession* orders = nullptr;
  const StoreContext* store = nullptr;
  StoreReceiptPrinting* receipts = nullptr;
  SnackSink* snacks = nullptr;
  poslink::CommSettingViewModel* commSettings = nullptr;
  EcrBatchDeps batch;
  std::chrono::milliseconds codePayTestLimit{5000};
};

class EcrKeypad : public QWidget {
  Q_OBJECT
 public:
  explicit EcrKeypad(EcrKeypadDeps deps, QWidget* parent = nullptr);
  ~EcrKeypad() override;

  EcrKeypadModel& model() { return *model_; }
  EcrBatch& batch() { return *batch_; }
  bool handleBackPress() { return model_->handleBackPress(); }
  void resetAmount() { model_->resetAmount(); }
  void setAmount(const std::string& digits) { model_->setAmount(digits); }

  // The menu's actions, for the menu button and for tests.
  void _showModeMenu();
  QCoro::Task<> _printTransactionReceipt(std::string orderId);
  void _showTransactionActionsDialog(const EcrTransactionInfo& entry);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scheduleRedraw();
  void redraw();
  QWidget* _buildAmountDisplay();
  QWidget* _buildModeIndicator();
  QWidget* _buildDigitPad(int restHeight, const EcrKeypadLayout& layout);
  QWidget* _buildVoidHeader();
  QWidget* _buildRefundHeader();
  QWidget* _buildAdjustHeader();
  QWidget* _buildVoidContent();
  QWidget* _buildRefundContent();
  QWidget* _buildAdjustContent(int height);
  QWidget* _buildTransactionsContent();
  QWidget* _buildBatchContent();
  QWidget* _buildPaxBatchContent();
  QWidget* _buildCodePayBatchContent(bool wlan);
  QWidget* batchLogArea();
  QWidget* emptyState(const QString& glyph, const QString& title, const QString& hint);
  DayOrders dayOrders() const;
  void snack(const QString& text, int ms = 3000);

  EcrKeypadDeps deps_;
  std::unique_ptr<EcrKeypadModel> model_;
  std::unique_ptr<EcrBatch> batch_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QPushButton* menuButton_ = nullptr;
  QScrollArea* batchLog_ = nullptr;
  bool redrawPending_ = false;
  bool defaultSelectionDone_ = false;
};

}  // namespace kestrio
