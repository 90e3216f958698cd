/*
 * Builds the hardware page as a list of entries in a master-detail shell, each with a factory that
 * makes its panel. The factories check what the page was given and return a placeholder when the
 * needed part is missing. Panels report through message callbacks: those handed in from outside
 * or, failing that, ones the constructor points at this page's own snack bar. These callbacks must
 * be in deps_ before a panel is built, because the panels receive them from there. The Pax entry
 * also brings the button that opens the payment-terminal dialog, which the page keeps track of.
 */
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/hardware_edit/caller_id_panel.h"
#include "app/apps/admin/hardware_edit/cash_drawer_panel.h"
#include "app/apps/admin/hardware_edit/codepay_wlan_panel_native.h"
#include "app/apps/admin/hardware_edit/comm_settings_dialog.h"
#include "app/apps/admin/hardware_edit/cust_disp_panel.h"
#include "app/apps/admin/hardware_edit/kds_panel.h"
#include "app/apps/admin/hardware_edit/pax_panel_native.h"
#include "app/apps/admin/printers/printer_package.h"
#include "app/apps/admin/printers/printer_pdf_receipt.h"
#include "app/apps/admin/printers/printer_pool.h"
#include "app/apps/admin/printers/printer_receipt.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

HardwareEditSub::HardwareEditSub(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("hardwareEditSub"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // With no outside sink the page shows messages itself, and ownSnacks_ records this for
  // deviceDeps(). The callback is copied into the panels' dependencies, so it holds a QPointer and
  // does nothing once the page is gone.
  if (!deps_.printers.snack) {
    ownSnacks_ = true;
    QPointer<HardwareEditSub> self(this);
    deps_.printers.snack = [self](const QString& message) {
      if (self) self->snack(message);
    };
  }
  // Falls back to this page's bar only if the short messages go there too. With an outside snack
  // and no keptSnack, the latter stays unset.
  if (!deps_.printers.keptSnack && ownSnacks_) {
    QPointer<HardwareEditSub> self(this);
    deps_.printers.keptSnack = [self](const QString& message) {
      if (self) self->keptSnack(message);
    };
  }
  // A printer panel over the printers document, or the "not available" panel without one.
  auto printerPanel = [this](const QString& label, auto make) -> std::function<QWidget*()> {
    // The label and the maker are copied, since the factory outlives this helper call. The
    // document is tested when the panel is built, not when the list is put together.
    return [this, label, make]() -> QWidget* {
      if (!deps_.printers.printers) return unavailable(label);
      return make(deps_.printers);
    };
  };
  // A device panel over the open store, or the "not available" panel without one.
  auto devicePanel = [this](const QString& label, auto make) -> std::function<QWidget*()> {
    // deviceDeps() is called for each panel built, so the panel gets the dependencies as they
    // stand at that time.
    return [this, label, make]() -> QWidget* {
      if (!deps_.printers.context) return unavailable(label);
      return make(deviceDeps());
    };
  };
  // Both this reference and the helper below are used only while the list is built; the entries
  // and factories keep their own copies of the strings.
  const l10n::AppLocalizations& texts = deps_.printers.texts;
  const auto t = [&texts](const char* key) { return texts.text(QString::fromLatin1(key)); };
  const QString hardware = t("hardware");
  // The order counts: configureButton() selects by paxIndex, which has to name the Pax entry, the
  // seventh here. Inserting or moving an entry before it means changing that constant as well.
  std::vector<MasterDetailItem> items{
      {QStringLiteral("🗂"),
       t("hw_printer_pool"),
       printerPanel(t("hw_printer_pool"), [](const PrinterPanelDeps& d) { return new PrintersPoolPanel(d); }),
       hardware,
       {}},
      {QStringLiteral("🖨"),
       t("hw_receipt_printer"),
       printerPanel(t("hw_receipt_printer"), [](const PrinterPanelDeps& d) { return new PrintersReceiptPanel(d); }),
       hardware,
       {}},
      {QStringLiteral("🏪"),
       t("hw_kitchen_printer"),
       printerPanel(t("hw_kitchen_printer"), [](const PrinterPanelDeps& d) { return new KitchenPrintersPanel(d); }),
       hardware,
       {}},
      {QStringLiteral("📦"),
       t("hw_package_printer"),
       printerPanel(t("hw_package_printer"), [](const PrinterPanelDeps& d) { return new PackagePrintersPanel(d); }),
       hardware,
       {}},
      {QStringLiteral("📄"),
       t("hw_pdf_receipt"),
       [this, label = t("hw_pdf_receipt")]() -> QWidget* {
         // The preview works without the printers document, with the layout's defaults.
         if (!deps_.printers.context) return unavailable(label);
         return new PdfReceiptPanel(deps_.printers);
       },
       t("hw_pdf_receipt_title"),
       {}},
      {QStringLiteral("🍳"),
       QStringLiteral("KDS"),
       devicePanel(QStringLiteral("KDS"), [](const DevicePanelDeps& d) { return new KdsSettingsPanel(d); }),
       t("hw_kds_title"),
       {}},
      {QStringLiteral("💳"), QStringLiteral("Pax"),
       devicePanel(QStringLiteral("Pax"), [](const DevicePanelDeps& d) { return new PaxPanel(d); }), t("hw_pax_title"),
       [this] { return buildPaxActions(); }},
      {QStringLiteral("📶"), QStringLiteral("CodePay WLAN"),
       devicePanel(QStringLiteral("CodePay WLAN"),
                   [this](const DevicePanelDeps& d) { return new CodePayWlanPanel(d, deps_.platformSetting); }),
       t("hw_codepay_title"), [this] { return buildCodePayWlanActions(); }},
      {QStringLiteral("💵"),
       t("cash_drawer"),
       devicePanel(t("cash_drawer"), [](const DevicePanelDeps& d) { return new CashDrawerPanel(d); }),
       hardware,
       {}},
      {QStringLiteral("☎"),
       t("hw_caller_id"),
       [this, label = t("hw_caller_id")]() -> QWidget* {
         // Over the program's one reader; without it there is nothing to set up.
         if (!deps_.callerId) return unavailable(label);
         return new CallerIdPanel(deviceDeps());
       },
       hardware,
       {}},
      {QStringLiteral("🖥"),
       t("cust_disp"),
       devicePanel(t("cust_disp"), [](const DevicePanelDeps& d) { return new CustDispPanel(d); }),
       hardware,
       {}},
  };
  shell_ = new MasterDetailShell(hardware, std::move(items), 0, this, deps_.actions);
  col->addWidget(shell_);
  if (!deps_.actions) {
    // Connected only when no actions were handed in. The back callback is optional and is tested
    // when the request comes, not here.
    connect(shell_->appBar(), &MasterDetailAppBar::backRequested, this, [this] {
      if (deps_.back) deps_.back();
    });
  }
  snacks_ = new SnackBarHost(this);
}

// Translates the page's dependencies into those of the device panels. The pointers are copied, not
// the objects, so whatever they point at has to outlive the panels.
DevicePanelDeps HardwareEditSub::deviceDeps() {
  DevicePanelDeps d;
  d.context = deps_.printers.context;
  d.sync = deps_.printers.sync;
  d.snack = deps_.printers.snack;
  // A sink given from outside gets the text alone; this page's own bar shows the ground.
  if (ownSnacks_) {
    QPointer<HardwareEditSub> self(this);
    d.tonedSnack = [self](const QString& message, DeviceMessageKind kind) {
      if (self) self->snack(message, kind);
    };
  }
  d.commSettings = deps_.commSettings;
  d.client = deps_.printers.client;
  d.callerId = deps_.callerId;
  d.preferences = deps_.preferences;
  d.transport = deps_.printers.transport;
  d.texts = deps_.printers.texts;
  return d;
}

// Stands in for a panel that cannot be built. The label replaces "{}" in the translated text, so
// the user reads which entry is meant. Like the real panels here, it is returned without a parent
// for the shell to place.
QWidget* HardwareEditSub::unavailable(const QString& label) const {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("hardwareUnavailable"));
  auto* col = new QVBoxLayout(panel);
  auto* text = new QLabel(
      deps_.printers.texts.text(QStringLiteral("hw_unavailable")).replace(QStringLiteral("{}"), label), panel);
  text->setObjectName(QStringLiteral("hardwareUnavailableText"));
  text->setAlignment(Qt::AlignCenter);
  ui::setRole(text, "caption");
  col->addWidget(text, 1);
  return panel;
}

QList<QWidget*> HardwareEditSub::buildPaxActions() {
  auto* configure = new QToolButton;
  configure->setObjectName(QStringLiteral("configureCurrentStation"));
  configure->setText(QStringLiteral("⚙"));
  configure->setToolTip(deps_.printers.texts.text(QStringLiteral("hw_configure_station")));
  configure->setStyleSheet(QStringLiteral("font-size:22px;"));
  configure->setAutoRaise(true);
  // The same two conditions as in _showCommSettingsDialog(): without the link or the preferences
  // there is nothing to open, so the button is greyed out.
  configure->setEnabled(deps_.commSettings != nullptr && deps_.preferences != nullptr);
  connect(configure, &QToolButton::clicked, this, [this] { _showCommSettingsDialog(); });
  // Remembers the button made last, for configureButton(); each call of this function makes a new
  // one.
  configure_ = configure;
  return {configure};
}

// The address and the texts for the help dialog are read from deps_ on each click, not stored in
// the button.
QList<QWidget*> HardwareEditSub::buildCodePayWlanActions() {
  auto* help = new QToolButton;
  help->setObjectName(QStringLiteral("codePayWlanHelp"));
  help->setText(QStringLiteral("?"));
  help->setToolTip(deps_.printers.texts.text(QStringLiteral("hw_codepay_help")));
  help->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
  help->setAutoRaise(true);
  connect(help, &QToolButton::clicked, this,
          [this] { _showHelpDialog(this, deps_.codePayDocsUrl, deps_.printers.texts); });
  return {help};
}

// The button comes into being through the Pax entry's actions, so that entry is selected first;
// before that, configure_ may not point at a button.
QToolButton* HardwareEditSub::configureButton() {
  shell_->select(paxIndex);
  return configure_;
}

void HardwareEditSub::keptSnack(const QString& message) {
  // The text is recorded before the check, so it is known even when there is no bar to show it on.
  lastSnack_ = message;
  if (!snacks_) return;
  // Read at leisure and closed by hand: a failed test print's reason.
  SnackBar bar;
  bar.message = message;
  bar.background = QColor(0xF4, 0x43, 0x36);
  // Keeps the bar up until it is dismissed, unlike the messages of snack(), which follow the
  // store's settings and the default options.
  bar.persistent = true;
  snacks_->showSnackBar(std::move(bar));
}

// Maps the kind to a background and shows the text on the page's bar. A plain message leaves the
// option unset, so the bar's usual ground applies.
void HardwareEditSub::snack(const QString& message, DeviceMessageKind kind) {
  lastSnack_ = message;
  SnackOptions options;
  // Material's green, red and orange, as the device panels' messages have them.
  switch (kind) {
    case DeviceMessageKind::plain:
      break;
    case DeviceMessageKind::success:
      options.background = QColor(0x4C, 0xAF, 0x50);
      break;
    case DeviceMessageKind::failure:
      options.background = QColor(0xF4, 0x43, 0x36);
      break;
    case DeviceMessageKind::warning:
      options.background = QColor(0xFF, 0x98, 0x00);
      break;
  }
  showSnack(*snacks_, deps_.storeSettings, message, options);
}

_CommSettingsDialog* HardwareEditSub::dialog() const { return dialog_; }

// Returns null when the link or the preferences are missing. The disabled button already prevents
// this for clicks; the check covers direct calls. Without a station callback the dialog gets an
// empty name.
_CommSettingsDialog* HardwareEditSub::_showCommSettingsDialog() {
  if (deps_.commSettings == nullptr || deps_.preferences == nullptr) return nullptr;
  const QString station = deps_.station ? deps_.station() : QString();
  // The kestrio:: prefix is required: inside the class, the member of the same name hides the free
  // function, and the unqualified call would not compile with these arguments.
  dialog_ = kestrio::_showCommSettingsDialog(station, *deps_.commSettings, *deps_.preferences, this);
  return dialog_;
}

}  // namespace kestrio
