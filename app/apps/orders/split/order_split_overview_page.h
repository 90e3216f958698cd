#pragma once
// The split-check screen of an open order: the master ticket beside one split ticket,
// line moves by a second tap on a selected line, new splits, the splits side by side,
// and payment of a split or of what the master still holds. Every action is an event
// through one of its two pipelines into the hosting order page.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/apps/orders/page/order_page_env.h"
#include "app/apps/orders/ticket/ticket_view_env.h"
#include "app/state/store/event_pipeline.h"

#include <QPropertyAnimation>
#include <QScrollArea>

class QVBoxLayout;

namespace kestrio {

class StoreReceiptPrinting;
class TicketPane;

namespace order_split_app_bar {
class OrderTopBar;
}

class OrderSplitOverviewPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLandscapeFrom = 600;
  static constexpr int kSidePanelWidth = 180;
  static constexpr int kColumnWidth = 280;
  static constexpr int kScrollMs = 200;

  OrderSplitOverviewPage(OrderPageEnv env, const StoreReceiptPrinting* printing, std::string orderId,
                         int initialSplit, OrderEventCallback host, QWidget* parent = nullptr);
  ~OrderSplitOverviewPage() override;

  QCoro::Task<Json> _handleMasterUiEvent(Json event);
  QCoro::Task<Json> _handleSubUiEvent(Json event);
  OrderEventCallback _buildSplitHandler(int idx);
  QCoro::Task<> _addOneSplit();
  void _scrollToTicket(int idx);
  static int _itemCount(const OrderSession* session, const std::string& orderId, int idx = -1);

  int selectedSplit() const { return selected_; }
  void selectSplit(int idx);
  bool allSplitsShown() const { return allSplits_; }
  void setAllSplitsShown(bool on);
  int portraitTab() const { return portraitTab_; }
  void setPortraitTab(int tab);
  bool landscape() const;
  int splitCount() const;
  order_split_app_bar::OrderTopBar* topBar() const { return bar_; }
  // The ticket panes now shown: master first where shown, then the splits.
  QList<TicketPane*> panes() const;
  QScrollArea* allSplitsScroll() const { return allScroll_.data(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> _ensureFirstSplitIfNeeded();
  void clampSelected();
  void rebuild();
  void scheduleRebuild();
  void refreshTexts();
  QWidget* _buildLandscapeBody();
  QWidget* _buildPortraitBody();
  QWidget* _portraitSplitSelector(QWidget* parent);
  QWidget* _buildAllSplitsFullScreen();
  QWidget* masterColumn(QWidget* parent);
  QWidget* splitColumn(QWidget* parent);
  OrderEventHandler fired(OrderEventCallback callback);
  bool eventFilter(QObject* watched, QEvent* event) override;

  OrderPageEnv env_;
  const StoreReceiptPrinting* printing_;
  std::string orderId_;
  OrderEventCallback host_;
  int selected_;
  bool allSplits_ = false;
  int portraitTab_ = 0;
  bool firstShown_ = false;
  bool rebuildQueued_ = false;
  std::unique_ptr<EventPipeline<Json>> _eventPipelineMaster;
  std::unique_ptr<EventPipeline<Json>> _eventPipelineSub;
  QVBoxLayout* layout_;
  order_split_app_bar::OrderTopBar* bar_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<QScrollArea> allScroll_;
  QPointer<QPropertyAnimation> scrollAnim_;
  // What the body was built for; a change of any of them builds it again.
  struct Shape {
    bool all = false, wide = false;
    int selected = 0, count = 0, tab = 0;
    bool operator==(const Shape&) const = default;
  };
  std::optional<Shape> built_;
  Shape shape() const;
  std::function<void()> textRefresh_;
};

}  // namespace kestrio
