/*
 * Shows and edits a store's messaging setup in three tabs: notification switches with prices,
 * message templates, and up to ten rows of the email log. Each tab is redrawn from member state: a
 * load or an edit changes that state or the settings document, then the matching build method
 * clears the tab's column and fills it again. Edits are written to the document through whenSaved,
 * which reports a refusal in a snack bar or marks the settings as changed for sync. Server calls
 * are coroutines that hold a QPointer to the page and test it after waiting, because the page may
 * be gone by then. The void and refund controls are built once and moved between rebuilds, so they
 * must exist before the cached values are loaded or the settings tab is drawn.
 */
#include "app/apps/admin/messaging/messaging_admin_page.h"

#include "app/apps/admin/common/admin_save.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/messaging/messaging_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// These indices must match the order of the addTab calls in the constructor, because tab changes
// and refresh pick their action by index.
constexpr int kMessagingSettingsTab = 0;
constexpr int kMessagingTemplatesTab = 1;
constexpr int kMessagingLogsTab = 2;

// Gives an empty string for a non-object, a missing key or null. Strings come back without quotes
// and other values as their JSON text, so 7 becomes "7" and true becomes "true".
QString messagingPageText(const Json& map, const char* key) {
  if (!map.is_object() || !map.contains(key) || map[key].is_null()) return {};
  return map[key].is_string() ? QString::fromStdString(map[key].get<std::string>())
                              : QString::fromStdString(map[key].dump());
}

// A scrolling tab whose content column is rebuilt in place.
QScrollArea* messagingPageTab(QWidget* parent, QWidget** content, QVBoxLayout** column) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the width of the view instead of keeping its own size.
  scroll->setWidgetResizable(true);
  *content = new QWidget;
  ui::setRole(*content, "page");
  *column = new QVBoxLayout(*content);
  (*column)->setContentsMargins(20, 16, 20, 16);
  (*column)->setSpacing(ui::metrics::gap);
  // The layout is set before this call because a scroll area does not show a widget whose layout
  // is added later. The scroll area now owns the content, so the two pointers handed back live as
  // long as it does.
  scroll->setWidget(*content);
  return scroll;
}

// Removes what a rebuild replaces, keeping `keep` (reparented to none).
void messagingPageClear(QVBoxLayout* column, QWidget* keep) {
  // Detached first, because `keep` may sit inside a card deleted below and would be destroyed
  // along with it.
  if (keep) {
    keep->hide();
    keep->setParent(nullptr);
  }
  while (QLayoutItem* item = column->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so the widget is handled separately. It
    // is deleted later, not at once, since a rebuild can start from a signal of a widget in this
    // column.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

// Runs a modal dialog and returns the subject and body as typed, or nothing if the user cancels.
// It writes nothing itself; _editTemplate does the saving.
std::optional<std::pair<QString, QString>> messagingPageEditor(QWidget* page, const QString& title, const Json& templ,
                                                               const l10n::AppLocalizations& texts) {
  QDialog dialog(page);
  dialog.setObjectName(QStringLiteral("templateEditor"));
  dialog.setWindowTitle(title);
  dialog.setFixedWidth(500);
  auto* column = new QVBoxLayout(&dialog);
  auto* heading = new QLabel(title, &dialog);
  ui::setRole(heading, "title");
  column->addWidget(heading);
  const Json channel = templ.value("channel", Json());
  // A template without a channel counts as email. Other channels get no subject field, and their
  // returned subject is an empty string.
  const bool email = channel.is_null() || channel == Json("email");
  QLineEdit* subject = nullptr;
  if (email) {
    column->addWidget(new QLabel(texts.text(QStringLiteral("messaging_subject")), &dialog));
    subject = new QLineEdit(messagingPageText(templ, "subject"), &dialog);
    subject->setPlaceholderText(texts.text(QStringLiteral("messaging_subject_hint")));
    column->addWidget(subject);
  }
  column->addWidget(new QLabel(
      texts.text(email ? QStringLiteral("messaging_body_html") : QStringLiteral("messaging_body_text")), &dialog));
  auto* body = new QPlainTextEdit(messagingPageText(templ, "body"), &dialog);
  body->setPlaceholderText(
      texts.text(email ? QStringLiteral("messaging_body_html_hint") : QStringLiteral("messaging_body_text_hint")));
  // Room for eight lines of text in the current font, plus 16 pixels for the frame and margins.
  body->setFixedHeight(body->fontMetrics().lineSpacing() * 8 + 16);
  column->addWidget(body);
  auto* hint = new QLabel(texts.text(QStringLiteral("messaging_placeholders")), &dialog);
  hint->setWordWrap(true);
  ui::setRole(hint, "caption");
  column->addWidget(hint);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* cancel = buttons->addButton(texts.text(QStringLiteral("dialog_cancel")), QDialogButtonBox::RejectRole);
  QPushButton* save = buttons->addButton(texts.text(QStringLiteral("save")), QDialogButtonBox::AcceptRole);
  ui::setRole(save, "filled");
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
  column->addWidget(buttons);
  // exec() blocks here in its own event loop until the dialog closes. The fields are children of
  // the dialog, so their text has to be read before this function returns.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return std::make_pair(subject ? subject->text() : QString(), body->toPlainText());
}

}  // namespace

MessagingAdminPage::MessagingAdminPage(MessagingAdminPageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // Only the shell and the document are required. The client, sync service, back action and app
  // bar actions may be absent, and the code below checks for that.
  if (!deps_.shell || !deps_.document) throw std::logic_error("messaging page built without its store document");
  setObjectName(QStringLiteral("messagingAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // A caller may supply its own editor; otherwise the dialog above is used. The lambda holds its
  // own copy of the texts.
  if (!deps_.editTemplate)
    deps_.editTemplate = [texts = deps_.shell->localizations()](QWidget* page, const QString& title,
                                                                const Json& templ) {
      return messagingPageEditor(page, title, templ, texts);
    };
  // The names must be set before the controls are built: they prefix the object names, as in
  // "voidEmailSwitch", and are the keys under which the operations are read and written.
  void_.name = "void";
  refund_.name = "refund";
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const ThemeData& theme = deps_.shell->themeData();
  bar_ = new AppBar(texts.text(QStringLiteral("messaging")), theme.components && theme.components->appBarCenteredTitle,
                    this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  makeWindowDragArea(bar_);
  column->addWidget(bar_);

  snacks_ = new SnackBarHost(this);
  QPointer<MessagingAdminPage> self(this);
  // A snack handler already set by the caller is left in place. The actions are shared with the
  // toggle buttons and may outlive this page, hence the guarded pointer.
  if (deps_.actions && !deps_.actions->snack) {
    deps_.actions->snack = [self](const QString& text, int) {
      if (self) self->snack(text);
    };
  }
  // Created even without a sync service, because the save callbacks call markDirtyAndNotify
  // without checking. Only the sync button depends on the service.
  sync_ = new SettingsSyncMixin(this, "messaging", texts, [self](const QString& message) {
    if (self) self->snack(message);
  });
  sync_->initSync(deps_.sync);
  const QColor foreground = theme.appBarForeground();
  if (deps_.sync) bar_->addAction(sync_->buildSyncButton(bar_, foreground));
  auto* refresh = new QToolButton(bar_);
  refresh->setObjectName(QStringLiteral("messagingRefresh"));
  refresh->setText(QStringLiteral("⟳"));
  refresh->setToolTip(texts.text(QStringLiteral("messaging_refresh")));
  bar_->addAction(refresh);
  bar_->addAction(
      new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, deps_.actions));

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("messagingTabs"));
  tabs_->addTab(messagingPageTab(tabs_, &settingsContent_, &settingsColumn_),
                QStringLiteral("⚙  ") + texts.text(QStringLiteral("messaging_settings_tab")));
  tabs_->addTab(messagingPageTab(tabs_, &templatesContent_, &templatesColumn_),
                QStringLiteral("📄  ") + texts.text(QStringLiteral("messaging_templates_tab")));
  tabs_->addTab(messagingPageTab(tabs_, &logsContent_, &logsColumn_),
                QStringLiteral("🕘  ") + texts.text(QStringLiteral("messaging_logs_tab")));
  column->addWidget(tabs_, 1);

  // The tabs take the theme's colours; the shared style sheet has no tab bar.
  const auto styleTabs = [this] {
    // The palette is read on each call, so running this again after a theme change picks up the
    // new colours. The third colour fills both the selected tab's text and its underline.
    const ui::Palette& palette = ui::paletteFor(deps_.shell->themeData());
    tabs_->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }"
                       "QTabBar::tab { color: %2; background: transparent; padding: 10px 22px;"
                       " border: none; border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }")
            .arg(ui::css(palette.outlineVariant), ui::css(palette.onSurfaceVariant), ui::css(palette.primary)));
  };
  styleTabs();
  connect(&deps_.shell->themeNotifier(), &ThemeNotifier::changed, this, [styleTabs] { styleTabs(); });

  // Has to come before _hydrateFromCache, which writes into these controls, and before
  // _buildSettingsTab, which places them.
  operations_ = _buildOperationSubList();
  connect(refresh, &QToolButton::clicked, this, &MessagingAdminPage::refreshSelectedTab);
  // A tab change reacts once it has happened, not while the tabs move.
  connect(tabs_, &QTabWidget::currentChanged, this, &MessagingAdminPage::_onTabChanged);

  // The cached switches and recipients are filled in first, so they do not depend on the server.
  // The settings load then starts at once, while templates and logs are fetched when their tab is
  // opened.
  _hydrateFromCache();
  _buildSettingsTab();
  _buildLogsTab();
  _loadSettings();
}

// While the operation controls sit in a card, Qt deletes them with the page. With no parent, as
// during a price load or when no price row hosts them, nobody else would free them.
MessagingAdminPage::~MessagingAdminPage() {
  // Kept outside the layout between rebuilds.
  if (operations_ && !operations_->parent()) delete operations_;
}

void MessagingAdminPage::snack(const QString& text) {
  lastSnack_ = text;
  showSnack(*snacks_, deps_.storeSettings, text);
}

// Puts the value in place of "{}" in the named text: "Failed: {}" with "timeout" gives "Failed:
// timeout".
QString MessagingAdminPage::filled(const char* name, const QString& value) const {
  return texts().text(QString::fromLatin1(name)).replace(QStringLiteral("{}"), value);
}

// Any name other than "refund" gives the void controls; there is no result for an unknown name.
const MessagingAdminPage::OperationControls& MessagingAdminPage::operation(const std::string& name) const {
  return name == "refund" ? refund_ : void_;
}

void MessagingAdminPage::_hydrateFromCache() {
  // setChecked and setText emit the signals that save the operations. Without this flag, setting
  // the first switch would write both operations back while the other fields are still empty.
  hydrating_ = true;
  for (OperationControls* c : {&void_, &refund_}) {
    const Json op = deps_.document->getOperation(c->name);
    // Only a real JSON true turns the switch on; a missing value, null or the number 1 leaves it
    // off.
    c->email->setChecked(op.value("enabled", Json()) == Json(true));
    c->emailTo->setText(messagingPageText(op, "email"));
    c->sms->setChecked(op.value("sms_enabled", Json()) == Json(true));
    c->phoneTo->setText(messagingPageText(op, "phone"));
  }
  hydrating_ = false;
  // Needed here because _onOperationChanged returned early during the fill and so did not update
  // which controls are enabled.
  showSending();
}

// Draws the busy bar, asks the server for active prices, then redraws with the result. It runs up
// to the first wait inside the caller, so the busy bar is in place when the call returns.
QCoro::Task<> MessagingAdminPage::_loadSettings() {
  QPointer<MessagingAdminPage> self(this);
  pricesLoading_ = true;
  _buildSettingsTab();
  // Without a client the tab still leaves its loading state and shows the free row, together with
  // any prices already held.
  if (!deps_.client) {
    pricesLoading_ = false;
    _buildSettingsTab();
    co_return;
  }
  const QString function = QStringLiteral("get_service_pricing");
  auto call = deps_.client->rpc(function, Json{{"p_active_only", true}});
  auto reply = co_await call.execute();
  // The page may have been closed during the wait, so no member may be touched before this test.
  if (!self) co_return;
  pricesLoading_ = false;
  // A failed load reports the error and leaves prices_ alone, so a failed refresh still shows the
  // earlier prices.
  if (!reply.ok()) {
    snack(filled("messaging_settings_load_failed", reply.error().toString()));
  } else {
    prices_ = messaging::emailPrices(reply->data);
  }
  _buildSettingsTab();
}

// Follows the same steps as _loadSettings for the log: set the flag, draw the busy bar, wait, then
// redraw.
QCoro::Task<> MessagingAdminPage::_loadLogs() {
  QPointer<MessagingAdminPage> self(this);
  logsLoading_ = true;
  _buildLogsTab();
  if (!deps_.client) {
    logsLoading_ = false;
    _buildLogsTab();
    co_return;
  }
  const QString table = QStringLiteral("email_log");
  auto query = deps_.client->from(table);
  // Limited to this store and to ten rows, ordered by creation time.
  query.select()
      .eq(QStringLiteral("store_id"), deps_.storeId.toStdString())
      .order(QStringLiteral("created_at"), false)
      .limit(10);
  auto reply = co_await query.execute();
  if (!self) co_return;
  logsLoading_ = false;
  // A successful reply that is not an array also counts as a failure and is reported as "not a
  // list". In both cases the earlier rows stay in logs_.
  if (!reply.ok() || !reply->data.is_array()) {
    snack(texts()
              .text(QStringLiteral("messaging_logs_failed"))
              .replace(QStringLiteral("{}"), reply.ok() ? QStringLiteral("not a list") : reply.error().toString()));
  } else {
    logs_.clear();
    // Entries that are not objects are dropped, since _buildLogCard reads each row by key.
    for (const Json& row : reply->data)
      if (row.is_object()) logs_.push_back(row);
  }
  _buildLogsTab();
}

// Replaces the list with a fresh copy of the document's templates and redraws the tab. The edit,
// toggle and default-loading methods end here, so the cards show what the document holds.
void MessagingAdminPage::_hydrateTemplates() {
  templates_.clear();
  const Json all = deps_.document->getTemplates();
  for (auto it = all.begin(); it != all.end(); ++it) templates_.emplace_back(it.key(), it.value());
  _buildTemplatesTab();
}

// Templates are read again on each visit because that needs no server call. Prices and logs load
// here only while their loading flag is set; a finished load clears it, and after that the refresh
// button is the way to reload.
void MessagingAdminPage::_onTabChanged(int index) {
  if (index == kMessagingSettingsTab && pricesLoading_) _loadSettings();
  if (index == kMessagingTemplatesTab) _hydrateTemplates();
  if (index == kMessagingLogsTab && logsLoading_) _loadLogs();
}

void MessagingAdminPage::refreshSelectedTab() {
  switch (tabs_->currentIndex()) {
    case kMessagingSettingsTab:
      _loadSettings();
      break;
    case kMessagingTemplatesTab:
      _hydrateTemplates();
      break;
    case kMessagingLogsTab:
      _loadLogs();
      break;
    default:
      break;
  }
}

// Runs for each switch change and each edited character, and writes both operations, not just the
// changed one. Recipients are stored trimmed while the fields keep what was typed.
void MessagingAdminPage::_onOperationChanged() {
  if (hydrating_) return;
  for (const OperationControls* c : {&void_, &refund_})
    whenSaved(
        deps_.document->setOperation(c->name, c->email->isChecked(), c->emailTo->text().trimmed().toStdString(),
                                     c->phoneTo->text().trimmed().toStdString(), c->sms->isChecked()),
        this, [this](const QString& failed) { snack(failed); }, [this] { sync_->markDirtyAndNotify(); });
  // A switch may have changed, so its field and send button are enabled or disabled to match.
  showSending();
}

// The arguments are taken by value because the coroutine goes on after the caller has returned,
// when references to the caller's strings could be dead.
QCoro::Task<> MessagingAdminPage::_sendTestEmail(std::string operation, QString recipient) {
  if (recipient.trimmed().isEmpty()) {
    snack(texts().text(QStringLiteral("messaging_enter_recipient_email")));
    co_return;
  }
  QPointer<MessagingAdminPage> self(this);
  // One flag covers email and SMS for both operations, so the four send buttons are disabled until
  // this test ends. Each way out after this point must clear it and call showSending, unless the
  // page is gone.
  testSending_ = true;
  showSending();
  const Json body = messaging::testEmailRequest(deps_.storeId.toStdString(), operation, recipient,
                                                QDateTime::currentMSecsSinceEpoch());
  if (!deps_.client) {
    testSending_ = false;
    showSending();
    co_return;
  }
  const QString function = QStringLiteral("send-email");
  auto reply = co_await deps_.client->functions().invoke(function, body);
  if (!self) co_return;
  // A failed call shows the transport error. A completed call still goes through testReplyText,
  // which gets the reply and the success text and decides what is shown.
  if (!reply.ok())
    snack(filled("messaging_test_failed", reply.error().toString()));
  else
    snack(messaging::testReplyText(reply->json, filled("messaging_test_email_sent", recipient), texts()));
  testSending_ = false;
  showSending();
}

// The SMS counterpart of _sendTestEmail, with the same steps and the same shared flag; its request
// carries no timestamp.
QCoro::Task<> MessagingAdminPage::_sendTestSms(std::string operation, QString phone) {
  if (phone.trimmed().isEmpty()) {
    snack(texts().text(QStringLiteral("messaging_enter_phone")));
    co_return;
  }
  QPointer<MessagingAdminPage> self(this);
  testSending_ = true;
  showSending();
  const Json body = messaging::testSmsRequest(deps_.storeId.toStdString(), operation, phone);
  if (!deps_.client) {
    testSending_ = false;
    showSending();
    co_return;
  }
  const QString function = QStringLiteral("send-sms");
  auto reply = co_await deps_.client->functions().invoke(function, body);
  if (!self) co_return;
  if (!reply.ok())
    snack(filled("messaging_test_failed", reply.error().toString()));
  else
    snack(messaging::testReplyText(reply->json, filled("messaging_test_sms_sent", phone), texts()));
  testSending_ = false;
  showSending();
}

// The dialog title uses the template's label, or its id when the label is empty.
void MessagingAdminPage::_editTemplate(const std::string& id, const Json& templ) {
  const QString label = messagingPageText(templ, "label");
  const QString title = texts()
                            .text(QStringLiteral("messaging_edit_title"))
                            .replace(QStringLiteral("{}"), label.isEmpty() ? QString::fromStdString(id) : label);
  const auto edited = deps_.editTemplate(this, title, templ);
  // Cancelling leaves the document untouched and the tab as it was.
  if (!edited) return;
  // The new value is made from the template handed in plus the edited subject and body, then
  // stored under the same id.
  whenSaved(
      deps_.document->setTemplate(id, messaging::editedTemplate(templ, edited->first, edited->second)), this,
      [this](const QString& failed) { snack(failed); },
      [this] {
        sync_->markDirtyAndNotify();
        snack(texts().text(QStringLiteral("messaging_template_saved")));
      });
  _hydrateTemplates();
}

void MessagingAdminPage::_toggleTemplate(const std::string& id, bool active) {
  whenSaved(
      deps_.document->setTemplateActive(id, active), this, [this](const QString& failed) { snack(failed); },
      [this] { sync_->markDirtyAndNotify(); });
  // Redraws from the document whatever the save reported, so the switch on the card shows the
  // stored state.
  _hydrateTemplates();
}

void MessagingAdminPage::_loadDefaultTemplates() {
  QFile file(QStringLiteral(":/assets/demo/settings.json"));
  if (!file.open(QIODevice::ReadOnly)) return;
  // The last argument turns exceptions off, so malformed JSON gives a discarded value, which the
  // next line tests for.
  const Json seed = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (seed.is_discarded() || !seed.is_object()) return;
  const Json* templates = &seed;
  // Walks down to messaging, data, templates one key at a time. The check comes first because
  // reading a missing key from a const object is undefined; if a step is missing, nothing is
  // loaded. The pointer refers into `seed`, which has to stay alive until the merge is done.
  for (const char* step : {"messaging", "data", "templates"}) {
    if (!templates->is_object() || !templates->contains(step)) return;
    templates = &(*templates)[step];
  }
  if (!templates->is_object()) return;
  // One write of the whole set: said once, loaded or refused.
  Json all = deps_.document->curr({"data", "templates"});
  if (!all.is_object()) all = Json::object();
  // Defaults are merged over the existing set: with "a" and "x" stored and "a" and "b" in the
  // defaults, the result holds the default "a" and "b" and keeps "x". Entries that are not objects
  // are skipped.
  for (auto it = templates->begin(); it != templates->end(); ++it)
    if (it.value().is_object()) all[it.key()] = it.value();
  whenSaved(
      deps_.document->set_curr_and_save({"data", "templates"}, std::move(all)), this,
      [this](const QString& failed) { snack(failed); },
      [this] {
        sync_->markDirtyAndNotify();
        snack(texts().text(QStringLiteral("messaging_defaults_loaded")));
      });
  _hydrateTemplates();
}

// A recipient field follows its own switch; a send button also needs that no test is running. With
// email on, SMS off and a test under way, the email field stays editable while both buttons are
// disabled.
void MessagingAdminPage::showSending() {
  for (OperationControls* c : {&void_, &refund_}) {
    c->emailTo->setEnabled(c->email->isChecked());
    c->phoneTo->setEnabled(c->sms->isChecked());
    c->sendEmail->setEnabled(c->email->isChecked() && !testSending_);
    c->sendSms->setEnabled(c->sms->isChecked() && !testSending_);
    c->sendEmail->setText(testSending_ ? QStringLiteral("…") : QStringLiteral("➤"));
    c->sendSms->setText(testSending_ ? QStringLiteral("…") : QStringLiteral("➤"));
  }
}

// The row has no parent yet; it gets one when the caller adds it to the card's layout. The local
// `texts` is a layout and hides the method of that name.
QWidget* MessagingAdminPage::_buildPricingRow(const QString& title, const QString& subtitle, const QString& badge,
                                              bool free) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("priceRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 6, 0, 6);
  auto* texts = new QVBoxLayout;
  auto* name = new QLabel(title, row);
  ui::setRole(name, "strong");
  texts->addWidget(name);
  auto* under = new QLabel(subtitle, row);
  ui::setRole(under, "caption");
  texts->addWidget(under);
  line->addLayout(texts, 1);
  auto* chip = new QLabel(badge, row);
  chip->setObjectName(QStringLiteral("priceBadge"));
  ui::setRole(chip, free ? "success" : "chip");
  line->addWidget(chip);
  return row;
}

// Creates the email and SMS lines for one operation and stores their widgets in `c`, which the
// loading, saving and sending methods read afterwards.
QWidget* MessagingAdminPage::_buildOperationBlock(OperationControls& c, const QString& label) {
  auto* block = new QWidget;
  auto* rows = new QVBoxLayout(block);
  rows->setContentsMargins(0, 0, 0, 0);
  const QString prefix = QString::fromStdString(c.name);
  auto* emailLine = new QHBoxLayout;
  c.email = new QCheckBox(block);
  c.email->setObjectName(prefix + QStringLiteral("EmailSwitch"));
  emailLine->addWidget(c.email);
  auto* name = new QLabel(label, block);
  name->setFixedWidth(120);
  emailLine->addWidget(name);
  c.emailTo = new QLineEdit(block);
  c.emailTo->setObjectName(prefix + QStringLiteral("Email"));
  c.emailTo->setPlaceholderText(texts().text(QStringLiteral("messaging_recipient_email")));
  emailLine->addWidget(c.emailTo, 1);
  c.sendEmail = new QToolButton(block);
  c.sendEmail->setObjectName(prefix + QStringLiteral("SendEmail"));
  c.sendEmail->setToolTip(texts().text(QStringLiteral("messaging_send_test_email")));
  emailLine->addWidget(c.sendEmail);
  rows->addLayout(emailLine);
  auto* smsLine = new QHBoxLayout;
  c.sms = new QCheckBox(block);
  c.sms->setObjectName(prefix + QStringLiteral("SmsSwitch"));
  smsLine->addWidget(c.sms);
  // The SMS line has no label, so this gap takes its place and moves the phone field in under the
  // email field.
  smsLine->addSpacing(120 + smsLine->spacing());
  c.phoneTo = new QLineEdit(block);
  c.phoneTo->setObjectName(prefix + QStringLiteral("Phone"));
  c.phoneTo->setPlaceholderText(QStringLiteral("📱 ") + texts().text(QStringLiteral("messaging_recipient_phone")));
  // A hint for on-screen keyboards; it does not check what is typed on a physical one.
  c.phoneTo->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  smsLine->addWidget(c.phoneTo, 1);
  c.sendSms = new QToolButton(block);
  c.sendSms->setObjectName(prefix + QStringLiteral("SendSms"));
  c.sendSms->setToolTip(texts().text(QStringLiteral("messaging_send_test_sms")));
  smsLine->addWidget(c.sendSms);
  rows->addLayout(smsLine);

  connect(c.email, &QCheckBox::toggled, this, [this] { _onOperationChanged(); });
  connect(c.sms, &QCheckBox::toggled, this, [this] { _onOperationChanged(); });
  connect(c.emailTo, &QLineEdit::textChanged, this, [this] { _onOperationChanged(); });
  connect(c.phoneTo, &QLineEdit::textChanged, this, [this] { _onOperationChanged(); });
  // Points at void_ or refund_, which live as long as the page. The recipient is read at the
  // moment of the click, so the current text is used.
  OperationControls* controls = &c;
  connect(c.sendEmail, &QToolButton::clicked, this,
          [this, controls] { _sendTestEmail(controls->name, controls->emailTo->text()); });
  connect(c.sendSms, &QToolButton::clicked, this,
          [this, controls] { _sendTestSms(controls->name, controls->phoneTo->text()); });
  return block;
}

// Returned without a parent; _buildSettingsTab puts it under the transactional email price.
QWidget* MessagingAdminPage::_buildOperationSubList() {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("operationSettings"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(24, 0, 0, 8);
  column->addWidget(_buildOperationBlock(void_, texts().text(QStringLiteral("messaging_order_void"))));
  column->addSpacing(12);
  column->addWidget(_buildOperationBlock(refund_, texts().text(QStringLiteral("messaging_order_refund"))));
  return list;
}

const l10n::AppLocalizations& MessagingAdminPage::texts() const { return deps_.shell->localizations(); }

void MessagingAdminPage::_buildSettingsTab() {
  // The operation controls are taken out before the rest is deleted, so their text, switch states
  // and connections survive the rebuild.
  messagingPageClear(settingsColumn_, operations_);
  if (pricesLoading_) {
    auto* busy = new QProgressBar(settingsContent_);
    // An empty range makes the bar show continuous movement instead of a percentage.
    busy->setRange(0, 0);
    busy->setObjectName(QStringLiteral("pricesLoading"));
    settingsColumn_->addWidget(busy);
    settingsColumn_->addStretch(1);
    return;
  }
  auto* card = new QFrame(settingsContent_);
  ui::setRole(card, "card");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 12, 16, 12);
  auto* heading = new QLabel(texts().text(QStringLiteral("messaging_notifications")), card);
  ui::setRole(heading, "heading");
  column->addWidget(heading);
  // The free order-state row does not come from the server, so it is shown even when prices_ is
  // empty.
  column->addWidget(_buildPricingRow(texts().text(QStringLiteral("messaging_order_state")),
                                     texts().text(QStringLiteral("messaging_order_state_desc")),
                                     texts().text(QStringLiteral("wallet_free")), true));
  for (const Json& price : prices_) {
    auto* divider = new QFrame(card);
    ui::setRole(divider, "divider");
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // The server names its services in English; the catalogue has the known ones in the other languages.
    const QString service = QStringLiteral("messaging_service_") + messagingPageText(price, "id");
    // For the id "email_transactional" the key is "messaging_service_email_transactional", with
    // "_desc" added for the description. In English, or for an id not in the catalogue, the
    // server's own title and description are used.
    const bool named = texts().language() != l10n::AppLanguage::en && texts().contains(service);
    column->addWidget(_buildPricingRow(
        named ? texts().text(service) : messaging::priceTitle(price),
        named ? texts().text(service + QStringLiteral("_desc")) : messagingPageText(price, "description"),
        messaging::priceBadge(price, texts()), false));
    // The void and refund controls belong to this service. If no price has this id, they stay
    // hidden and without a parent.
    if (messagingPageText(price, "id") == QStringLiteral("email_transactional")) {
      operations_->setParent(card);
      column->addWidget(operations_);
      // Needed because messagingPageClear hid the controls, and giving them a new parent does not
      // show them again.
      operations_->show();
    }
  }
  settingsColumn_->addWidget(card);
  settingsColumn_->addStretch(1);
}

QWidget* MessagingAdminPage::_buildTemplateCard(const std::string& id, const Json& templ) {
  const bool active = messaging::templateActive(templ);
  // Anything other than "sms", including a missing channel, gets the email look.
  const bool sms = templ.value("channel", Json()) == Json("sms");
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("templateCard_") + QString::fromStdString(id));
  ui::setRole(card, "card");
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(12, 10, 12, 10);
  auto* icon = new QLabel(sms ? QStringLiteral("💬") : QStringLiteral("✉"), card);
  icon->setFixedSize(36, 36);
  icon->setAlignment(Qt::AlignCenter);
  ui::setRole(icon, active ? "accent" : "chip");
  line->addWidget(icon);
  auto* texts = new QVBoxLayout;
  const QString label = messagingPageText(templ, "label");
  auto* title = new QLabel(label.isEmpty() ? QString::fromStdString(id) : label, card);
  title->setObjectName(QStringLiteral("templateTitle"));
  ui::setRole(title, "strong");
  // Greyed while the template is off.
  if (!active)
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(ui::paletteFor(deps_.shell->themeData()).outline)));
  texts->addWidget(title);
  const QString subject = messagingPageText(templ, "subject");
  // An email template with an empty subject still gets its subject line; only a missing or null
  // one leaves it out.
  if (!sms && templ.contains("subject") && !templ["subject"].is_null()) {
    auto* subjectLine = new QLabel(card);
    subjectLine->setObjectName(QStringLiteral("templateSubject"));
    ui::setRole(subjectLine, "caption");
    // Cut to 520 pixels with an ellipsis, so a long subject does not stretch the card.
    subjectLine->setText(subjectLine->fontMetrics().elidedText(
        this->texts().text(QStringLiteral("messaging_subject_line")).replace(QStringLiteral("{}"), subject),
        Qt::ElideRight, 520));
    texts->addWidget(subjectLine);
  }
  const QString preview = messaging::templatePreview(messagingPageText(templ, "body"));
  if (!preview.isEmpty()) {
    auto* body = new QLabel(preview, card);
    body->setObjectName(QStringLiteral("templatePreview"));
    body->setWordWrap(true);
    ui::setRole(body, "caption");
    // Limits the preview to about two lines of wrapped text.
    body->setMaximumHeight(body->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(body);
  }
  line->addLayout(texts, 1);
  auto* toggle = new QCheckBox(card);
  toggle->setObjectName(QStringLiteral("templateActive"));
  // Set before the signal is connected, so drawing the card does not count as a toggle and write
  // to the document.
  toggle->setChecked(active);
  line->addWidget(toggle);
  auto* edit = new QToolButton(card);
  edit->setObjectName(QStringLiteral("templateEdit"));
  edit->setText(QStringLiteral("✎"));
  edit->setToolTip(this->texts().text(QStringLiteral("messaging_edit_template")));
  line->addWidget(edit);
  // Queued: the card goes with the rebuild its own click starts.
  connect(toggle, &QCheckBox::toggled, this,
          [this, id](bool on) { QTimer::singleShot(0, this, [this, id, on] { _toggleTemplate(id, on); }); });
  // The id and template are copied into the lambda because templates_ is cleared and refilled by
  // the next reload. The timer is tied to the page, so it does not fire once the page is
  // destroyed.
  connect(edit, &QToolButton::clicked, this,
          [this, id, templ] { QTimer::singleShot(0, this, [this, id, templ] { _editTemplate(id, templ); }); });
  return card;
}

void MessagingAdminPage::_buildTemplatesTab() {
  messagingPageClear(templatesColumn_, nullptr);
  // With no templates the tab offers to load the defaults instead of showing empty groups.
  if (templates_.empty()) {
    auto* icon = new QLabel(QStringLiteral("📄"), templatesContent_);
    icon->setAlignment(Qt::AlignCenter);
    QFont big = icon->font();
    big.setPointSize(36);
    icon->setFont(big);
    templatesColumn_->addStretch(1);
    templatesColumn_->addWidget(icon);
    auto* none = new QLabel(texts().text(QStringLiteral("messaging_no_templates")), templatesContent_);
    none->setAlignment(Qt::AlignCenter);
    templatesColumn_->addWidget(none);
    auto* load = new QPushButton(QStringLiteral("⬇  ") + texts().text(QStringLiteral("messaging_load_defaults")),
                                 templatesContent_);
    load->setObjectName(QStringLiteral("loadDefaultTemplates"));
    ui::setRole(load, "filled");
    templatesColumn_->addWidget(load, 0, Qt::AlignHCenter);
    templatesColumn_->addStretch(1);
    // Run from the event loop after the click has been handled, because loading rebuilds the tab
    // and removes this button.
    connect(load, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, &MessagingAdminPage::_loadDefaultTemplates); });
    return;
  }
  // Fixes the order, email before SMS; a channel without templates gets no heading.
  const std::tuple<const char*, const char*, const char*> groups[] = {{"email", "✉  ", "messaging_email_templates"},
                                                                      {"sms", "💬  ", "messaging_sms_templates"}};
  for (const auto& [channel, icon, heading] : groups) {
    const auto found = messaging::templatesOf(templates_, channel);
    if (found.empty()) continue;
    auto* title = new QLabel(QString::fromUtf8(icon) + texts().text(QString::fromLatin1(heading)), templatesContent_);
    title->setObjectName(QStringLiteral("templateGroup_") + QString::fromLatin1(channel));
    ui::setRole(title, "heading");
    templatesColumn_->addWidget(title);
    for (const auto& [id, templ] : found) templatesColumn_->addWidget(_buildTemplateCard(id, templ));
    templatesColumn_->addSpacing(12);
  }
  templatesColumn_->addStretch(1);
}

QWidget* MessagingAdminPage::_buildLogCard(const Json& row) {
  const QString status = messagingPageText(row, "status");
  // Only the exact status "sent" counts as success. Others, including an empty one, get the cross
  // and the error style.
  const bool sent = status == QStringLiteral("sent");
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("logCard"));
  ui::setRole(card, "card");
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(12, 8, 12, 8);
  auto* icon = new QLabel(sent ? QStringLiteral("✔") : QStringLiteral("✖"), card);
  icon->setFixedSize(32, 32);
  icon->setAlignment(Qt::AlignCenter);
  ui::setRole(icon, sent ? "success" : "error");
  line->addWidget(icon);
  auto* texts = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  auto* recipient = new QLabel(messagingPageText(row, "recipient"), card);
  ui::setRole(recipient, "strong");
  top->addWidget(recipient, 1);
  // A status the server wrote shows as its code; none is the page's own word.
  auto* badge = new QLabel(
      status.isEmpty() ? this->texts().text(QStringLiteral("messaging_status_unknown")) : status.toUpper(), card);
  badge->setObjectName(QStringLiteral("logStatus"));
  ui::setRole(badge, sent ? "success" : "error");
  top->addWidget(badge);
  texts->addLayout(top);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(messagingPageText(row, "email_type"), card));
  const Json points = row.value("points_used", Json());
  // Shown only for a number above zero; a missing value, zero or a string adds no points label.
  // The number keeps its JSON form, so 0.5 stays "0.5".
  if (points.is_number() && points.get<double>() > 0)
    bottom->addWidget(new QLabel(this->texts()
                                     .text(QStringLiteral("wallet_points_amount"))
                                     .replace(QStringLiteral("{}"), QString::fromStdString(points.dump())),
                                 card));
  bottom->addStretch(1);
  auto* time = new QLabel(messaging::logTime(row.value("created_at", Json())), card);
  time->setObjectName(QStringLiteral("logTime"));
  ui::setRole(time, "caption");
  bottom->addWidget(time);
  texts->addLayout(bottom);
  line->addLayout(texts, 1);
  return card;
}

// Shows the busy bar while loading, then either a notice or one card per row.
void MessagingAdminPage::_buildLogsTab() {
  messagingPageClear(logsColumn_, nullptr);
  if (logsLoading_) {
    auto* busy = new QProgressBar(logsContent_);
    busy->setRange(0, 0);
    busy->setObjectName(QStringLiteral("logsLoading"));
    logsColumn_->addWidget(busy);
  } else if (logs_.empty()) {
    // Together with the stretch at the end, this centres the notice vertically. In the other cases
    // only the final stretch is present, and it pushes the content to the top.
    logsColumn_->addStretch(1);
    auto* none = new QLabel(QStringLiteral("🕘\n") + texts().text(QStringLiteral("messaging_no_emails")), logsContent_);
    none->setAlignment(Qt::AlignCenter);
    logsColumn_->addWidget(none);
  } else {
    for (const Json& row : logs_) logsColumn_->addWidget(_buildLogCard(row));
  }
  logsColumn_->addStretch(1);
}

// Gathers the page's dependencies from the admin context, or returns null if the shell, providers
// or store context is missing. That check also keeps the page's constructor from throwing.
QWidget* buildMessagingAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  MessagingAdminPageDeps deps;
  deps.shell = context.shell;
  // The document is taken by address and stays owned by the store context.
  deps.document = &context.context->documents().messaging();
  deps.client = context.providers->read<supabase::SupabaseClient>();
  deps.storeId = context.storeId;
  deps.sync = context.providers->read<SettingsSyncService>();
  // The navigation function and the home location are copied into the lambda, so the back button
  // does not depend on `context` after this function returns.
  auto go = context.go;
  const QString home = adminHomeLocation(context.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  deps.storeSettings = &context.context->documents().store();
  // Created without a parent, so the caller has to place or delete it.
  return new MessagingAdminPage(std::move(deps));
}

}  // namespace kestrio
