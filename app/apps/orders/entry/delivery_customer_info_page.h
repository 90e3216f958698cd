#pragma once
// Who an order is for and where it goes: phone with earlier customers found by it,
// name, address with suggestions, city, state, zip, the delivery fee by driving
// distance, the two messages and the order kind; the customer's last orders with
// "Re-Order". Wide screens type on the page's own pads; narrow ones scroll one column.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "app/domain/orders/delivery_customer_info.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace kestrio {

class AppBar;
class CustomerLookup;
class ItemTextKeyboard;
class OrderSession;
class SnackSink;
class StoreContext;
struct AppBarActions;
struct ThemeData;

// A labelled single-line field of fixed height.
class _CompactField : public QWidget {
  Q_OBJECT
 public:
  _CompactField(const QString& label, int height, int textSize, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  void setBoxHeight(int height);
  void setLabel(const QString& label);

 private:
  QLabel* caption_;
  QLineEdit* edit_;
};

class DeliveryCustomerInfoPage : public QWidget {
  Q_OBJECT
 public:
  enum Field { phone, name, street, city, state, zip, fee, custMsg, pvtMsg };
  static constexpr int kFieldCount = 9;
  static constexpr int kNarrowBelow = 600;

  struct Deps {
    StoreContext* store = nullptr;
    OrderSession* orders = nullptr;
    CustomerLookup* lookup = nullptr;  // none: no lookups, no addresses, no distance
    SnackSink* snacks = nullptr;
    const ThemeData* theme = nullptr;
    std::shared_ptr<const AppBarActions> actions = nullptr;
    // The permission to create a ticket, for a re-order that makes a new order; none: allowed.
    std::function<bool()> canTicket;
  };
  struct Callbacks {
    std::function<void()> onBack;
    std::function<void(DeliveryCustomerInfo)> onSubmit;
    std::function<void(QString orderId)> onOrderCreated;  // optional
  };

  DeliveryCustomerInfoPage(Deps deps, DeliveryCustomerInfo info, Callbacks callbacks,
                           std::optional<std::string> orderId = std::nullopt, QWidget* parent = nullptr);
  ~DeliveryCustomerInfoPage() override;

  QLineEdit* field(Field f) const;
  Field activeField() const { return active_; }
  void setActiveField(Field f);
  const DeliveryCustomerInfo& info() const { return info_; }
  const std::string& kind() const { return kind_; }
  bool narrow() const { return narrow_; }
  bool kindListOpen() const { return kindListOpen_; }
  const Json& suggestions() const { return suggestions_; }
  bool searchingPhone() const { return phoneSearching_; }
  const Json& history() const { return history_; }
  int selectedHistory() const { return selectedHistory_; }
  const Json& predictions() const { return predictions_; }
  const std::optional<QString>& distanceText() const { return distanceText_; }
  std::optional<double> distanceMiles() const { return miles_; }
  bool calculating() const { return calculating_; }
  // What the side panel shows: "kinds", "fees", "addresses", "history", "searching",
  // "suggestions", or its empty text.
  QString sidePanelState() const;
  QWidget* sidePanel() const { return side_; }
  QWidget* keyboardPanel() const { return keyboard_; }
  QString distanceBoxText() const;
  QString radiusBadgeText() const;  // "" when no badge shows
  QStringList historyChipLabels() const;
  QString historyTicketText() const;  // "No order selected", "Order not found", or ""

  void _insertDigit(const QString& digit);
  void _insertChar(const QString& text);
  void _handleBackspace();
  void _updateFromControllers();
  void _onPhoneChanged(const QString& text);
  void _onStreetChanged();
  void toggleKindList();
  void chooseKind(const std::string& kind);
  void chooseFee(const QString& value);
  void choosePrediction(int index);
  void selectHistory(int index);
  void submit();

  QCoro::Task<> _searchCustomersByPhone(QString text);
  void _populateFromSuggestion(const Json& row);
  QCoro::Task<> _searchAddresses(QString query);
  QCoro::Task<> _onPlaceSelected(Json prediction);
  QCoro::Task<> _calculateDistance();
  QCoro::Task<> _loadOrderHistory();
  QCoro::Task<> _reorderFromHistory(int index);

  static QString _getKindLabel(const std::string& kind);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildBody();
  void refresh();
  void refreshPanel();
  void refreshKeyboard();
  void refreshDistanceBox();
  QWidget* buildKindList();
  QWidget* buildFeeList();
  QWidget* buildAddressList();
  QWidget* buildHistoryList();
  QWidget* buildSuggestionCards();
  Json feesData() const;
  void snack(const QString& text);
  std::string phoneDigits() const;
  std::string addressKey() const;

  Deps deps_;
  Callbacks callbacks_;
  std::optional<std::string> orderId_;
  DeliveryCustomerInfo info_;
  std::string kind_;
  std::array<_CompactField*, kFieldCount> fields_{};
  Field active_ = phone;
  bool narrow_ = false;
  bool built_ = false;
  bool kindListOpen_ = false;
  bool shift_ = false;

  Json suggestions_ = Json::array();
  bool phoneSearching_ = false;
  QTimer* phoneTimer_;
  int phoneGen_ = 0;

  Json history_ = Json::array();
  bool historyLoading_ = false;
  int selectedHistory_ = 0;
  std::string historyDigits_;
  int historyGen_ = 0;

  Json predictions_ = Json::array();
  bool addressSearching_ = false;
  QTimer* addressTimer_;
  int addressGen_ = 0;

  std::optional<QString> distanceText_;
  std::optional<double> miles_;
  bool calculating_ = false;
  int distanceGen_ = 0;
  // A fee picked from the list holds until the address changes.
  std::optional<std::string> feePickedFor_;

  AppBar* bar_;
  QWidget* body_ = nullptr;
  QWidget* side_ = nullptr;
  QVBoxLayout* sideLayout_ = nullptr;
  QWidget* keyboard_ = nullptr;
  QVBoxLayout* keyboardLayout_ = nullptr;
  QLabel* distanceLabel_ = nullptr;
  QLabel* radiusBadge_ = nullptr;
  QWidget* refreshButton_ = nullptr;
  QWidget* kindButton_ = nullptr;
  QWidget* narrowKinds_ = nullptr;
  QLabel* narrowSuggestions_ = nullptr;
  QWidget* narrowSuggestionBox_ = nullptr;
  QString historyTicketText_;
};

}  // namespace kestrio
