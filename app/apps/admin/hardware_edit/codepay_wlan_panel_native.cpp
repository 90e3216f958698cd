/*
 * Edits the address and port of a CodePay terminal, shows the app id managed by the platform, and
 * offers a connection test and an upload. On opening, the fields are filled from the stored entry
 * and the app id is then fetched; an id that arrives is written back to that entry. Saving
 * combines the typed address and port with the fetched id, or with the stored id while no answer
 * is known. The coroutines share the flags loadingAppId_, testing_ and uploading_, which rebuild()
 * turns into visible state, and they check a guarded pointer after waiting because the panel may
 * have closed.
 */
#include "app/apps/admin/hardware_edit/codepay_wlan_panel_native.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/printers/settings_upload.h"
#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/sync_status.h"
#include "app/utils/json_text.h"
#include "app/widgets/dialog_barrier.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// The panel's title: one line where the header has room, wrapped on a narrow pane
// instead of widening the page.
class CodePayTitle final : public QLabel {
 public:
  CodePayTitle(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }
  // A wrapping label would hint at a narrower, taller shape. This asks for the width of the text
  // on one line plus margins and two pixels of slack, while the layout may still shrink the label
  // and let it wrap.
  QSize sizeHint() const override {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2, QLabel::sizeHint().height()};
  }
};

// Stands in for a port that is missing or unreadable. The placeholder and the information card in
// the constructor spell the same number out as text, so a change here has to be made there too.
constexpr std::int64_t kCodePayDefaultPort = 35779;

// Starts hidden, and rebuild() shows it in place of its button. The 0 to 0 range makes it a busy
// indicator without a percentage.
QProgressBar* codePayProgress(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(32, 8);
  bar->setObjectName(QString::fromLatin1(name));
  bar->hide();
  return bar;
}

QLabel* codePayText(const QString& text, QWidget* parent, const char* role = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (role) ui::setRole(label, role);
  return label;
}

// The one place that names where the entry sits in the third-party document, so loading and both
// ways of saving reach the same object.
JsonPath codePayEntryPath() {
  JsonPath path;
  path.push_back("data");
  path.push_back("codepay_wlan");
  return path;
}

}  // namespace

// Wraps the client in a function the panel can call without knowing about it. The answer keeps two
// cases apart: failed means nothing was learned, as with a vanished client or an error reply,
// while not failed without a value means the platform has no such setting. _saveSettings depends
// on this, keeping the stored id in the first case and blanking it in the second.
PlatformSettingFetch platformSettingFetch(supabase::SupabaseClient& client) {
  QPointer<supabase::SupabaseClient> guarded(&client);
  return [guarded](QString settingId) -> QCoro::Task<PlatformSettingAnswer> {
    // The guarded pointer belongs to the function object, not to the coroutine, and that object
    // may be destroyed along with the panel during the request. It is therefore read only before
    // the wait; afterwards the coroutine uses just its own reply.
    if (!guarded) co_return PlatformSettingAnswer{true, std::nullopt};
    Json args = Json::object();
    args["p_setting_id"] = settingId.toStdString();
    auto reply = co_await guarded->rpc(QStringLiteral("get_platform_setting"), std::move(args)).execute();
    if (!reply.ok()) co_return PlatformSettingAnswer{true, std::nullopt};
    // One record or nothing; a list holds it as its first row.
    const Json& data = reply->data;
    // Taking front() of an empty list is undefined, so an empty list goes on to the lookup itself.
    // The references point into reply, which lives until the coroutine ends.
    const Json& record = data.is_array() ? (data.empty() ? data : data.front()) : data;
    const Json& value = jsonField(record, "value");
    if (value.is_null()) co_return PlatformSettingAnswer{false, std::nullopt};
    co_return PlatformSettingAnswer{false, jsonText(value)};
  };
}

// Shows the last six characters behind one bullet for each earlier one: a ten-character id becomes
// four bullets and six characters. An id of six characters or fewer is returned as it is, and a
// missing or empty one gives the "not configured" text.
QString codePayMaskedAppId(const std::optional<QString>& appId, const l10n::AppLocalizations& texts) {
  if (!appId || appId->isEmpty()) return texts.text(QStringLiteral("hw_codepay_not_configured"));
  if (appId->size() <= 6) return *appId;
  return QString(appId->size() - 6, QChar(0x2022)) + appId->right(6);
}

// Surrounding blanks are ignored, so " 9000 " gives 9000. Text that is no whole number, such as ""
// or "abc", gives the default 35779 instead of an error.
std::int64_t codePayPortOf(const QString& text) {
  bool ok = false;
  const qlonglong port = text.trimmed().toLongLong(&ok);
  return ok ? static_cast<std::int64_t>(port) : kCodePayDefaultPort;
}

CodePayWlanPanel::CodePayWlanPanel(DevicePanelDeps deps, PlatformSettingFetch fetch, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), fetch_(std::move(fetch)) {
  setObjectName(QStringLiteral("codePayWlanPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 12);

  auto* header = new QHBoxLayout;
  auto* title = new CodePayTitle(deps_.texts.text(QStringLiteral("hw_codepay_configuration")), this);
  ui::setRole(title, "title");
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("codePayBadge"));
  header->addWidget(title);
  header->addWidget(badge_);
  header->addStretch(1);
  upload_ = new QToolButton(this);
  upload_->setObjectName(QStringLiteral("codePayUpload"));
  upload_->setText(QStringLiteral("☁"));
  upload_->setToolTip(deps_.texts.text(QStringLiteral("hw_upload_to_server")));
  upload_->setAutoRaise(true);
  connect(upload_, &QToolButton::clicked, this, [this] { _uploadToServer(); });
  header->addWidget(upload_);
  uploadProgress_ = codePayProgress(this, "codePayUploadProgress");
  header->addWidget(uploadProgress_);
  outer->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* col = new QVBoxLayout(body);
  col->setSpacing(8);

  notice_ = new QFrame(body);
  notice_->setObjectName(QStringLiteral("codePayNotice"));
  ui::setRole(notice_, "banner");
  auto* noticeRow = new QHBoxLayout(notice_);
  noticeRow->addWidget(new QLabel(QStringLiteral("ℹ"), notice_));
  noticeRow->addWidget(codePayText(deps_.texts.text(QStringLiteral("hw_codepay_enable_notice")), notice_), 1);
  col->addWidget(notice_);

  col->addWidget(codePayText(deps_.texts.text(QStringLiteral("hw_codepay_app_config")), body, "heading"));
  col->addWidget(codePayText(deps_.texts.text(QStringLiteral("hw_codepay_app_id")), body, "fieldlabel"));
  appId_ = new QLabel(body);
  appId_->setObjectName(QStringLiteral("codePayAppId"));
  ui::setRole(appId_, "codefield");
  appId_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  appId_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col->addWidget(appId_);
  col->addWidget(codePayText(deps_.texts.text(QStringLiteral("hw_codepay_managed")), body, "caption"));

  col->addWidget(codePayText(deps_.texts.text(QStringLiteral("hw_codepay_network")), body, "heading"));
  // Adds label, input and help text to the column in that order and returns the input. It uses the
  // local column and body by reference, so it can serve only inside this constructor.
  auto field = [&](const QString& label, const QString& hint, const QString& help, const char* name) {
    col->addWidget(codePayText(label, body, "fieldlabel"));
    auto* edit = new QLineEdit(body);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(hint);
    // A hint for on-screen keyboards; it doesn't stop other text from being entered, which is why
    // codePayPortOf has to cope with it.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(edit);
    auto* helpText = codePayText(help, body, "caption");
    // Caps the help at two lines of text plus four pixels, so a longer translation can't push the
    // fields apart.
    helpText->setMaximumHeight(helpText->fontMetrics().lineSpacing() * 2 + 4);
    col->addWidget(helpText);
    return edit;
  };
  ip_ = field(deps_.texts.text(QStringLiteral("hw_codepay_ip_required")), QStringLiteral("192.168.1.100"),
              deps_.texts.text(QStringLiteral("hw_codepay_ip_hint")), "codePayIp");
  port_ = field(deps_.texts.text(QStringLiteral("hw_pax_port")), QStringLiteral("35779"),
                deps_.texts.text(QStringLiteral("hw_codepay_port_hint")), "codePayPort");

  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(deps_.texts.text(QStringLiteral("hw_codepay_save_settings")), body);
  save->setObjectName(QStringLiteral("codePaySave"));
  ui::setRole(save, "filled");
  connect(save, &QPushButton::clicked, this, [this] { _saveSettings(); });
  buttons->addWidget(save, 1);
  test_ = new QPushButton(deps_.texts.text(QStringLiteral("hw_codepay_test_connection")), body);
  test_->setObjectName(QStringLiteral("codePayTest"));
  ui::setRole(test_, "tonal");
  connect(test_, &QPushButton::clicked, this, [this] { _testConnection(); });
  buttons->addWidget(test_, 1);
  testProgress_ = codePayProgress(body, "codePayTestProgress");
  buttons->addWidget(testProgress_);
  col->addLayout(buttons);

  auto* info = new QFrame(body);
  ui::setRole(info, "card");
  auto* infoCol = new QVBoxLayout(info);
  infoCol->addWidget(codePayText(deps_.texts.text(QStringLiteral("hw_codepay_connection_info")), info, "strong"));
  // The protocol and format keep their own names.
  for (const auto& [label, value] :
       {std::pair{"hw_codepay_protocol", "WebSocket"}, std::pair{"hw_codepay_default_port", "35779"},
        std::pair{"hw_codepay_format", "ECRHub JSON"}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(codePayText(deps_.texts.text(QString::fromLatin1(label)), info, "caption"));
    row->addWidget(codePayText(QString::fromLatin1(value), info), 1);
    infoCol->addLayout(row);
  }
  infoCol->addWidget(codePayText(deps_.texts.text(QStringLiteral("hw_codepay_operations")), info));
  for (const char* line : {"hw_codepay_op_sale", "hw_codepay_op_tip", "hw_codepay_op_batch", "hw_codepay_op_query"})
    infoCol->addWidget(codePayText(deps_.texts.text(QString::fromLatin1(line)), info));
  col->addWidget(info);
  col->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  // The badge and the notice depend on the payment document, not on the third-party one this panel
  // saves, so they need their own signal to stay current.
  if (deps_.context)
    connect(&deps_.context->documents().payment(), &SettingSession::changed, this, [this] { rebuild(); });
  // The fields are filled once, here, and not in rebuild(): a settings change that arrives while
  // someone is typing would otherwise overwrite the text.
  _loadSettings();
  rebuild();
  // Has to come last. The coroutine starts at the call, and without a fetch function it reaches
  // its own rebuild() before returning, so all widgets must exist by then.
  loading_ = _loadPlatformAppId();
}

// Derives everything that changes, apart from the two input fields, from the station, the payment
// document and the three progress flags. Code that changes one of those flags has to call this
// afterwards, or the window keeps showing the old state.
void CodePayWlanPanel::rebuild() {
  const std::optional<QString> station = deps_.station();
  // A missing station or store counts as not enabled, which also brings up the notice.
  const bool enabled =
      station && deps_.context && deps_.context->documents().payment().isCodePayWlanEnabled(station->toStdString());
  badge_->setText(enabled
                      ? deps_.texts.text(QStringLiteral("hw_codepay_enabled"))
                      : deps_.texts.text(QStringLiteral("hw_codepay_not_enabled"))
                            .replace(QStringLiteral("{}"),
                                     station.value_or(deps_.texts.text(QStringLiteral("hw_codepay_this_station")))));
  // The enabled badge uses fixed greens; the other state takes its colours from the current
  // palette, which is read again on each rebuild.
  const ui::Palette& palette = ui::paletteOf(this);
  badge_->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:2px 10px;font-weight:600;")
                            .arg(ui::css(enabled ? QColor(0xC8, 0xE6, 0xC9) : palette.errorContainer),
                                 ui::css(enabled ? QColor(0x1B, 0x5E, 0x20) : palette.onErrorContainer)));
  notice_->setVisible(!enabled);
  appId_->setText(loadingAppId_ ? deps_.texts.text(QStringLiteral("hw_codepay_loading"))
                                : codePayMaskedAppId(platformAppId_, deps_.texts));
  // Greyed out only once loading has ended without an id, so the "loading" text keeps its normal
  // look.
  appId_->setEnabled(loadingAppId_ || (platformAppId_ && !platformAppId_->isEmpty()));
  // Button and busy bar trade places, so a running action can't be started again from its button.
  test_->setVisible(!testing_);
  testProgress_->setVisible(testing_);
  upload_->setVisible(!uploading_);
  uploadProgress_->setVisible(uploading_);
}

// An entry without a port gets 35779, as does a missing entry; in the latter case the address
// field is left empty.
void CodePayWlanPanel::_loadSettings() {
  const Json entry = deps_.context ? deps_.context->documents().thirdparty().curr(codePayEntryPath()) : Json();
  if (entry.is_object()) {
    ip_->setText(jsonText(jsonField(entry, "ip")));
    const Json& port = jsonField(entry, "port");
    port_->setText(port.is_null() ? QString::number(kCodePayDefaultPort) : jsonText(port));
  } else {
    port_->setText(QString::number(kCodePayDefaultPort));
  }
}

QCoro::Task<> CodePayWlanPanel::_loadPlatformAppId() {
  QPointer<CodePayWlanPanel> self(this);
  // Starts out as failed, so a panel built without a fetch function counts as having no answer and
  // saving keeps the stored id.
  PlatformSettingAnswer answer{true, std::nullopt};
  if (fetch_) answer = co_await fetch_(QStringLiteral("codepay_app_id"));
  if (!self) co_return;
  fetchFailed_ = answer.failed;
  platformAppId_ = answer.value;
  loadingAppId_ = false;
  rebuild();
  // Only a real id is written back. An empty answer leaves the stored one alone until the user
  // saves. The id is passed by value, so the save still has it if the panel closes.
  if (platformAppId_ && !platformAppId_->isEmpty()) co_await _saveAppIdToLocal(*platformAppId_);
}

// Changes just the app id: the current entry is read, one key is set and the whole entry is stored
// again, which preserves the address and port.
QCoro::Task<> CodePayWlanPanel::_saveAppIdToLocal(QString appId) {
  if (!deps_.context) co_return;
  QPointer<CodePayWlanPanel> self(this);
  ThirdPartySettingsSession& thirdparty = deps_.context->documents().thirdparty();
  Json entry = thirdparty.curr(codePayEntryPath());
  // Setting a key needs an object, so a missing entry, or one of another type, is replaced by an
  // empty one.
  if (!entry.is_object()) entry = Json::object();
  entry["app_id"] = appId.toStdString();
  const SettingSaveResult saved = co_await thirdparty.set_curr_and_save(codePayEntryPath(), std::move(entry));
  // Kept unsaved, the terminal requests would go without the platform's app id.
  if (self && !saved.ok())
    deps_.show(deps_.texts.text(QStringLiteral("hw_save_failed"))
                   .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())));
}

QCoro::Task<> CodePayWlanPanel::_saveSettings() {
  if (!deps_.context) co_return;
  QPointer<CodePayWlanPanel> self(this);
  ThirdPartySettingsSession& thirdparty = deps_.context->documents().thirdparty();
  const Json stored = thirdparty.curr(codePayEntryPath());
  Json entry = Json::object();
  // Both flags are needed: fetchFailed_ is set only when the fetch has ended, so loadingAppId_
  // covers a save made before that.
  if (fetchFailed_ || loadingAppId_) {
    // Without an answer from the platform the stored id is the best there is: blanking
    // it would send every terminal request without one.
    const Json& kept = jsonField(stored, "app_id");
    entry["app_id"] = kept.is_null() ? std::string() : jsonText(kept).toStdString();
  } else {
    entry["app_id"] = platformAppId_.value_or(QString()).toStdString();
  }
  entry["ip"] = ip_->text().trimmed().toStdString();
  entry["port"] = codePayPortOf(port_->text());
  const SettingSaveResult saved = co_await thirdparty.set_curr_and_save(codePayEntryPath(), std::move(entry));
  // The save itself has finished by now; if the panel was closed, just the message is dropped.
  if (!self) co_return;
  deps_.show(saved.ok() ? deps_.texts.text(QStringLiteral("hw_codepay_saved"))
                        : deps_.texts.text(QStringLiteral("hw_save_failed"))
                              .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())));
}

QCoro::Task<> CodePayWlanPanel::_testConnection() {
  if (testing_) co_return;
  // Ends before testing_ is raised, so there is no state to restore.
  if (ip_->text().trimmed().isEmpty()) {
    deps_.show(deps_.texts.text(QStringLiteral("hw_codepay_ip_missing")));
    co_return;
  }
  QPointer<CodePayWlanPanel> self(this);
  testing_ = true;
  rebuild();
  // The client reads the stored entry: what was last saved is what is tested.
  CodePayWlanService client(deps_.context);
  // The client is a local of the coroutine and so stays alive through the wait, even when the
  // panel does not.
  const bool connected = co_await client.testConnection();
  if (!self) co_return;
  testing_ = false;
  deps_.show(connected ? deps_.texts.text(QStringLiteral("hw_codepay_connected"))
                       : deps_.texts.text(QStringLiteral("hw_codepay_connect_failed")),
             connected ? DeviceMessageKind::success : DeviceMessageKind::failure);
  rebuild();
}

QCoro::Task<> CodePayWlanPanel::_uploadToServer() {
  // Needed besides hiding the button, since the method can also be called directly.
  if (uploading_) co_return;
  QPointer<CodePayWlanPanel> self(this);
  uploading_ = true;
  rebuild();
  // Names the whole third-party document, not just the CodePay entry, and doesn't read the input
  // fields. Success and failure both come back as ready text, so the message is shown without a
  // kind of its own.
  const QString message = co_await uploadSettingsDocument(
      deps_.sync, "thirdparty", deps_.texts.text(QStringLiteral("hw_codepay_uploaded")), deps_.texts);
  if (!self) co_return;
  uploading_ = false;
  deps_.show(message);
  rebuild();
}

// The dialog deletes itself when closed, so the returned pointer is valid only until then and the
// caller must not delete it after that. The texts are read while building and are not needed
// later.
QDialog* _showHelpDialog(QWidget* parent, const QString& documentationUrl, const l10n::AppLocalizations& texts) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("codePayHelp"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(texts.text(QStringLiteral("hw_codepay_setup")));
  auto* col = new QVBoxLayout(dialog);
  auto* title = codePayText(texts.text(QStringLiteral("hw_codepay_setup")), dialog, "title");
  col->addWidget(title);
  auto* scroll = new QScrollArea(dialog);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* lines = new QVBoxLayout(body);
  auto* lead = codePayText(texts.text(QStringLiteral("hw_codepay_help_lead")), body, "strong");
  lines->addWidget(lead);
  for (const char* line : {"hw_codepay_help_required", "hw_codepay_help_app_id", "hw_codepay_help_ip",
                           "hw_codepay_help_port", "hw_codepay_help_find_ip", "hw_codepay_help_step1",
                           "hw_codepay_help_step2", "hw_codepay_help_step3", "hw_codepay_help_docs"})
    lines->addWidget(codePayText(texts.text(QString::fromLatin1(line)), body));
  // Plain text: the address is for reading, not a link out of the register.
  auto* url = codePayText(documentationUrl, body);
  url->setObjectName(QStringLiteral("codePayDocsUrl"));
  // Without this, QLabel guesses the format from the content and could treat the given string as
  // rich text.
  url->setTextFormat(Qt::PlainText);
  url->setStyleSheet(QStringLiteral("color:#1e63d6;"));
  lines->addWidget(url);
  lines->addStretch(1);
  scroll->setWidget(body);
  col->addWidget(scroll, 1);
  auto* close = new QDialogButtonBox(dialog);
  // The reject role makes the button box emit rejected, which the connection below turns into
  // closing the dialog.
  close->addButton(texts.text(QStringLiteral("close")), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("codePayHelpClose"));
  QObject::connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  col->addWidget(close);
  dialog->resize(480, 420);
  ui::openDismissible(dialog);
  return dialog;
}

}  // namespace kestrio
