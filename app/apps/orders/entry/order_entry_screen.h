#pragma once
// The screen of "/s/:storeId/orders/:orderId": an existing order opens at once; a new
// one ("new" or no id) runs the stages its kind and the workflow ask for (customer,
// table, guest count, a server PIN), is created with what they collected and opens.
// While an order shows, the station's paired customer display mirrors it.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/entry/entry_rules.h"
#include "app/domain/orders/delivery_customer_info.h"
#include "kestrio/json.h"

namespace kestrio {

class CustDispHelper;
class CustomerLookup;
class MsgSession;
class OrderSession;
class SnackSink;
class StoreContext;
struct AppBarActions;
struct ThemeData;

struct OrderEntryInputs {
  QString storeId;
  QString orderId;              // "new" or empty: a new order
  std::optional<QString> kind;  // query "kind"
  std::optional<QString> payload;
  QVariant extra;  // the navigation's extra value; only its "initialEvent" is read
};

struct OrderEntryDeps {
  StoreContext* store = nullptr;
  OrderSession* orders = nullptr;
  MsgSession* messages = nullptr;    // none: no customer display
  CustomerLookup* lookup = nullptr;  // none: the customer page finds nothing
  SnackSink* snacks = nullptr;
  const ThemeData* theme = nullptr;
  std::shared_ptr<AppBarActions> actions;  // none: the bar's toggles only click
  std::function<void(const QString& location, const QVariant& extra)> go;
  // Shows what the entry was opened over; false when there is nothing to go back to.
  std::function<bool()> back;
  // "Pin Server": an employee id, none when dismissed. Default: the store's server pad.
  std::function<QCoro::Task<std::optional<QString>>()> serverPad;
  // "Select Order": an order id, "_new_", or none. Default: the picker dialog.
  std::function<QCoro::Task<std::optional<std::string>>(std::vector<Json> orders)> orderPicker;
  // The page of an open order; none: the order's summary with the way back.
  std::function<QWidget*(const QString& orderId, const std::optional<Json>& initialEvent)> orderPage;
  std::function<void()> haptic;
};

enum class _EntryStage { loading, customerInfo, guestCount, tableSelect, creating, ready, error };

class OrderEntryScreen : public QWidget {
  Q_OBJECT
 public:
  OrderEntryScreen(OrderEntryDeps deps, OrderEntryInputs inputs, QWidget* parent = nullptr);
  ~OrderEntryScreen() override;

  // New inputs for the kept screen (the router's next location on this route): when
  // the order id, kind, payload or extra differ, the flow starts again.
  void setInputs(OrderEntryInputs inputs);
  const OrderEntryInputs& inputs() const { return inputs_; }
  // The stages built from now on show their messages there.
  void setSnackSink(SnackSink* snacks) { deps_.snacks = snacks; }
  void setOrderPageFactory(std::function<QWidget*(const QString&, const std::optional<Json>&)> factory) {
    deps_.orderPage = std::move(factory);
  }

  _EntryStage stage() const { return _stage; }
  const std::string& kind() const { return _kind; }
  const order_entry::WorkflowFlags& flags() const { return flags_; }
  const std::optional<std::string>& orderUuid() const { return _orderUuid; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<Json>& initialEvent() const { return _initialEvent; }
  const std::optional<DeliveryCustomerInfo>& customer() const { return _customer; }
  bool tableBusy() const { return _tableBusy; }
  QWidget* stageView() const { return view_; }
  const std::optional<std::string>& custDispOrderId() const { return _custDispOrderId; }

  QCoro::Task<> _startFlow();
  QCoro::Task<> _createOrder();
  QCoro::Task<> _onTableSelected(QString tableId, QString roomId);
  void _onGuestCountNext(int adults, int kids);
  void _onCustomerInfoDone(const DeliveryCustomerInfo& customer);
  void _exitFlow();
  Json _buildOverrides(const std::string& kind) const;

  // An administrator, or a member of a group with "can_ticket" true.
  static bool canCreateTickets(const Json& usersData, const QString& employeeId);

 signals:
  void stageChanged();

 private:
  void resetState();
  void scheduleStart();
  void setStage(_EntryStage stage);
  void showStage();
  QCoro::Task<> _onTableSelectedInner(QString tableId, QString roomId);
  QCoro::Task<std::optional<std::string>> _showOrderPickerDialog(std::vector<Json> orders);
  QCoro::Task<std::optional<QString>> serverPin();
  void _startCustDisp(const std::string& orderId);
  void _broadcastOrderSnapshot(const std::string& orderId);
  void _stopCustDisp();
  void navigateToOrder(const std::string& id);
  const Json& docData(const std::string& key) const;
  QWidget* readyView();
  QWidget* progressView(const QString& title);

  OrderEntryDeps deps_;
  OrderEntryInputs inputs_;

  _EntryStage _stage = _EntryStage::loading;
  std::string _kind = "togo";
  std::optional<Json> _payload;
  std::optional<DeliveryCustomerInfo> _customer;
  order_entry::WorkflowFlags flags_;
  int _guestAdults = 0, _guestKids = 0;
  std::optional<std::string> _tableId, _roomId, _serverId;
  std::optional<std::string> _orderUuid;
  std::optional<QString> _error;
  std::optional<Json> _initialEvent;
  std::unique_ptr<CustDispHelper> _custDisp;
  std::optional<std::string> _custDispOrderId;
  QMetaObject::Connection _custDispListener;
  bool _tableBusy = false;
  int flowGen_ = 0;  // a restarted flow drops what the previous one still awaits

  QWidget* view_ = nullptr;
};

}  // namespace kestrio
