/*
 * Shows which station this is and which receipt printer it uses, and fires one drawer pulse on
 * request. The constructor builds the widgets once; afterwards rebuild() alone turns the station,
 * the printers document and the testing_ flag into what is visible, both when that document
 * changes and around a test. _testDrawer() raises the flag, sends the pulse through the receipt
 * print service, reports the outcome and lowers the flag again. It is a coroutine the panel may
 * not outlive, so it checks a guarded pointer after its wait before touching any member.
 */
#include "app/apps/admin/hardware_edit/cash_drawer_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/services/receipts/receipt_print_service.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/json_text.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// Returns just the value label, so the caller can change its text later; the caption keeps its
// text and belongs to the parent widget.
QLabel* cashDrawerLine(const QString& caption, QWidget* parent, QVBoxLayout* col, const char* name) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(caption, parent));
  auto* value = new QLabel(parent);
  value->setObjectName(QString::fromLatin1(name));
  ui::setRole(value, "strong");
  row->addWidget(value, 1);
  col->addLayout(row);
  return value;
}

QFrame* cashDrawerCard(QWidget* parent) {
  auto* card = new QFrame(parent);
  ui::setRole(card, "card");
  return card;
}

}  // namespace

std::optional<QString> cashDrawerPrinterText(const Json& printer) {
  if (!printer.is_object()) return std::nullopt;
  const Json& ip = jsonField(printer, "ip");
  if (ip.is_string() && !ip.get<std::string>().empty())
    return QStringLiteral("%1:%2").arg(jsonText(ip), jsonText(jsonField(printer, "port")));
  const Json& name = jsonField(printer, "printerName");
  if (name.is_string() && !name.get<std::string>().empty()) return jsonText(name);
  return std::nullopt;
}

CashDrawerPanel::CashDrawerPanel(DevicePanelDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("cashDrawerPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(16);

  QFrame* card = cashDrawerCard(this);
  auto* col = new QVBoxLayout(card);
  col->setSpacing(10);
  auto* title = new QLabel(deps_.texts.text(QStringLiteral("hw_drawer_title")), card);
  ui::setRole(title, "title");
  col->addWidget(title);
  auto* about = new QLabel(deps_.texts.text(QStringLiteral("hw_drawer_about")), card);
  about->setWordWrap(true);
  col->addWidget(about);
  station_ =
      cashDrawerLine(deps_.texts.text(QStringLiteral("hw_drawer_station")) + u' ', card, col, "cashDrawerStation");
  printer_ =
      cashDrawerLine(deps_.texts.text(QStringLiteral("hw_drawer_printer")) + u' ', card, col, "cashDrawerPrinter");
  auto* buttons = new QHBoxLayout;
  test_ = new QPushButton(card);
  test_->setObjectName(QStringLiteral("testCashDrawer"));
  ui::setRole(test_, "filled");
  connect(test_, &QPushButton::clicked, this, [this] { _testDrawer(); });
  auto* bar = new QProgressBar(card);
  // A range from 0 to 0 turns the bar into a busy indicator, as the length of a test isn't known.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(24, 8);
  progress_ = bar;
  buttons->addWidget(progress_);
  buttons->addWidget(test_);
  buttons->addStretch(1);
  col->addLayout(buttons);
  outer->addWidget(card);

  QFrame* help = cashDrawerCard(this);
  auto* helpCol = new QVBoxLayout(help);
  auto* helpTitle = new QLabel(deps_.texts.text(QStringLiteral("hw_drawer_troubleshooting")), help);
  ui::setRole(helpTitle, "heading");
  helpCol->addWidget(helpTitle);
  for (const char* line : {"hw_drawer_tip_port", "hw_drawer_tip_rj", "hw_drawer_tip_cable", "hw_drawer_tip_key"}) {
    auto* text = new QLabel(deps_.texts.text(QString::fromLatin1(line)), help);
    text->setWordWrap(true);
    helpCol->addWidget(text);
  }
  outer->addWidget(help);
  outer->addStretch(1);

  // Without a store there is no document to follow. Naming the panel as the receiver makes Qt drop
  // the connection when the panel is destroyed.
  if (deps_.context)
    connect(&deps_.context->documents().printers(), &SettingSession::changed, this, [this] { rebuild(); });
  rebuild();
}

void CashDrawerPanel::rebuild() {
  const std::optional<QString> station = deps_.station();
  station_->setText(station ? *station : deps_.texts.text(QStringLiteral("hw_drawer_not_selected")));
  std::optional<QString> printer;
  // Both a station and a store are needed to look up a row; otherwise the text stays unset and the
  // "not configured" wording is used.
  if (station && deps_.context)
    printer =
        cashDrawerPrinterText(deps_.context->documents().printers().receiptPrinterForStation(station->toStdString()));
  printer_->setText(printer.value_or(deps_.texts.text(QStringLiteral("hw_drawer_not_configured"))));
  ui::setRole(printer_, printer ? "strong" : "error");
  // Polishing again makes the style look at the label anew after its role changed; otherwise it
  // could keep the look of the previous role.
  printer_->style()->unpolish(printer_);
  printer_->style()->polish(printer_);
  test_->setText(testing_ ? deps_.texts.text(QStringLiteral("hw_drawer_opening"))
                          : deps_.texts.text(QStringLiteral("hw_drawer_test")));
  test_->setEnabled(!testing_);
  progress_->setVisible(testing_);
}

QCoro::Task<> CashDrawerPanel::_testDrawer() {
  // A press during a running test, or without a store, ends here with no message and no change of
  // state.
  if (testing_ || !deps_.context) co_return;
  QPointer<CashDrawerPanel> self(this);
  testing_ = true;
  rebuild();
  // Always this station's printer: a drawer kick never goes through the remote queue.
  ReceiptPrintContext context = ReceiptPrintContext::fromStore(*deps_.context);
  // The pulse travels over the transport the panel was given, which is how the tests point it at
  // their own.
  context.transport = deps_.transport;
  QString message;
  // Stays a warning when no printer can be resolved, as nothing was tried; a sent pulse replaces
  // it with success or failure.
  DeviceMessageKind kind = DeviceMessageKind::warning;
  if (!ReceiptPrintService::resolve(context)) {
    message = deps_.texts.text(QStringLiteral("hw_drawer_no_printer"));
  } else {
    const PrintResult kicked = co_await ReceiptPrintService::openDrawer(std::move(context));
    // The panel may have been closed during the wait, and everything below uses its members.
    if (!self) co_return;
    // Only a pulse the printer took counts as opened.
    message = kicked.ok() ? deps_.texts.text(QStringLiteral("hw_drawer_opened"))
                          : deps_.texts.text(QStringLiteral("hw_drawer_open_failed"))
                                .replace(QStringLiteral("{}"), QString::fromStdString(kicked.message()));
    kind = kicked.ok() ? DeviceMessageKind::success : DeviceMessageKind::failure;
  }
  // Must be cleared before the rebuild() below, which would otherwise leave the button disabled
  // and the bar showing.
  testing_ = false;
  deps_.show(message, kind);
  rebuild();
}

}  // namespace kestrio
