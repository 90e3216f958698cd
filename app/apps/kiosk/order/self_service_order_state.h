#pragma once
// The state behind the kiosk and tableside order screens: the menu of the first group,
// one draft order created at the first add and shared by every add after it, the
// cart's visibility and the place-order run. Every order event goes to the dispatcher
// with the draft's context (the whole order, ticket -1).
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/kiosk/order/self_service_rules.h"
#include "app/apps/orders/dispatcher/order_ui_context.h"
#include "app/apps/orders/page/order_page_env.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio {

// The running creation of a draft order, shared by the adds that wait for it.
class SelfServiceDraftTask : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  std::string id;     // set when done and it worked
  std::string error;  // set when done and it failed
 signals:
  void finished();
};

class SelfServiceOrderState : public QObject {
  Q_OBJECT
 public:
  using Dispatch = std::function<QCoro::Task<Json>(OrderUiContext ctx, Json event)>;

  // `page` is the screen: dialogs open over it and nothing touches it once it is gone.
  SelfServiceOrderState(OrderPageEnv env, self_service::SelfServiceApp app, QWidget* page);
  ~SelfServiceOrderState() override;

  const self_service::SelfServiceVariant& variant() const { return variant_; }
  const OrderPageEnv& env() const { return env_; }

  // Tableside: the table keys of a new draft, and the sync awaited once it exists.
  std::function<Json()> draftTableKeys;
  std::function<QCoro::Task<>(std::string orderId)> afterDraftCreated;
  // The order events' handler; the dispatcher unless a test says otherwise.
  Dispatch dispatch;
  // The draft's creation; the order session's unless a test says otherwise.
  std::function<QCoro::Task<Json>(std::string storeId, Json overrides, std::string kind)> createOrder;

  // The menu.
  void _loadMenuData();
  void _loadItemsForCategory(const std::string& catId);
  void selectCategory(const std::string& catId);
  const std::vector<self_service::MenuCategory>& categories() const { return _categories; }
  const std::vector<Json>& items() const { return _items; }
  const std::optional<std::string>& selectedCatId() const { return _selectedCatId; }

  // The draft.
  const std::optional<std::string>& draftOrderId() const { return _draftOrderId; }
  void adoptDraft(const std::string& orderId);  // tableside: the table's open order
  // Tableside after a payment: the next add starts a new draft.
  void forgetDraft();
  SelfServiceDraftTask* draftTask() const { return _draftTask.get(); }
  std::optional<Json> draftSnapshot() const;
  OrderUiContext uiContext() const;
  QCoro::Task<std::string> _ensureDraftOrderId();

  // Adds and edits.
  QCoro::Task<> _addItemToCart(std::string itemId, std::string name);
  QCoro::Task<> _addItemToCartWithSubPrice(std::string itemId, std::string name, Json subPrice);
  // The line the dispatcher made or raised, once the editor it asked for has closed.
  QCoro::Task<std::optional<std::string>> _selectMenuItem(std::string itemId);
  void _showItemDetail(const Json& record, const std::vector<std::string>& pictures, const Json& subPrices,
                       bool multiPrice, bool hasMods);
  QCoro::Task<> _openItemEditor(std::string lineId);
  QCoro::Task<> _changeDetailQty(std::string lineId, int step);
  QCoro::Task<> _clearTicket();
  QCoro::Task<> _placeOrder();

  // The cart.
  bool cartOpen() const { return _cartOpen; }
  bool placing() const { return _placing; }
  bool paying() const { return _paying; }
  void setPaying(bool paying);
  // This screen's sale of the draft ended unknown or paid only part: Pay stays off for
  // that order until staff take over (another draft pays as before).
  bool staffNeeded() const { return _staffOrderId && _draftOrderId && *_staffOrderId == *_draftOrderId; }
  void setStaffNeeded(const std::string& orderId);
  void _toggleCart();
  void _dismissCart();

  // The texts in the store's language.
  l10n::AppLocalizations texts() const;
  // A task started on the store's owner (its failure logged), or detached without one.
  void start(const QString& name, QCoro::Task<> task);

 signals:
  // Render again.
  void changed();

 private:
  bool shown() const { return !page_.isNull(); }
  QCoro::Task<> createDraft(std::shared_ptr<SelfServiceDraftTask> task);
  QCoro::Task<Json> send(Json event);

  OrderPageEnv env_;
  const self_service::SelfServiceVariant& variant_;
  QPointer<QWidget> page_;

  std::optional<std::string> _selectedCatId;
  std::vector<self_service::MenuCategory> _categories;
  std::vector<Json> _items;
  std::optional<std::string> _draftOrderId;
  std::shared_ptr<SelfServiceDraftTask> _draftTask;
  bool _cartOpen = false;
  bool _placing = false;
  bool _paying = false;
  std::optional<std::string> _staffOrderId;
};

}  // namespace kestrio
