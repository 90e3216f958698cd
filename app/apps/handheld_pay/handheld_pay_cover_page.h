#pragma once
// The handheld pay app's first screen: today's open orders, highest ticket number
// first, each with Edit (the order screen) and Collect payment (the handheld pay order
// page), a refresh from the backend, and a sheet that starts a new order of a kind.
#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

#include "kestrio/json.h"

class QDialog;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kestrio {

class AppBar;
class OrderSession;
class StoreContext;
struct AppBarActions;

namespace l10n {
class AppLocalizations;
}

// The listed orders, copies taken at each change of the order session.
class HandheldOpenOrdersModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Roles { OrderRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;
  void setOrders(std::vector<Json> orders);
  const std::vector<Json>& orders() const { return orders_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  // Display: "#<seq>"; OrderRole: the order as its JSON text.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<Json> orders_;
};

struct HandheldPayCoverDeps {
  StoreContext* store = nullptr;      // the store's id and language; watched
  OrderSession* orders = nullptr;     // none: an empty list; watched
  std::shared_ptr<const AppBarActions> actions = nullptr;
  std::function<void()> exit;         // the shell's exit, asking "handheld_pay_exit"
  std::function<void(const QString& location, const QVariant& extra)> go;
};

// One order's row.
class HandheldOrderTile : public QWidget {
  Q_OBJECT
 public:
  HandheldOrderTile(const Json& order, const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
  QString seqText() const;
  QString kindText() const;
  QString amountText() const;
  QString secondLine() const;  // "" when the row has none
  QPushButton* editButton() const { return edit_; }
  QPushButton* payButton() const { return pay_; }
  QColor kindColor() const { return kindColor_; }
  bool paid() const { return paid_; }  // its payments cover it: no Pay

 private:
  QLabel* seq_ = nullptr;
  QLabel* kind_ = nullptr;
  QLabel* amount_ = nullptr;
  QLabel* second_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* pay_ = nullptr;
  QColor kindColor_;
  bool paid_ = false;
};

class HandheldPayCoverPage : public QWidget {
  Q_OBJECT
 public:
  HandheldPayCoverPage(QString storeId, HandheldPayCoverDeps deps, QWidget* parent = nullptr);

  // Pulls today's live orders into the order session; failures are silent.
  QCoro::Task<> _refresh();
  QDialog* _showNewOrderSheet();

  HandheldOpenOrdersModel* model() const { return model_; }
  std::vector<HandheldOrderTile*> tiles() const;
  QString headerText() const;
  bool emptyShown() const;
  bool loading() const { return loading_; }
  QToolButton* refreshButton() const { return refresh_; }
  QPushButton* addButton() const { return add_; }
  QListView* list() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void showLoading();
  void goTo(const QString& location, const QVariant& extra = {});
  QString storeIdNow() const;

  QString storeId_;
  HandheldPayCoverDeps deps_;
  bool loading_ = false;
  bool rebuildQueued_ = false;
  QColor builtSurface_, builtPrimary_;
  AppBar* bar_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QLabel* spinner_ = nullptr;
  QLabel* header_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QListView* list_ = nullptr;
  HandheldOpenOrdersModel* model_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace kestrio
