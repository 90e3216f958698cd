#pragma once
// The split overview's own top bar: the back arrow, the order's title and "Print All",
// which prints the receipt of every split ticket one after another and marks each as
// receipted. Not the order page's top bar of the same name.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/apps/orders/page/order_page_env.h"
#include "kestrio/json.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrio {
class StoreReceiptPrinting;
}

namespace kestrio::order_split_app_bar {

// "<kind> · <table id>", the kind alone without a table, "Order" without the order.
QString _orderTitle(const std::optional<Json>& snapshot, const l10n::AppLocalizations& l10n);

class _TopBarActions : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPauseMs = 300;  // between two split receipts
  _TopBarActions(OrderPageEnv env, const StoreReceiptPrinting* printing, std::string orderId,
                 QWidget* parent = nullptr);
  bool busy() const { return busy_; }
  QPushButton* printAllButton() const { return printAll_; }
  QCoro::Task<> _printAllSplits();

 private:
  void _showSnack(const QString& text);
  void setBusy(bool busy);

  OrderPageEnv env_;
  const StoreReceiptPrinting* printing_;
  std::string orderId_;
  bool busy_ = false;
  QPushButton* printAll_;
  QProgressBar* spinner_;
};

class OrderTopBar : public QWidget {
  Q_OBJECT
 public:
  OrderTopBar(OrderPageEnv env, const StoreReceiptPrinting* printing, std::string orderId,
              std::function<void()> back, QWidget* parent = nullptr);
  QString title() const;
  _TopBarActions* actions() const { return actions_; }
  void refresh();

 private:
  OrderPageEnv env_;
  std::string orderId_;
  QLabel* title_;
  _TopBarActions* actions_;
};

}  // namespace kestrio::order_split_app_bar
