/*
 * Picks one settings panel from the provider reported at construction and runs the Save and Test
 * actions behind it. The PAX panel relays its buttons to callbacks, and static coroutines do the
 * work on a Context handed in by value. The CodePay WLAN panel starts its own coroutines; its Test
 * saves the fields first, because the connection service is given the store and not the typed
 * values. Outcomes go through ecrSnack, which stays silent once the view is gone.
 */
#include "app/apps/ecr/ecr_settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/apps/ecr/ecr_keypad_parts.h"
#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_register_dialogs.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/console/setting_view.h"
#include "app/router/detached_task.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_values.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

using namespace ecr_parts;

namespace {

// Replaces a port that cannot be read or lies outside 1 to 65535 on saving. The field hint and the
// load fallback spell the same number as text, so a change here has to be made there too.
constexpr std::int64_t kDefaultPort = 35779;
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kEcrSettingsRed(0xC6, 0x28, 0x28);

QString errorOf(const poslink::PlatformError& e) {
  return QString::fromStdString(e.message ? *e.message : e.code);
}

// Shared layout of the two notice panels. The caller creates `box` on the outer parent; adding it
// to the column moves it under `w`, so it is deleted with the panel. The equal stretches keep the
// content in the vertical middle.
QWidget* centred(QWidget* parent, const QString& glyph, const QColor& color, const QString& title,
                 const QString& text, QWidget* box) {
  auto* w = new QWidget(parent);
  auto* col = new QVBoxLayout(w);
  col->addStretch(1);
  auto* icon = glyphLabel(glyph, 48, color, w);
  icon->setAlignment(Qt::AlignCenter);
  col->addWidget(icon);
  auto* t = new QLabel(title, w);
  t->setAlignment(Qt::AlignCenter);
  ui::setRole(t, "heading");
  col->addWidget(t);
  auto* body = new QLabel(text, w);
  body->setObjectName(QStringLiteral("ecrSettingsText"));
  body->setWordWrap(true);
  body->setAlignment(Qt::AlignCenter);
  col->addWidget(body);
  col->addWidget(box);
  col->addStretch(1);
  return w;
}

QWidget* codePaySameTerminal(QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("ecrNoConfigBox"));
  // The selector names this one frame, so the tint does not spread to the labels inside it.
  box->setStyleSheet(
      QStringLiteral("#ecrNoConfigBox{background:%1;border-radius:12px;}").arg(ui::css(ui::withAlpha(kGreen, 0.1))));
  auto* col = new QVBoxLayout(box);
  auto* line = new QHBoxLayout;
  line->addStretch(1);
  line->addWidget(glyphLabel(QStringLiteral("✓"), 18, kGreen, box));
  line->addWidget(new QLabel(QStringLiteral("No configuration required"), box));
  line->addStretch(1);
  col->addLayout(line);
  auto* small = caption(QStringLiteral("Make sure CodePay Register app is installed on this device."), box);
  small->setAlignment(Qt::AlignCenter);
  col->addWidget(small);
  return centred(parent, QStringLiteral("📱"), ui::paletteOf(parent).primary, QStringLiteral("CodePay Same Terminal"),
                 QStringLiteral("This integration uses Android Intent to communicate with the CodePay Register app on "
                                "the same device."),
                 box);
}

QWidget* noProvider(QWidget* parent, const StoreContext* store) {
  const ui::Palette& pal = ui::paletteOf(parent);
  auto* box = new QLabel(
      QStringLiteral("Go to Admin → Payment → Station Payment to enable a payment provider for this station."), parent);
  box->setWordWrap(true);
  box->setAlignment(Qt::AlignCenter);
  box->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:12px;padding:12px;}")
                         .arg(ui::css(pal.errorContainer), ui::css(pal.onErrorContainer)));
  const QString station = store ? store->station().value_or(QString()) : QString();
  return centred(parent, QStringLiteral("⚠"), pal.error, QStringLiteral("No Payment Provider"),
                 QStringLiteral("No payment provider is enabled for station \"%1\".").arg(station), box);
}

QPushButton* button(const QString& text, bool greyBlue, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setMinimumHeight(44);
  if (greyBlue)
    b->setStyleSheet(QStringLiteral("QPushButton{background:#607D8B;color:white;border-radius:8px;font-weight:600;}"));
  else
    ui::setRole(b, "filled");
  return b;
}

}  // namespace

// Coroutines call this after a wait, when the screen may be closed. The QPointer turns null as the
// widget is destroyed, and the message is then dropped. `snacks` is a plain pointer and has to
// outlive the caller's run.
void ecrSnack(SnackSink* snacks, const QPointer<QWidget>& view, const QString& text, bool ok) {
  if (!snacks || !view) return;
  SnackBar bar;
  bar.message = text;
  bar.background = ok ? kGreen : kEcrSettingsRed;
  bar.durationMs = 3000;
  snacks->showSnackBar(bar);
}

PaxSettings::PaxSettings(std::function<void()> save, std::function<void()> test, poslink::CommSettingViewModel* model,
                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("paxSettings"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new poslink::SettingView(model, this), 1);
  auto* row = new QHBoxLayout;
  auto* saveButton = button(QStringLiteral("Save"), false, this);
  auto* testButton = button(QStringLiteral("Test"), true, this);
  // Calling an empty std::function throws, so the check lets a panel be built without callbacks.
  connect(saveButton, &QPushButton::clicked, this, [save] {
    if (save) save();
  });
  connect(testButton, &QPushButton::clicked, this, [test] {
    if (test) test();
  });
  row->addWidget(saveButton, 1);
  row->addWidget(testButton, 1);
  col->addLayout(row);
}

// Static, with the context by value: the coroutine frame holds its own copy, so the run does not
// depend on the panel that started it. `commSettings` is still a raw pointer and must stay valid
// until the awaited save ends.
QCoro::Task<> PaxSettings::saveSettings(Context c) {
  if (!c.commSettings) {
    ecrSnack(c.snacks, c.view, QStringLiteral("Failed to save settings: no terminal link"), false);
    co_return;
  }
  // The link tab lets "" and "-" through; a timeout of 0 or below would reach every card call.
  if (c.commSettings->timeout <= 0) {
    ecrSnack(c.snacks, c.view, QStringLiteral("Failed to save settings: Timeout invalid"), false);
    co_return;
  }
  // The tab only edits the model: Save stores the edits, then applies them (applying
  // alone would first read the stored values back over the edits).
  const auto applied = co_await c.commSettings->save();
  if (applied.ok())
    ecrSnack(c.snacks, c.view, QStringLiteral("Settings saved"), true);
  else
    ecrSnack(c.snacks, c.view, QStringLiteral("Failed to save settings: ") + errorOf(applied.error()), false);
}

QCoro::Task<> PaxSettings::testConnection(Context c) {
  if (!c.commSettings) {
    ecrSnack(c.snacks, c.view, QStringLiteral("Connection error: no terminal link"), false);
    co_return;
  }
  // Test does not store the edits: setSetting applies the stored link, so changed fields count
  // here after a Save. The handshake comes second because it has to run over the link just
  // applied.
  const auto applied = co_await c.commSettings->setSetting();
  if (!applied.ok()) {
    ecrSnack(c.snacks, c.view, QStringLiteral("Connection error: ") + errorOf(applied.error()), false);
    co_return;
  }
  const auto shake = co_await c.commSettings->handshake();
  if (!shake.ok())
    ecrSnack(c.snacks, c.view, QStringLiteral("Connection error: ") + errorOf(shake.error()), false);
  else if (shake.value())
    ecrSnack(c.snacks, c.view, QStringLiteral("Connection successful"), true);
  else
    ecrSnack(c.snacks, c.view, QStringLiteral("Connection failed"), false);
}

CodePayWlanSettings::CodePayWlanSettings(EcrSettingsDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("codePayWlanSettings"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(glyphLabel(QStringLiteral("📶"), 20, ui::paletteOf(this).primary, this));
  auto* title = new QLabel(QStringLiteral("CodePay WLAN"), this);
  title->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
  head->addWidget(title);
  head->addStretch(1);
  col->addLayout(head);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  auto* form = new QVBoxLayout(inner);
  // Adds a label and its edit in call order, so the calls below fix the order on screen. The
  // numeric flag is a hint to an on-screen keyboard and rejects nothing, which is why saving
  // checks the port again.
  auto field = [&](const QString& label, const QString& hint, const char* name, bool numeric) {
    form->addWidget(new QLabel(label, inner));
    auto* edit = new QLineEdit(inner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(hint);
    if (numeric) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addWidget(edit);
    return edit;
  };
  appId_ = field(QStringLiteral("App ID"), QStringLiteral("Your CodePay application ID"), "codePayAppId", false);
  ip_ = field(QStringLiteral("IP Address"), QStringLiteral("192.168.1.100"), "codePayIp", true);
  port_ = field(QStringLiteral("Port"), QStringLiteral("35779"), "codePayPort", true);
  form->addStretch(1);
  scroll->setWidget(inner);
  col->addWidget(scroll, 1);
  auto* row = new QHBoxLayout;
  auto* save = button(QStringLiteral("Save"), false, this);
  save->setObjectName(QStringLiteral("codePaySave"));
  test_ = button(QStringLiteral("Test"), true, this);
  test_->setObjectName(QStringLiteral("codePayTest"));
  progress_ = ecrSpinner(this, 24);
  progress_->hide();
  connect(save, &QPushButton::clicked, this, [this] { runDetached(_saveSettings()); });
  connect(test_, &QPushButton::clicked, this, [this] { runDetached(_testConnection()); });
  row->addWidget(save, 1);
  row->addWidget(test_, 1);
  row->addWidget(progress_);
  col->addLayout(row);
  // Comes last because it writes into the edits created above.
  _loadSettings();
}

// Without a store, or when the stored entry is not an object, App ID and address stay blank and
// the port shows 35779. Inside an object a missing key is passed on as null instead of throwing.
void CodePayWlanSettings::_loadSettings() {
  const Json entry = deps_.store ? deps_.store->documents().thirdparty().curr({"data", "codepay_wlan"}) : Json();
  if (entry.is_object()) {
    appId_->setText(QString::fromStdString(settings::textOr(entry.value("app_id", Json()))));
    ip_->setText(QString::fromStdString(settings::textOr(entry.value("ip", Json()))));
    port_->setText(QString::fromStdString(settings::textOr(entry.value("port", Json()), "35779")));
  } else {
    port_->setText(QStringLiteral("35779"));
  }
}

QCoro::Task<> CodePayWlanSettings::_saveSettings() {
  // The fields are read before the first wait, so typing during the save does not change what is
  // stored. After the wait `self` tells whether the panel, and deps_ with it, still exists.
  QPointer<QWidget> self(this);
  bool ok = false;
  const qint64 port = port_->text().trimmed().toLongLong(&ok);
  Json entry = Json::object();
  entry["app_id"] = appId_->text().trimmed().toStdString();
  entry["ip"] = ip_->text().trimmed().toStdString();
  // "abc" and an empty field fail to parse and "70000" parses but is too high, so these are stored
  // as 35779; "8080" is stored as the number 8080. The edit keeps what was typed until the next
  // load.
  entry["port"] = ok && port >= 1 && port <= 65535 ? static_cast<std::int64_t>(port) : kDefaultPort;
  if (!deps_.store) co_return;
  SettingsDocuments& docs = deps_.store->documents();
  JsonPath path;
  path.push_back("data");
  path.push_back("codepay_wlan");
  const SettingSaveResult saved = co_await docs.thirdparty().set_curr_and_save(std::move(path), std::move(entry));
  if (!self) co_return;
  if (!saved.ok()) {
    ecrSnack(deps_.snacks, self, QStringLiteral("Failed to save settings: ") + QString::fromStdString(saved.message()),
             false);
    co_return;
  }
  ecrSnack(deps_.snacks, self, QStringLiteral("CodePay WLAN settings saved"), true);
}

// Swaps the Test button for the spinner, so a second test cannot be clicked while one runs. Call
// it after each change of testing_.
void CodePayWlanSettings::showTesting() {
  test_->setVisible(!testing_);
  progress_->setVisible(testing_);
}

QCoro::Task<> CodePayWlanSettings::_testConnection() {
  // Checked before the save, so Test does not overwrite a stored address with an empty one. Save
  // has no such check and accepts a blank address.
  if (ip_->text().trimmed().isEmpty()) {
    if (deps_.snacks) {
      SnackBar bar;
      bar.message = QStringLiteral("IP Address is required");
      deps_.snacks->showSnackBar(bar);
    }
    co_return;
  }
  QPointer<QWidget> self(this);
  // Copied into the frame because the panel and its deps_ may be destroyed while the test waits.
  const EcrSettingsDeps deps = deps_;
  testing_ = true;
  showTesting();
  // The service works from the store, so the typed address has to be stored before it is built.
  co_await _saveSettings();
  if (self) {
    CodePayWlanService service(deps.store, deps.codePayTestLimit);
    const bool connected = co_await service.testConnection();
    ecrSnack(deps.snacks, self,
             connected ? QStringLiteral("Connection successful!")
                       : QStringLiteral("Connection failed. Check IP address and ensure device is on."),
             connected);
  }
  // A panel closed during the test has no members left to reset.
  if (!self) co_return;
  testing_ = false;
  showTesting();
}

EcrSettings::EcrSettings(std::function<void()> save, std::function<void()> test, EcrSettingsDeps deps, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ecrSettings"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  // Asked once, here: a later change of provider shows when a new EcrSettings is built. A missing
  // callback gives an empty optional, which equals none of the enum values and so ends at the
  // notice.
  const std::optional<PaymentProvider> provider = deps.provider ? deps.provider() : std::nullopt;
  QWidget* panel;
  if (provider == PaymentProvider::pax)
    panel = new PaxSettings(std::move(save), std::move(test), deps.commSettings, this);
  else if (provider == PaymentProvider::codepayWlan)
    panel = new CodePayWlanSettings(deps, this);
  else if (provider == PaymentProvider::codepay)
    panel = codePaySameTerminal(this);
  else
    panel = noProvider(this, deps.store);
  col->addWidget(panel);
}

}  // namespace kestrio
