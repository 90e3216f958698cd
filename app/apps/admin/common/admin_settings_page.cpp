/*
 * Builds the shared parts of the admin settings pages and runs the page that edits one settings
 * document through rows. adminPageDeps gathers what a page needs from its context, and
 * buildAdminPageChrome turns that into the bar, the snack host and the sync. AdminSettingsPage
 * then copies the document's data into its form, the rows edit the form, and saveToDocument lays
 * the form's keys over the document's current data and writes it. Edits therefore stay in the form
 * until a save.
 */
#include "app/apps/admin/common/admin_settings_page.h"

#include "app/apps/admin/common/admin_save.h"

#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/settings_row_list.h"
#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The data is taken by value so that the coroutine's own frame holds it while the write is under
// way.
QCoro::Task<SettingSaveResult> adminSettingsPageWrite(SettingSession* document, Json data) {
  // A named path: g++ 12 cannot keep a braced list of literals across the suspension.
  JsonPath path{"data"};
  co_return co_await document->set_curr_and_save(std::move(path), std::move(data));
}

}  // namespace

// The close callback is left empty, and sync and storeSettings stay null when the context has no
// providers or store.
AdminPageDeps adminPageDeps(const AdminPageContext& context, SettingSession* document) {
  AdminPageDeps deps;
  deps.shell = context.shell;
  deps.document = document;
  if (context.providers) deps.sync = context.providers->read<SettingsSyncService>();
  // Copies of the callback and the finished path are captured, so back does not depend on the
  // context after this returns.
  auto go = context.go;
  const QString home = adminHomeLocation(context.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  if (context.context) deps.storeSettings = &context.context->documents().store();
  return deps;
}

// Unlike the card frame, this needs a shell: its theme and texts are read without a null check.
// The caller adds its own widgets to the returned column, below the bar.
AdminPageChrome buildAdminPageChrome(QWidget* page, const AdminPageDeps& deps, std::string documentKey,
                                     const QString& title, std::function<void(const QString&)> snack) {
  AdminPageChrome chrome;
  ui::setRole(page, "page");
  page->setAttribute(Qt::WA_StyledBackground);
  chrome.column = new QVBoxLayout(page);
  chrome.column->setContentsMargins(0, 0, 0, 0);
  chrome.column->setSpacing(0);

  const ThemeData& theme = deps.shell->themeData();
  chrome.bar = new AppBar(title, theme.components && theme.components->appBarCenteredTitle, page);
  chrome.bar->showBackButton();
  QObject::connect(chrome.bar, &AppBar::backRequested, page, [back = deps.back] {
    if (back) back();
  });
  makeWindowDragArea(chrome.bar);
  chrome.column->addWidget(chrome.bar);

  chrome.snacks = new SnackBarHost(page);
  // The actions are shared, so a handler set here is seen by everyone holding them; one that is
  // already set is kept.
  if (deps.actions && !deps.actions->snack) {
    deps.actions->snack = [snack](const QString& text, int) { snack(text); };
  }
  // The sync object is made even without a sync service, so callers can mark changes without
  // testing for it; just the button is left out.
  chrome.sync = new SettingsSyncMixin(page, std::move(documentKey), deps.shell->localizations(), snack);
  chrome.sync->initSync(deps.sync);
  // The sync chip speaks the page's language as soon as it is switched.
  QObject::connect(deps.shell, &StoreShell::localizationsChanged, chrome.sync,
                   [sync = chrome.sync, shell = deps.shell] { sync->setTexts(shell->localizations()); });
  const QColor foreground = theme.appBarForeground();
  if (deps.sync) {
    chrome.syncButton = chrome.sync->buildSyncButton(chrome.bar, foreground);
    chrome.bar->addAction(chrome.syncButton);
  }
  const l10n::AppLocalizations& texts = deps.shell->localizations();
  chrome.bar->addAction(
      new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, chrome.bar, deps.actions));
  chrome.bar->addAction(
      new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, chrome.bar, deps.actions));
  return chrome;
}

// The caller places the returned widget; the equal stretches above and below keep the spinner in
// the middle.
QWidget* buildAdminBusyPage(QWidget* parent, const QString& spinnerName) {
  auto* busy = new QWidget(parent);
  auto* column = new QVBoxLayout(busy);
  auto* spinner = new QProgressBar(busy);
  if (!spinnerName.isEmpty()) spinner->setObjectName(spinnerName);
  // An equal minimum and maximum of 0 makes QProgressBar show a moving busy indicator instead of a
  // percentage.
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(240);
  column->addStretch(1);
  column->addWidget(spinner, 0, Qt::AlignCenter);
  column->addStretch(1);
  return busy;
}

// Works on the caller's own column and leaves the refresh button unconnected, so the caller must
// connect its clicked signal. There is no sync button, and actions may be null.
AdminRefreshBar buildAdminRefreshBar(QWidget* page, QVBoxLayout* column, StoreShell& shell, const QString& title,
                                     const QString& refreshName, std::function<void()> back,
                                     const std::shared_ptr<AppBarActions>& actions,
                                     std::function<void(const QString&)> snack) {
  AdminRefreshBar made;
  const ThemeData& theme = shell.themeData();
  made.bar = new AppBar(title, theme.components && theme.components->appBarCenteredTitle, page);
  made.bar->showBackButton();
  QObject::connect(made.bar, &AppBar::backRequested, page, [back = std::move(back)] {
    if (back) back();
  });
  makeWindowDragArea(made.bar);
  column->addWidget(made.bar);
  if (actions && !actions->snack) {
    actions->snack = [snack = std::move(snack)](const QString& text, int) { snack(text); };
  }
  const QColor foreground = theme.appBarForeground();
  made.refresh = new QToolButton(made.bar);
  made.refresh->setObjectName(refreshName);
  made.refresh->setText(QStringLiteral("⟳"));
  made.refresh->setToolTip(QStringLiteral("Refresh"));
  made.bar->addAction(made.refresh);
  const l10n::AppLocalizations& texts = shell.localizations();
  made.bar->addAction(
      new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, made.bar, actions));
  made.bar->addAction(
      new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, made.bar, actions));
  return made;
}

AdminSettingsPage::AdminSettingsPage(AdminPageDeps deps, admin::SettingsTable table, std::string documentKey,
                                     const QString& title, bool searchInList, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), form_(table) {
  // Checked before anything else in the body, since the chrome and the first load below use both
  // pointers.
  if (!deps_.shell || !deps_.document) throw std::logic_error("settings page built without its store document");
  // The handler is stored in the shared actions and the sync object, so it holds a guarded pointer
  // instead of a bare this. snack() uses snacks_, so no message may arrive before that member is
  // set below.
  QPointer<AdminSettingsPage> self(this);
  const AdminPageChrome chrome =
      buildAdminPageChrome(this, deps_, std::move(documentKey), title, [self](const QString& message) {
        if (self) self->snack(message);
      });
  column_ = chrome.column;
  bar_ = chrome.bar;
  snacks_ = chrome.snacks;
  sync_ = chrome.sync;
  syncButton_ = chrome.syncButton;

  // Made without a parent; whichever holder's layout receives it below takes it over.
  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("settingsSearch"));
  search_->setPlaceholderText(deps_.shell->localizations().text(QStringLiteral("settings_search")));
  search_->setClearButtonEnabled(true);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("settingsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  // The rows work on form_ by reference, so the form must outlive them; the destructor sees to
  // that.
  rows_ = new admin::SettingsRowList(form_, content);
  if (searchInList) {
    auto* holder = new QWidget(content);
    auto* holderLine = new QVBoxLayout(holder);
    holderLine->setContentsMargins(20, 12, 20, 0);
    holderLine->addWidget(search_);
    contentColumn->addWidget(holder);
  } else {
    // This holder goes into the page's column before the scroll area does, so the search box stays
    // in view while the rows scroll.
    auto* holder = new QWidget(this);
    auto* holderLine = new QVBoxLayout(holder);
    holderLine->setContentsMargins(20, 12, 20, 4);
    holderLine->addWidget(search_);
    column_->addWidget(holder);
  }
  contentColumn->addWidget(rows_);
  scroll->setWidget(content);
  column_->addWidget(scroll, 1);

  connect(search_, &QLineEdit::textChanged, rows_, &admin::SettingsRowList::setSearch);
  connect(rows_, &admin::SettingsRowList::edited, this, [this](const QString& key) { rowEdited(key); });
  connect(deps_.shell, &StoreShell::localizationsChanged, this, &AdminSettingsPage::retranslate);
  // After the store frame has taken the new palette.
  connect(&deps_.shell->themeNotifier(), &ThemeNotifier::changed, this,
          [this] { QTimer::singleShot(0, rows_, &admin::SettingsRowList::restyle); });

  // The connections above report later changes only, so the first texts and values are filled in
  // here.
  retranslate();
  _hydrate_from_cache();
}

// Members are destroyed before QWidget's destructor deletes the children, hence the explicit
// delete. It also takes rows_ out of the page's child list, so it is not deleted twice.
AdminSettingsPage::~AdminSettingsPage() {
  // The rows read the form, which goes before the child widgets do.
  delete rows_;
}

void AdminSettingsPage::retranslate() { rows_->retranslate(deps_.shell->localizations()); }

// Replaces the form's values with the document's current data and then redraws the rows from the
// form.
void AdminSettingsPage::_hydrate_from_cache() {
  form_._hydrate_from_cache(deps_.document->curr({"data"}));
  rows_->refresh();
}

QCoro::Task<bool> AdminSettingsPage::saveToDocument() {
  QPointer<AdminSettingsPage> self(this);
  // The merge is finished before the write suspends, so a row edited while the write runs is not
  // part of this save.
  Json data = form_.savedData(deps_.document->curr({"data"}));
  const SettingSaveResult saved = co_await adminSettingsPageWrite(deps_.document, std::move(data));
  // The page may have been destroyed during the wait, so this test must come before any member is
  // used. The caller still learns the result, but no message is shown and no sync mark is made.
  if (!self) co_return saved.ok();
  if (!saved.ok()) {
    snack(saveFailedText(saved));
    co_return false;
  }
  // Reached after an accepted write only; a refused one returns above without the mark.
  sync_->markDirtyAndNotify();
  co_return true;
}

// The text is kept for lastSnack() as well as shown, for the duration the store settings give.
void AdminSettingsPage::snack(const QString& message) {
  lastSnack_ = message;
  showSnack(*snacks_, deps_.storeSettings, message);
}

}  // namespace kestrio
