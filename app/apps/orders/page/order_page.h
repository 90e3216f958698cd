#pragma once
// The screen of one open order. It keeps a stack of view modes and shows the screen of
// the top one (a menu page, the split overview or the pay page), and owns the pipeline
// through which every order action of those screens reaches the dispatcher; its post
// stage moves between modes or leaves the order, saving or discarding it.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/dispatcher/order_ui_context.h"
#include "app/apps/orders/page/order_page_env.h"
#include "app/state/store/event_pipeline.h"

class QVBoxLayout;

namespace kestrio {

enum class OrderViewMode { singlePay, splitOverview, singleSplitMenu };
QString orderViewModeText(OrderViewMode mode);  // "OrderViewMode.singlePay", ...

enum class _MenuBackDecision { save, discard, cancel };
QString menuBackDecisionText(_MenuBackDecision decision);

// The three answers of the "Unsaved order" dialog; none when it was dismissed.
QCoro::Task<std::optional<_MenuBackDecision>> showUnsavedOrderDialog(QWidget* over);

class OrderPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideFrom = 600;
  // Builds the screen of a mode; the default builds the menu pages and the stand-ins.
  using ScreenFactory = std::function<QWidget*(OrderViewMode mode, bool wide, const std::string& orderId, int subIdx,
                                               OrderEventCallback callback, QWidget* parent)>;
  // The implementation stage's dispatcher; the default is handle_order_ui_event.
  using Dispatch = std::function<QCoro::Task<Json>(OrderUiContext ctx, Json event)>;
  using MenuBackDialog = std::function<QCoro::Task<std::optional<_MenuBackDecision>>(QWidget* over)>;

  OrderPage(OrderPageEnv env, std::string orderId, std::optional<Json> initialEvent, QWidget* parent = nullptr);
  ~OrderPage() override;

  // Seams for tests and for the hosts that show other screens.
  void setScreenFactory(ScreenFactory factory) { factory_ = std::move(factory); }
  void setDispatch(Dispatch dispatch) { dispatch_ = std::move(dispatch); }
  void setMenuBackDialog(MenuBackDialog dialog) { menuBackDialog_ = std::move(dialog); }

  // A new initial event (a different map object) is dispatched after the next frame.
  void setInitialEvent(std::optional<Json> event);

  // The event callback the child screens get: the page's whole pipeline.
  QCoro::Task<Json> handleUiEvent(Json event);

  const std::vector<OrderViewMode>& modes() const { return modes_; }
  int subIdx() const { return subIdx_; }
  bool fromRecall() const { return recall_; }
  QWidget* currentScreen() const { return screen_; }
  const std::string& orderId() const { return orderId_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool shown() const;
  bool wide() const;
  void rebuild();
  void _pushMode(OrderViewMode mode);
  QCoro::Task<> _popMode();
  void _clearAndPushMode();
  bool _hasSplits() const;
  void _firstDispatch();
  void _maybeDispatchInitial();

  QCoro::Task<Json> _handleUiEventPre(Json event);
  QCoro::Task<Json> _handleUiEventImpl(Json event);
  QCoro::Task<Json> _handleUiEventPost(Json result);
  QCoro::Task<> _handleMenuBack();
  // The order's ticket number before Pay or Split opens; false (and said) when it cannot
  // be had.
  QCoro::Task<bool> _numberBeforeOpening(QString what);
  QCoro::Task<> _syncAndExit();
  void _discardAndExit();
  void _navigateAfterExit();
  QString storeId() const;

  OrderPageEnv env_;
  std::string orderId_;
  std::shared_ptr<const Json> initial_;  // the held initial event (identity counts)
  bool dispatched_ = false;
  bool recall_ = false;
  bool started_ = false;
  bool leaving_ = false;
  std::vector<OrderViewMode> modes_;
  int subIdx_ = -1;
  std::unique_ptr<EventPipeline<Json>> pipeline_;
  ScreenFactory factory_;
  std::string payOpenedBy_;  // the employee whose PIN opened the pay view
  Dispatch dispatch_;
  MenuBackDialog menuBackDialog_;
  QVBoxLayout* layout_;
  QPointer<QWidget> screen_;
  std::optional<OrderViewMode> screenMode_;
  std::optional<bool> screenWide_;
};

// Waits for the daily number, then uploads the order; runs under the store's task owner
// after the page has gone, so it uses only the order session and the order id.
QCoro::Task<> commitOrder(OrderSession* orders, std::string orderId);

}  // namespace kestrio
