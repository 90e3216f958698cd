#pragma once
// The store's gift cards: the searchable, sortable, paged list, the inspector of the
// selected card with its history, the add dialog that also takes a card swipe, the
// balance adjustment, the printed slip and delete. Everything goes through the store's
// GiftCardService; nothing is kept beyond the page.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/apps/admin/giftcard/gift_card_table.h"
#include "app/l10n/app_localizations.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/reports/report_print_context.h"
#include "kestrio/json.h"

class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QToolButton;

namespace kestrio {

class AppBar;
class GiftCardService;
class SnackBarHost;
class StoreShell;
struct AdminPageContext;
struct AppBarActions;

namespace giftcard {

using Snack = std::function<void(const QString&)>;

class GiftCardAddDialog : public QDialog {
  Q_OBJECT
 public:
  GiftCardAddDialog(GiftCardService* cards, const l10n::AppLocalizations& texts, Snack snack,
                    QWidget* parent = nullptr);
  // The create steps; closes with true when the service made the card.
  QCoro::Task<> create();
  // A swipe reader types the track as keystrokes: ";" starts a read, "?" ends it.
  void onCardChanged(const QString& text);
  bool reading() const { return reading_; }

  QLineEdit* numberField() const { return number_; }
  QLabel* hint() const { return hint_; }
  QLineEdit* balanceField() const { return balance_; }
  QLineEdit* phoneField() const { return phone_; }
  QLineEdit* codeField() const { return code_; }
  QLineEdit* nameField() const { return name_; }
  QCheckBox* orgWideBox() const { return orgWide_; }
  QPushButton* createButton() const { return create_; }

 private:
  GiftCardService* cards_;
  Snack snack_;
  l10n::AppLocalizations texts_;
  bool reading_ = false;
  QLineEdit* number_ = nullptr;
  QLabel* hint_ = nullptr;
  QLineEdit* balance_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QLineEdit* code_ = nullptr;
  QLineEdit* name_ = nullptr;
  QCheckBox* orgWide_ = nullptr;
  QPushButton* create_ = nullptr;
};

class GiftCardAdjustDialog : public QDialog {
  Q_OBJECT
 public:
  GiftCardAdjustDialog(GiftCardService* cards, Json card, const l10n::AppLocalizations& texts, Snack snack,
                       QWidget* parent = nullptr);
  // The adjust steps; closes with true when the procedure took it.
  QCoro::Task<> adjust();
  void setRemove(bool remove);

  QLineEdit* amountField() const { return amount_; }
  QLabel* prefix() const { return prefix_; }
  QLineEdit* noteField() const { return note_; }
  QRadioButton* addChoice() const { return add_; }
  QRadioButton* removeChoice() const { return remove_; }
  QPushButton* adjustButton() const { return adjust_; }
  QPushButton* cancelButton() const { return cancel_; }
  const Json& card() const { return card_; }
  bool calling() const { return calling_; }
  void reject() override;

 private:
  void setCalling(bool calling);

  GiftCardService* cards_;
  Json card_;
  Snack snack_;
  l10n::AppLocalizations texts_;
  QLabel* prefix_ = nullptr;
  QLineEdit* amount_ = nullptr;
  QLineEdit* note_ = nullptr;
  QRadioButton* add_ = nullptr;
  QRadioButton* remove_ = nullptr;
  QPushButton* adjust_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool calling_ = false;
};

}  // namespace giftcard

struct GiftCardAdminPageDeps {
  StoreShell* shell = nullptr;
  GiftCardService* cards = nullptr;  // none: an empty list and edits do nothing
  std::function<void()> back;        // to the admin home
  std::shared_ptr<AppBarActions> actions;
  // Asks yes or no; the default asks in a dialog over the page.
  std::function<bool(QWidget* page, const QString& title, const QString& text)> confirm;
  // The station's receipt printer, none when it has none.
  std::function<std::optional<ResolvedReceiptPrinter>()> printer;
  std::function<ReportPrintContext()> printContext;
  // Shows a dialog without blocking; the default opens it modal over the page.
  std::function<void(QDialog*)> openDialog;
};

class GiftCardAdminPage : public QWidget {
  Q_OBJECT
 public:
  explicit GiftCardAdminPage(GiftCardAdminPageDeps deps, QWidget* parent = nullptr);
  ~GiftCardAdminPage() override;

  void _sort(int column);
  QCoro::Task<> _select(Json card);
  void _onAdd();
  void _onImport();
  void _onExport();
  QCoro::Task<> _onUpdate();
  void _onAdjustBalance();
  QCoro::Task<> _onPrint();
  QCoro::Task<> _onDelete();

  giftcard::GiftCardList& list() { return list_; }
  void setQuery(const QString& text);
  void setPage(int index);
  void setPageSize(int size);
  void reveal(const std::optional<QString>& cardNumber);
  const std::optional<Json>& selected() const { return selected_; }
  const std::vector<Json>& history() const { return history_; }
  QString lastSnack() const { return lastSnack_; }
  QTableWidget* table() const { return table_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QComboBox* pageSizeBox() const { return pageSize_; }
  QLineEdit* searchField() const { return search_; }
  QLineEdit* numberField() const { return number_; }
  QLineEdit* balanceField() const { return balance_; }
  QLineEdit* phoneField() const { return phone_; }
  QLineEdit* codeField() const { return code_; }
  QLineEdit* expiryField() const { return expiry_; }
  QCheckBox* orgWideBox() const { return orgWide_; }
  QListWidget* historyList() const { return historyList_; }
  QPushButton* updateButton() const { return update_; }
  QPushButton* adjustButton() const { return adjust_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* deleteButton() const { return delete_; }

 signals:
  // After a dialog's close has been handled (the lookup after an adjustment included).
  void dialogHandled();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void fillInspector(const Json& card);
  void fillHistory();
  void snack(const QString& text);
  const l10n::AppLocalizations& texts() const;

  GiftCardAdminPageDeps deps_;
  giftcard::GiftCardList list_;
  std::optional<Json> selected_;
  std::vector<Json> history_;
  std::optional<QString> revealed_;
  QString customerName_;
  std::vector<Json> shown_;
  QString lastSnack_;
  AppBar* bar_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QComboBox* pageSize_ = nullptr;
  QTableWidget* table_ = nullptr;
  QScrollArea* tableSideways_ = nullptr;
  QLineEdit* number_ = nullptr;
  QLineEdit* balance_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QLineEdit* code_ = nullptr;
  QLineEdit* expiry_ = nullptr;
  QCheckBox* orgWide_ = nullptr;
  QPushButton* update_ = nullptr;
  QPushButton* adjust_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* delete_ = nullptr;
  QListWidget* historyList_ = nullptr;
};

// The page over the open store; null outside an open store.
QWidget* buildGiftCardAdminPage(const AdminPageContext& context);

}  // namespace kestrio
