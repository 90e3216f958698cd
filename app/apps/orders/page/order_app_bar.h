#pragma once
// The title bar of an open order on wide screens: back, the ticket chips of the split
// tickets, the order's kind and title, Open Food and Open Bar, the customer button, the
// language, theme and price switches. Its background moves the frameless window.
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/page/order_page_env.h"
#include "app/l10n/app_localizations.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kestrio {
namespace l10n {
class AppLocalizations;
}

// The order's title: "<kind label> · <table>", the label alone, or "Order".
QString _orderTitle(const Json* order, const l10n::AppLocalizations& l10n);
// "Table 9" for table "9"; a name that already says so stays as it is.
QString _tableTitle(const QString& name, const l10n::AppLocalizations& l10n);
QString _customerLabel(const Json* order, const l10n::AppLocalizations& l10n = {});
std::string _normalizeKindForComparison(const std::string& kind);

class _TicketSelector : public QWidget {
  Q_OBJECT
 public:
  _TicketSelector(QWidget* parent = nullptr);
  void setInputs(int count, int current, std::function<void(int)> onSelect);
  QScrollArea* scroll() const { return scroll_; }
  const std::vector<QPushButton*>& chips() const { return chips_; }
  void _scrollToCurrentIdx();

 private:
  void _buildKeys();
  QScrollArea* scroll_;
  QWidget* row_;
  std::vector<QPushButton*> chips_;
  int count_ = -1, current_ = -2;
  std::function<void(int)> onSelect_;
};

class PriceToggleBtn : public QToolButton {
  Q_OBJECT
 public:
  PriceToggleBtn(OrderPageEnv env, QWidget* parent = nullptr);
  void refresh();

 private:
  OrderPageEnv env_;
};

class OrderTopBar : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> back;
    std::function<void(int)> selectTicket;
    std::function<void()> addSplit;               // none: no "+" chip
    std::function<void(std::string)> changeKind;  // none: the plain title
    std::function<void()> openFood, openBar;      // none: the buttons are disabled
    std::function<void()> customer;               // none: the button does nothing yet
  };
  OrderTopBar(OrderPageEnv env, std::string orderId, int subIdx, Actions actions, QWidget* parent = nullptr);
  void setSubIdx(int subIdx);
  void rebuild();

  QString title() const;
  _TicketSelector* ticketSelector() const { return selector_; }
  QPushButton* masterChip() const { return master_; }
  QPushButton* addSplitChip() const { return add_; }
  QToolButton* kindSelector() const { return kind_; }
  QPushButton* openFoodButton() const { return openFood_; }
  QPushButton* openBarButton() const { return openBar_; }
  QPushButton* customerButton() const { return customer_; }
  // Picks an entry of the kind picker as a tap would.
  void pickKind(const std::string& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OrderPageEnv env_;
  std::string orderId_;
  int subIdx_;
  Actions actions_;
  QWidget* leading_;
  QPushButton *master_, *add_;
  _TicketSelector* selector_;
  QToolButton* kind_;
  QLabel* titleLabel_;
  QPushButton *openFood_, *openBar_, *customer_;
  std::string currentKind_;
};

}  // namespace kestrio
