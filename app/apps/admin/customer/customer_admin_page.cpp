/*
 * Shows a store's customers in a paged list beside an inspector, and keeps both in step with an
 * in-memory list, a loyalty settings editor and the customer service. List signals change the
 * query, page, size or sort and end in refresh(), which redraws the visible rows and the
 * inspector. Picking a row copies its record into selected_ and baseline_, and edits are judged
 * against the baseline. Update, delete and add await the service and reload the records on
 * success, checking that the page still exists before touching it again. Settings edits move the
 * shown balances at once but reach the document only through _saveSettings().
 */
#include "app/apps/admin/customer/customer_admin_page.h"

#include "app/apps/admin/common/admin_save.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/customer/customer_inspector.h"
#include "app/apps/admin/customer/customer_list_model.h"
#include "app/apps/admin/customer/customer_list_pane.h"
#include "app/apps/admin/customer/customer_settings_sheet.h"
#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Replaces the whole "data" subtree in one write. The value is taken by copy or move, so the
// coroutine owns it while the save is pending.
QCoro::Task<SettingSaveResult> customerAdminPageWrite(SettingSession* document, Json data) {
  // A named path: g++ 12 cannot keep a braced list of literals across the suspension.
  JsonPath path{"data"};
  co_return co_await document->set_curr_and_save(std::move(path), std::move(data));
}

// Blocks in a nested event loop until the box closes. Cancel and Escape leave clickedButton()
// different from yes, so only Delete gives true.
bool customerAdminPageConfirm(QWidget* page, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, page);
  box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* yes = box.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
  ui::setRole(yes, "dangertext");
  box.exec();
  return box.clickedButton() == yes;
}

}  // namespace

CustomerAdminPage::CustomerAdminPage(CustomerAdminPageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // The constructor takes texts and theme from the shell and hydrates from the settings with no
  // further test, so these two are required. The customers, the coupons and the back callback may
  // be empty and are tested where they are used.
  if (!deps_.shell || !deps_.settings) throw std::logic_error("customer page built without its store document");
  setObjectName(QStringLiteral("customerAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // Defaults fill only the hooks the caller left empty, so a caller can answer without any modal
  // dialog.
  if (!deps_.confirm) deps_.confirm = customerAdminPageConfirm;
  if (!deps_.askNewCustomer) {
    deps_.askNewCustomer = [this](QWidget* page, const Json& initial) -> std::optional<Json> {
      // exec() runs a nested event loop in which the page could be destroyed, so the dialog's
      // callback holds a guarded pointer rather than this.
      QPointer<CustomerAdminPage> self(this);
      customer::_AddCustomerDialog dialog(texts(), initial, [self](const QString& text) {
        if (self) self->snack(text);
      }, page);
      // A dismissed dialog becomes nullopt, which _onAdd() takes as nothing to add.
      if (dialog.exec() != QDialog::Accepted) return std::nullopt;
      return dialog.form();
    };
  }
  const l10n::AppLocalizations& t = texts();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const ThemeData& theme = deps_.shell->themeData();
  bar_ = new AppBar(t.text(QStringLiteral("customer")), theme.components && theme.components->appBarCenteredTitle, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  makeWindowDragArea(bar_);
  column->addWidget(bar_);

  // Made before the callbacks below are handed out, since snack() dereferences it.
  snacks_ = new SnackBarHost(this);
  QPointer<CustomerAdminPage> self(this);
  // The actions object is shared and can outlive the page, hence the guarded pointer. A handler
  // that is already set is left alone.
  if (deps_.actions && !deps_.actions->snack) {
    deps_.actions->snack = [self](const QString& text, int) {
      if (self) self->snack(text);
    };
  }
  // The mixin is made even when there is no sync service, because _saveSettings() calls it
  // unconditionally; only the button depends on the service.
  sync_ = new SettingsSyncMixin(this, "customer", t, [self](const QString& message) {
    if (self) self->snack(message);
  });
  sync_->initSync(deps_.sync);
  const QColor foreground = theme.appBarForeground();
  if (deps_.sync) {
    syncButton_ = sync_->buildSyncButton(bar_, foreground);
    bar_->addAction(syncButton_);
  }
  auto* import = import_ = new QPushButton(bar_);
  import->setObjectName(QStringLiteral("customerImport"));
  auto* exportButton = export_ = new QPushButton(bar_);
  exportButton->setObjectName(QStringLiteral("customerExport"));
  settingsOpener_ = new QToolButton(bar_);
  settingsOpener_->setObjectName(QStringLiteral("customerSettingsOpener"));
  settingsOpener_->setText(QStringLiteral("⚙"));
  add_ = new QPushButton(bar_);
  add_->setObjectName(QStringLiteral("customerAdd"));
  ui::setRole(add_, "filled");
  for (QWidget* action : std::initializer_list<QWidget*>{import, exportButton, settingsOpener_, add_})
    bar_->addAction(action);
  bar_->addAction(new LangToggleBtn(t.text(QStringLiteral("btn_switch_language")), foreground, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(t.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, deps_.actions));

  auto* panes = new QHBoxLayout;
  panes->setContentsMargins(0, 0, 0, 0);
  panes->setSpacing(0);
  pane_ = new customer::CustomerListPane(this);
  pane_->retranslate(t);
  // Stretch 1 gives the spare width to the list; the inspector is added without stretch.
  panes->addWidget(pane_, 1);
  auto* divider = new QFrame(this);
  ui::setRole(divider, "vdivider");
  divider->setFixedWidth(1);
  panes->addWidget(divider);
  inspector_ = new customer::CustomerInspector(t, this);
  panes->addWidget(inspector_);
  column->addLayout(panes, 1);

  connect(import, &QPushButton::clicked, this, &CustomerAdminPage::_onImport);
  connect(exportButton, &QPushButton::clicked, this, &CustomerAdminPage::_onExport);
  connect(settingsOpener_, &QToolButton::clicked, this, [this] { openSettingsSheet(); });
  connect(add_, &QPushButton::clicked, this, [this] { _onAdd(); });
  // The pane's handlers change the list first and refresh afterwards, because refresh() reads the
  // rows, page and counts back from it.
  connect(pane_, &customer::CustomerListPane::searchChanged, this, [this](const QString& text) {
    list_.setQuery(text);
    refresh();
  });
  connect(pane_, &customer::CustomerListPane::pageChanged, this, [this](int index) {
    list_.setPage(index);
    refresh();
  });
  connect(pane_, &customer::CustomerListPane::pageSizeChanged, this, [this](int size) {
    list_.setPageSize(size);
    refresh();
  });
  connect(pane_, &customer::CustomerListPane::sortRequested, this, [this](int column) {
    // Sorting reorders rows(), so the old index would point at another customer. The phone is
    // remembered here and looked up again after the sort: a customer at index 2 who lands at 7
    // gets index 7. If rows share a phone, the last one is taken.
    const std::string phone =
        selectedIndex_ >= 0 ? list_.rows()[static_cast<std::size_t>(selectedIndex_)].value("phone", std::string()) : "";
    list_.sort(column, balanceRate());
    // The selected row moves with the sort.
    if (selectedIndex_ >= 0) {
      selectedIndex_ = -1;
      for (std::size_t i = 0; i < list_.rows().size(); ++i)
        if (list_.rows()[i].value("phone", std::string()) == phone) selectedIndex_ = static_cast<int>(i);
    }
    // The direction is read after sort(), since a second click on the same column reverses it.
    pane_->model()->setSort(column, list_.ascending());
    refresh();
  });
  connect(pane_, &customer::CustomerListPane::rowSelected, this, &CustomerAdminPage::_select);
  connect(inspector_, &customer::CustomerInspector::edited, this, &CustomerAdminPage::_recomputeInspectorDirty);
  connect(inspector_, &customer::CustomerInspector::revertRequested, this, &CustomerAdminPage::_revertField);
  connect(inspector_, &customer::CustomerInspector::revertAllRequested, this, &CustomerAdminPage::_revertInspector);
  connect(inspector_, &customer::CustomerInspector::updateRequested, this, [this] { _onUpdate(); });
  connect(inspector_, &customer::CustomerInspector::deleteRequested, this, [this] { _confirmDeleteCustomer(); });

  connect(deps_.shell, &StoreShell::localizationsChanged, this, &CustomerAdminPage::retranslate);
  // The buttons above were built without texts; this first call supplies them, and later language
  // changes take the same path.
  retranslate();
  // The settings come before the first refresh(), because the balances it shows depend on
  // point2dollar.
  settings_.hydrate(deps_.settings->curr({"data"}));
  refresh();
  // The task is not awaited: the coroutine runs on by itself, and the list fills when the records
  // arrive.
  if (deps_.customers) _loadCustomers();
  // The sheet offers the coupons loaded after the page's first frame.
  if (deps_.coupons) {
    // With this as the context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
      if (deps_.coupons) deps_.coupons->loadCoupons();
    });
  }
}

CustomerAdminPage::~CustomerAdminPage() = default;

const l10n::AppLocalizations& CustomerAdminPage::texts() const { return deps_.shell->localizations(); }

// Reads the editor's current text, saved or not. With "20", 150 points show as 7.50; a text that
// is no whole number, such as "12.5", counts as 10 and gives 15.00.
std::int64_t CustomerAdminPage::balanceRate() const {
  return customer::balanceRate(settings_.text("point2dollar"));
}

// Dereferences the bar, the buttons, the pane and the inspector, so it may run only after all of
// them exist.
void CustomerAdminPage::retranslate() {
  const l10n::AppLocalizations& t = texts();
  bar_->setTitle(t.text(QStringLiteral("customer")));
  import_->setText(t.text(QStringLiteral("giftcard_import")));
  export_->setText(t.text(QStringLiteral("giftcard_export")));
  settingsOpener_->setToolTip(t.text(QStringLiteral("customer_settings_title")));
  add_->setText(QStringLiteral("+ ") + t.text(QStringLiteral("customer_add")));
  pane_->retranslate(t);
  inspector_->retranslate(t);
}

// The text is kept as well as shown, so lastSnack() can still report it later.
void CustomerAdminPage::snack(const QString& text) {
  lastSnack_ = text;
  showSnack(*snacks_, deps_.storeSettings, text);
}

// Converts all records before replacing the list, so the old rows stay in place until the new ones
// are complete. If the page is destroyed during the await, none of its members is touched.
QCoro::Task<> CustomerAdminPage::_loadCustomers() {
  QPointer<CustomerAdminPage> self(this);
  CustomerService* service = deps_.customers;
  if (!service) co_return;
  std::vector<Json> records = co_await service->getAll();
  if (!self) co_return;
  std::vector<Json> rows;
  rows.reserve(records.size());
  for (const Json& record : records) rows.push_back(CustomerService::formatForUI(record));
  list_.setRows(std::move(rows));
  // The reloaded rows are new: none shows selected, the inspector keeps its customer.
  selectedIndex_ = -1;
  refresh();
}

// Call this after any change to the list, the selection, the dirty flags or the rate; none of them
// redraws by itself.
void CustomerAdminPage::refresh() {
  const std::int64_t rate = balanceRate();
  const int page = list_.page();
  const auto rows = list_.pageRows();
  pane_->model()->setPage(rows, rate);
  // Stays -1 when nothing is selected, or when the selected record lies on another page or outside
  // the search. pageRows() gives pointers into list_.rows(), so the record is recognised by its
  // address.
  int selectedRow = -1;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (selectedIndex_ >= 0 && rows[i] == &list_.rows()[static_cast<std::size_t>(selectedIndex_)])
      selectedRow = static_cast<int>(i);
  pane_->showPage(page, list_.pageCount(), list_.pageSize(), selectedRow);
  inspector_->showState(inspectorDirty_, anyInspectorDirty_, selected_.has_value(), rate);
}

// Turns a row of the visible page into an index of the unfiltered rows. On page 2, counted from 0,
// with ten rows a page, row 1 gives 21, and filtered()[21] holds the record's place in rows().
void CustomerAdminPage::_select(int pageRow) {
  const auto& found = list_.filtered();
  const std::size_t at = static_cast<std::size_t>(list_.page()) * static_cast<std::size_t>(list_.pageSize()) +
                         static_cast<std::size_t>(pageRow);
  // The sign needs its own test: on page 2 with ten rows, a row of -1 wraps in the unsigned sum to
  // 19, which looks like a valid place.
  if (pageRow < 0 || at >= found.size()) return;
  selectedIndex_ = static_cast<int>(found[at]);
  // A copy, not a pointer, so the inspector keeps its customer when a reload discards the rows.
  selected_ = list_.rows()[found[at]];
  baseline_ = selected_;
  // Unsaved edits give way to the row, without a question.
  inspector_->setTexts(*selected_);
  _recomputeInspectorDirty();
}

// A field is dirty while its trimmed text differs from the baseline's text. Changing "Ann" to
// "Bea" marks the name, and typing "Ann" back clears it, even with spaces around it.
void CustomerAdminPage::_recomputeInspectorDirty() {
  // Without a baseline there is nothing to compare with, so typing into the inspector counts as no
  // edit.
  if (!baseline_) {
    anyInspectorDirty_ = false;
    refresh();
    return;
  }
  const auto fields = inspector_->texts();
  anyInspectorDirty_ = false;
  for (const char* key : customer::kCustomerFormKeys) {
    const bool dirty = fields.at(key).trimmed() != customer::customerFieldText(*baseline_, key);
    inspectorDirty_[key] = dirty;
    anyInspectorDirty_ = anyInspectorDirty_ || dirty;
  }
  refresh();
}

// The flags are recomputed explicitly here, so the result does not depend on a signal from
// setText().
void CustomerAdminPage::_revertField(const QString& key) {
  if (!baseline_) return;
  QLineEdit* field = inspector_->field(key.toStdString());
  field->setText(customer::customerFieldText(*baseline_, key.toStdString().c_str()));
  field->deselect();
  _recomputeInspectorDirty();
}

// After an update the baseline is the saved form, so this returns to the last saved values and not
// to the row as first picked.
void CustomerAdminPage::_revertInspector() {
  if (!baseline_) return;
  inspector_->setTexts(*baseline_);
  _recomputeInspectorDirty();
}

// On failure the texts and the baseline stay as they were, so the edits remain marked and can be
// sent again.
QCoro::Task<> CustomerAdminPage::_onUpdate() {
  if (!selected_ || !deps_.customers) co_return;
  QPointer<CustomerAdminPage> self(this);
  // A count typed as 12.5 or 1,500 would be written as 0 over the customer's balance:
  // nothing is sent, and the edits stay to be put right.
  if (!customer::customerCountsReadable(inspector_->texts())) {
    snack(QStringLiteral("Failed to update customer"));
    co_return;
  }
  const Json form = customer::customerForm(inspector_->texts());
  // Taken from the selected record and not from the form, so the write addresses the customer
  // under the phone it was loaded with.
  const std::string phone = selected_->value("phone", std::string());
  const bool ok = co_await deps_.customers->update(phone, form);
  if (!self) co_return;
  if (!ok) {
    snack(QStringLiteral("Failed to update customer"));
    co_return;
  }
  snack(QStringLiteral("Customer updated successfully"));
  co_await _loadCustomers();
  if (!self) co_return;
  // The values just sent become the baseline. After 150 points are changed to 1500 and saved, 1500
  // is the clean value and the field's mark goes.
  baseline_ = form;
  _recomputeInspectorDirty();
}

// The phone is copied first, so the question, the deletion and the final message name the same
// customer. It is empty when nothing is selected or the record has none, and then no question is
// asked.
QCoro::Task<> CustomerAdminPage::_confirmDeleteCustomer() {
  const QString phone = selected_ ? customer::customerFieldText(*selected_, "phone") : QString();
  if (phone.isEmpty() || !deps_.customers) co_return;
  QPointer<CustomerAdminPage> self(this);
  if (!deps_.confirm(this, QStringLiteral("Delete Customer"),
                     QStringLiteral("Are you sure you want to delete '%1'?").arg(phone)))
    co_return;
  const bool ok = co_await deps_.customers->delete_(phone.toStdString());
  if (!self) co_return;
  if (!ok) {
    snack(QStringLiteral("Failed to delete customer"));
    co_return;
  }
  // _loadCustomers() resets only the index, so the record, baseline and flags are dropped here,
  // before the reload, and the inspector does not go on showing a deleted customer as selected.
  selected_.reset();
  selectedIndex_ = -1;
  baseline_.reset();
  anyInspectorDirty_ = false;
  inspectorDirty_.clear();
  refresh();
  co_await _loadCustomers();
  if (!self) co_return;
  snack(QStringLiteral("Customer '%1' deleted").arg(phone));
}

// The source is stamped after the form is collected, so a replacement for the dialog need not
// supply it.
QCoro::Task<> CustomerAdminPage::_onAdd() {
  if (!deps_.customers) co_return;
  QPointer<CustomerAdminPage> self(this);
  // Gives the hook its keys and value types: whole numbers for the counts, a floating number for
  // spending, texts for the rest.
  const Json initial{{"phone", ""}, {"name", ""},  {"point", 0},  {"ticket", 0},    {"checkin", 0},
                     {"spending", 0.0}, {"street", ""}, {"city", ""}, {"state", ""}, {"zip", ""},
                     {"pvt", ""},   {"email", ""}, {"last_visit", ""}};
  std::optional<Json> form = deps_.askNewCustomer(this, initial);
  if (!self || !form) co_return;
  (*form)["source"] = "manual";
  const bool ok = co_await deps_.customers->add(*form);
  if (!self) co_return;
  if (!ok) {
    snack(QStringLiteral("Failed to add customer"));
    co_return;
  }
  snack(QStringLiteral("Customer added successfully"));
  co_await _loadCustomers();
}

void CustomerAdminPage::_onImport() { snack(QStringLiteral("TODO: import customers")); }

void CustomerAdminPage::_onExport() { snack(QStringLiteral("TODO: export customers")); }

// The sheet works on the page's own editor, so edits survive a dismissed sheet and appear again at
// the next opening. The changed callback redraws the balances, while the document is written only
// through save.
customer::CustomerSettingsSheet* CustomerAdminPage::openSettingsSheet() {
  customer::CustomerSettingsSheetInputs inputs;
  inputs.editor = &settings_;
  // Read at each opening, so coupons that arrived after the page was built are included.
  if (deps_.coupons) inputs.coupons = deps_.coupons->coupons();
  inputs.texts = &texts();
  inputs.changed = [this] { refresh(); };
  inputs.save = [this] { _saveSettings(); };
  sheet_ = customer::showCustomerSettingsSheet(this, std::move(inputs));
  return sheet_;
}

// The write runs asynchronously, and the closing refresh() does not wait for it.
void CustomerAdminPage::_saveSettings() {
  Json data = settings_.save();
  whenSaved(
      customerAdminPageWrite(deps_.settings, std::move(data)), this, [this](const QString& failed) { snack(failed); },
      [this] {
        // Runs only once the write has succeeded, so a failed save neither marks the document for
        // sync nor reports success.
        sync_->markDirtyAndNotify();
        snack(texts().text(QStringLiteral("customer_settings_saved")));
      });
  refresh();
}

QWidget* buildCustomerAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  CustomerAdminPageDeps deps;
  deps.shell = context.shell;
  // Borrowed, like the store settings below: the store context must outlive the page.
  deps.settings = &context.context->documents().customer();
  deps.customers = context.providers->read<CustomerService>();
  deps.coupons = context.providers->read<CouponService>();
  deps.sync = context.providers->read<SettingsSyncService>();
  // The callback and the home location are copied into the lambda, because the page can outlive
  // the context reference.
  auto go = context.go;
  const QString home = adminHomeLocation(context.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  deps.storeSettings = &context.context->documents().store();
  // Created without a parent, so the caller takes ownership.
  return new CustomerAdminPage(std::move(deps));
}

}  // namespace kestrio
