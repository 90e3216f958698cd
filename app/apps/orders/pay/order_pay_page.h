#pragma once
// The order page's pay mode on wide screens: the ticket being paid with the pay
// controls on the left, the pay panel on the right, and a pipeline of its own that
// marks every event with the order and the ticket and leaves after a void or close.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/apps/orders/page/order_page_env.h"
#include "app/state/store/event_pipeline.h"

class QVBoxLayout;

namespace kestrio {

class OrderTopBar;
class PayPanel;
struct PayPanelContext;

class OrderPayPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTicketColumnWidth = 330;

  // `payContext` gives the pay panel the store's services; none: the order session,
  // store and snacks of `env` only.
  OrderPayPage(OrderPageEnv env, std::string orderId, int subIdx, OrderEventCallback onEvent,
               std::function<PayPanelContext()> payContext = {}, QWidget* parent = nullptr);
  ~OrderPayPage() override;

  QCoro::Task<Json> _handleUiEvent(Json event);
  // The amount still to pay of a ticket snapshot, in dollars.
  static double _readBalance(const std::optional<Json>& ticket);
  static std::int64_t balanceCents(const std::optional<Json>& ticket);

  int subIdx() const { return subIdx_; }
  void selectTicket(int subIdx);
  PayPanel* payPanel() const { return panel_; }

 private:
  void rebuild();
  QCoro::Task<Json> _handleUiEventPre(Json event);
  QCoro::Task<Json> _handleUiEventImpl(Json event);
  QCoro::Task<Json> _handleUiEventPost(Json result);

  OrderPageEnv env_;
  std::string orderId_;
  int subIdx_;
  OrderEventCallback onEvent_;
  std::function<PayPanelContext()> payContext_;
  std::unique_ptr<EventPipeline<Json>> pipeline_;
  OrderTopBar* topBar_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  PayPanel* panel_ = nullptr;
};

}  // namespace kestrio
