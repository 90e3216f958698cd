#pragma once
// What both guest ordering pages (the table page and the web ordering page) do the same
// way: the guest's identity, the one draft order every add shares, the customer data
// written into it, the payment settings and return address, adding items and the cart
// toggle. The page supplies the view work (redraws, messages, sheets, the editor) and
// owns this object; every wait returns at once when the page has gone.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class MenuSession;
class OnlineOrderSession;
class PublicStoreContext;

// Runs one awaited step; its failure's text, empty when it went through. Keeps the
// `co_await` out of the callers' guards.
QCoro::Task<QString> attemptGuestStep(std::function<QCoro::Task<>()> step);

// The guest pages' payment settings; each flag is on only when its setting is the boolean true.
struct GuestPaymentSettings {
  bool creditPay = true;
  bool cashPay = true;
  bool payBeforeOrder = false;
  bool emailReceipt = true;     // web page only
  bool textReceipt = true;      // web page only
  std::vector<int> tipPresets;  // web page only; the table page offers none
};

// One creation of the draft order, awaited by every add that found no order yet.
class GuestDraftCreation : public QObject {
  Q_OBJECT
 public:
  void finish(std::optional<std::string> id, QString error = {});
  bool done() const { return done_; }
  const std::optional<std::string>& id() const { return id_; }
  const QString& error() const { return error_; }
 signals:
  void settled();

 private:
  bool done_ = false;
  std::optional<std::string> id_;
  QString error_;
};

class GuestPageMechanics : public QObject {
  Q_OBJECT
 public:
  enum class Variant { scan, online };

  // The page's side of the operations.
  class View {
   public:
    virtual ~View() = default;
    virtual void redraw() = 0;
    virtual void showSnack(const QString& text, int durationMs) = 0;
    // The window's width, for the cart toggle.
    virtual int screenWidth() const = 0;
    // The verification sheet with the one-time-code gate; `onVerified` runs on the gate's
    // success. True only when the sheet closed that way.
    virtual QCoro::Task<bool> openVerificationSheet(
        QString storeName, std::function<void(QString, std::optional<QString>)> onVerified) = 0;
    // The cart in its sheet, below the wide layout.
    virtual void openCartSheet(GuestPaymentSettings payment) = 0;
    // The item editor's dialog; completes when it closes.
    virtual QCoro::Task<> openItemEditor(std::string orderId, std::string detailId) = 0;
  };

  struct Deps {
    Variant variant = Variant::scan;
    QString storeId;
    PublicStoreContext* store = nullptr;    // none: the defaults
    OnlineOrderSession* session = nullptr;  // required
    MenuSession* menu = nullptr;            // none: the store context's menu
    // The guest backend client's signed-in user (its auth reply); null when nobody is.
    std::function<Json()> currentUser;
    QString publicWebBase;         // the deployment's public site base address
    std::function<void()> haptic;  // the add's selection click; none: the platform's
  };

  // `view` must outlive this object (the page owns both).
  GuestPageMechanics(Deps deps, View& view, QObject* parent = nullptr);

  // Page state the operations read and write.
  bool verified = false;
  QString customerPhone;
  std::optional<QString> customerEmail;  // web page only
  std::optional<std::string> tableId;    // table page only
  std::optional<std::string> draftOrderId;
  std::shared_ptr<GuestDraftCreation> draftOrderCreation;
  std::optional<std::string> groupId;
  bool cartOpen = false;
  bool placing = false;                // a round is on its way to the store
  std::string serviceKind = "pickup";  // web page only

  QString getStoreName() const;
  MenuSession* readMenuSession() const;
  bool isLan2() const;
  void tryRestoreSession();
  QCoro::Task<bool> ensureVerified();
  QString customerPhoneLast4() const;
  // The draft order's id; none when it could not be created (logged, and the next call
  // tries again).
  QCoro::Task<std::optional<std::string>> ensureDraftOrderId();
  QCoro::Task<> syncCustomerToDraftOrder(std::string orderId);
  QString buildReturnUrl() const;
  GuestPaymentSettings getPaymentSettings() const;
  bool isOrderingOpen() const;
  void showClosedSnackBar();
  void toggleCart();
  QCoro::Task<> clearTicket();
  QCoro::Task<std::optional<std::string>> selectMenuItem(std::string itemId, std::string catId);
  QCoro::Task<> addItemToCart(std::string itemId, QString name, std::string catId);
  QCoro::Task<> addItemToCartWithSubPrice(std::string itemId, QString name, std::string catId, Json subPrice);
  QCoro::Task<> openItemEditor(std::string detailId);
  QCoro::Task<> changeDetailQty(std::string detailId, int delta);
  // A round may start: there is an order, no round is on its way and the store takes
  // orders (else the guest hears it is closed).
  bool roundMayStart();
  // The text of a round that failed: the store's refusal for what the menu holds (and
  // the menu is read again), else `error`.
  QString roundFailure(const QString& error);
  // "Failed to place order: <error>".
  void showRoundFailure(const QString& error);
  // The order's line count and total, from a snapshot of the current order.
  int lineCount() const;
  double cartTotal() const;
  // The same of a snapshot; 0 without one.
  static int lineCountOf(const std::optional<Json>& snapshot);
  static double totalOf(const std::optional<Json>& snapshot);
  std::optional<Json> draftSnapshot() const;
  // Forgets the current order (cleared, closed at the store, or sent without a table).
  void forgetOrder();

  // "Added <name>" with the sub-price row's label and compact price.
  static QString subPriceMessage(const QString& name, const Json& subPrice, bool lan2);
  static QString phoneLast4(const QString& phone);
  const Deps& deps() const { return deps_; }

 private:
  QCoro::Task<> createDraft(std::shared_ptr<GuestDraftCreation> creation);
  std::string orderKind(const std::string& orderId) const;
  Json itemEvent(const std::string& itemId, const std::string& catId) const;
  bool opensEditor(const std::string& detailId) const;

  Deps deps_;
  View& view_;
};

}  // namespace kestrio
