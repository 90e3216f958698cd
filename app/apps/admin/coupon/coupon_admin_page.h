#pragma once
// The store's coupons: the searchable, sortable table of ten a page, the detail panel of
// the selected coupon with its redemptions, delete, and the editor for new and existing
// coupons. Everything is read and written through the store's CouponService.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/apps/admin/coupon/coupon_editor.h"
#include "app/apps/admin/coupon/coupon_table.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kestrio {

class AppBar;
class SnackBarHost;
class CouponService;
class StoreShell;
struct AdminPageContext;
struct AppBarActions;

struct CouponAdminPageDeps {
  StoreShell* shell = nullptr;
  CouponService* coupons = nullptr;  // none: an empty table and edits do nothing
  QString storeId;
  std::function<void()> back;  // to the store home
  std::shared_ptr<AppBarActions> actions;
  // Asks yes or no; the default asks in a dialog over the page.
  std::function<bool(QWidget* page, const QString& title, const QString& text)> confirm;
  coupon::CouponEditorInputs editor;
};

class CouponAdminPage : public QWidget {
  Q_OBJECT
 public:
  explicit CouponAdminPage(CouponAdminPageDeps deps, QWidget* parent = nullptr);
  ~CouponAdminPage() override;

  void _sort(int column);
  QCoro::Task<> _selectCoupon(Json coupon);
  QCoro::Task<> _deleteCoupon(Json coupon);
  void clearSelection();
  // The editor for a new coupon or for a row; the default shows it modally.
  QCoro::Task<> _showCreateDialog();
  QCoro::Task<> _showEditDialog(Json coupon);
  // Builds the editor without showing it.
  coupon::CouponEditorDialog* makeEditor(std::optional<Json> existing);

  coupon::CouponTable& table() { return table_; }
  const std::optional<Json>& selected() const { return selected_; }
  const std::vector<Json>& redemptions() const { return redemptions_; }
  QLineEdit* searchField() const { return search_; }
  QTableWidget* tableWidget() const { return grid_; }
  QWidget* pager() const { return pager_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QWidget* detailPanel() const { return detail_; }
  // The detail's label and value lines, in order.
  std::vector<std::pair<QString, QString>> detailLines() const;
  QListWidget* historyList() const { return history_; }
  QPushButton* newButton() const { return new_; }
  // The last snack shown; empty when none.
  QString lastSnack() const { return lastSnack_; }
  // Opens editors without running them (tests drive them).
  std::function<void(coupon::CouponEditorDialog*)> openEditor;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  const l10n::AppLocalizations& texts() const;
  void refresh();
  void fillDetail();
  void snack(const QString& text);

  CouponAdminPageDeps deps_;
  coupon::CouponTable table_;
  std::optional<Json> selected_;
  std::vector<Json> redemptions_;
  std::vector<Json> shown_;  // the rows of the table as drawn
  AppBar* bar_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton* new_ = nullptr;
  QProgressBar* loading_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QWidget* pager_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QWidget* divider_ = nullptr;
  QWidget* detail_ = nullptr;
  QWidget* detailLines_ = nullptr;
  QLabel* detailCode_ = nullptr;
  QLabel* detailName_ = nullptr;
  QListWidget* history_ = nullptr;
  QLabel* noHistory_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QString lastSnack_;
};

// The page over the open store; null outside an open store.
QWidget* buildCouponAdminPage(const AdminPageContext& context);

}  // namespace kestrio
