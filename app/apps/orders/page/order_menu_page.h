#pragma once
// The menu mode of the order page on wide screens: the top bar, the ticket with its
// control bars and the menu-and-edit pane. Its pipeline (shared with the narrow page)
// turns "pay" on the master ticket of a split order into "pay_rest", stamps the shown
// ticket on every event and follows some results with further events.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/apps/orders/page/order_page_env.h"
#include "app/state/store/event_pipeline.h"

class QStackedLayout;
class QVBoxLayout;

namespace kestrio {

class OrderItemEditPane;
class OrderMenuPanel;
class OrderTopBar;
class QuickCountBar;
class TicketPane;
class VerticalTicketControls;

// The quick count: a change-notifying integer owned by the menu page.
class QuickCountValue : public QObject {
  Q_OBJECT
 public:
  int value() const { return value_; }
  void setValue(int v) {
    if (v == value_) return;
    value_ = v;
    emit changed();
  }
 signals:
  void changed();

 private:
  int value_ = 1;
};

// A completion that waiters can wait for.
class EditorRequest : public QObject {
  Q_OBJECT
 public:
  bool done() const { return done_; }
  void complete() {
    if (done_) return;
    done_ = true;
    emit completed();
  }
  QCoro::Task<> wait();
 signals:
  void completed();

 private:
  bool done_ = false;
};

class OrderMenuAndEditPane : public QWidget {
  Q_OBJECT
 public:
  OrderMenuAndEditPane(OrderPageEnv env, std::string orderId, int idx, OrderEventCallback onEvent,
                       QuickCountValue* quickCount, bool quickCountReset, QWidget* parent = nullptr);
  ~OrderMenuAndEditPane() override;

  void setInputs(int idx, QuickCountValue* quickCount, bool quickCountReset);
  // Opens the editor for the ticket's selected line and waits until it closes.
  QCoro::Task<Json> open_edit_for_existing_selected_detail(Json event);
  std::shared_ptr<EditorRequest> _openEditor(const std::string& lineId, bool modButtonPressed = false);
  void _closeEditor();
  void _onQuickCountTap(int n);
  // An item tap from the panel.
  QCoro::Task<Json> onItem(std::string itemId, std::string catId, std::string groupId);

  const std::optional<std::string>& editedLine() const { return editing_; }
  OrderMenuPanel* panel() const { return panel_; }
  QuickCountBar* quickCountBar() const { return bar_; }
  OrderItemEditPane* editPane() const;

 private:
  void refreshBar();
  void onQuickCountChanged();
  OrderPageEnv env_;
  std::string orderId_;
  int idx_;
  OrderEventCallback onEvent_;
  QPointer<QuickCountValue> quickCount_;
  bool reset_;
  std::optional<std::string> editing_;
  std::shared_ptr<EditorRequest> pending_;
  bool modButtonPressed_ = false;
  OrderMenuPanel* panel_;
  QuickCountBar* bar_;
  QPointer<QWidget> editPane_;
  QWidget* menuSide_;
  QStackedLayout* stack_;
};

// The three steps both menu pages run, and their follow-ups.
class MenuPagePipeline {
 public:
  struct Hooks {
    std::function<int()> ticketIndex;
    std::function<bool()> shown;
    std::function<OrderMenuAndEditPane*()> pane;
  };
  MenuPagePipeline(OrderPageEnv env, std::string orderId, OrderEventCallback host, Hooks hooks);
  QCoro::Task<Json> handle(Json event) const;  // the whole pipeline
  QCoro::Task<Json> impl(Json event) const;    // the implementation step alone

 private:
  QCoro::Task<Json> pre(Json event) const;
  QCoro::Task<Json> post(Json result) const;
  OrderPageEnv env_;
  std::string orderId_;
  OrderEventCallback host_;
  Hooks hooks_;
  std::unique_ptr<EventPipeline<Json>> pipeline_;
};

// A page's pipeline as an event callback; once the page has gone an event comes back as it is.
template <typename Page>
OrderEventCallback pipelineOf(QPointer<Page> page) {
  return [page](Json event) -> QCoro::Task<Json> {
    if (!page) co_return event;
    co_return co_await page->_handleUiEvent(std::move(event));
  };
}

// The same without waiting, for the ticket views' intents.
void fireAndForget(OrderEventCallback callback, Json event);
template <typename Page>
OrderEventHandler firedInto(QPointer<Page> page) {
  return [cb = pipelineOf(page)](Json event) { fireAndForget(cb, std::move(event)); };
}

// Sets "kind" and data.order.service_type on the whole order; no access is asked.
QCoro::Task<> _changeOrderKind(OrderSession* orders, std::string orderId, std::string kind);
// Adds one split through the pipeline; the index of the last split ticket afterwards.
QCoro::Task<int> _addOneSplit(const MenuPagePipeline& pipeline, OrderSession* orders, std::string orderId);

class OrderMenuPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCompactBelow = 1024;
  OrderMenuPage(OrderPageEnv env, std::string orderId, int idx, OrderEventCallback host, QWidget* parent = nullptr);
  ~OrderMenuPage() override;

  QCoro::Task<Json> _handleUiEvent(Json event);
  int ticketIndex() const { return idx_; }
  void setTicketIndex(int idx);
  int ticketColumnWidth() const;
  int controlBarWidth() const;
  OrderMenuAndEditPane* pane() const { return pane_; }
  OrderTopBar* topBar() const { return topBar_; }
  VerticalTicketControls* verticalControls() const { return verticalBar_; }
  QuickCountValue& quickCount() { return quickCount_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  OrderPageEnv env_;
  std::string orderId_;
  int idx_;
  QuickCountValue quickCount_;
  std::unique_ptr<MenuPagePipeline> pipeline_;
  OrderTopBar* topBar_;
  QWidget* ticketColumn_;
  VerticalTicketControls* verticalBar_;
  QVBoxLayout* ticketLayout_;
  QPointer<TicketPane> ticket_;
  OrderMenuAndEditPane* pane_;
};

}  // namespace kestrio
