/*
 * Builds a sample order from the store's settings, then shows it as a rendered PDF receipt or
 * sends it as a test by e-mail or text message. Each action is a coroutine that sets its own busy
 * flag, redraws the buttons, does its work, reports through the snack callback and clears the
 * flag. The panel can be destroyed while one of them is suspended, so each holds a QPointer to it
 * and checks that before touching a member again. The preview dialog keeps the PDF bytes as a
 * member, because printing loads the document a second time from them.
 */
#include "app/apps/admin/printers/printer_pdf_receipt.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include "app/domain/orders/menu_insert.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_temp.h"
#include "app/services/receipts/pdf_receipt_service.h"
#include "app/services/receipts/receipt_delivery_service.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// A range of 0 to 0 makes Qt draw a busy bar with no percentage. It starts hidden, and
// refreshBusy() shows it while its action runs.
QProgressBar* printerPdfProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(48, 8);
  bar->hide();
  return bar;
}

// The card's layout goes back through col, so the caller can append its own rows below the heading
// and caption after this returns.
QFrame* printerPdfCard(const QString& title, const QString& text, QVBoxLayout*& col, QWidget* parent) {
  auto* card = new QFrame(parent);
  ui::setRole(card, "card");
  col = new QVBoxLayout(card);
  col->setContentsMargins(16, 16, 16, 16);
  auto* heading = new QLabel(title, card);
  heading->setStyleSheet(QStringLiteral("font-weight:600;font-size:16px;"));
  col->addWidget(heading);
  auto* body = new QLabel(text, card);
  body->setWordWrap(true);
  ui::setRole(body, "caption");
  col->addWidget(body);
  return card;
}

}  // namespace

// ---- the preview ----

PdfPreviewDialog::PdfPreviewDialog(const QByteArray& pdf, QWidget* parent, const l10n::AppLocalizations& texts)
    : QDialog(parent), pdf_(pdf) {
  setObjectName(QStringLiteral("pdfPreviewDialog"));
  setWindowTitle(texts.text(QStringLiteral("pdf_preview_title")));
  auto* col = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setObjectName(QStringLiteral("pdfPages"));
  auto* pages = new QWidget;
  pages->setObjectName(QStringLiteral("pdfPagesHost"));
  pages->setStyleSheet(QStringLiteral("#pdfPagesHost{background:#757575;}"));
  auto* pageCol = new QVBoxLayout(pages);
  pageCol->setSpacing(12);
  pageCol->setAlignment(Qt::AlignHCenter);

  // The buffer reads pdf_ in place. It is declared before the document and is therefore destroyed
  // after it, so the document never outlives the device it reads from.
  QBuffer buffer(&pdf_);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&buffer);
  if (document.status() != QPdfDocument::Status::Ready) {
    // pages_ stays 0 on this path, which leaves Print disabled. The panel reads the text through
    // problem() and discards the dialog without opening it.
    problem_ = texts.text(QStringLiteral("pdf_unreadable"));
  } else {
    pages_ = document.pageCount();
    for (int i = 0; i < pages_; ++i) {
      // Twice the page's point size: sharp enough to read the receipt's small type.
      const QSize size = (document.pagePointSize(i) * 2).toSize();
      const QImage image = document.render(i, size);
      auto* page = new QLabel(pages);
      page->setObjectName(QStringLiteral("pdfPage"));
      page->setPixmap(QPixmap::fromImage(image));
      page->setStyleSheet(QStringLiteral("background:white;"));
      pageCol->addWidget(page, 0, Qt::AlignHCenter);
    }
  }
  // The host widget was built without a parent; the scroll area takes ownership of it here, after
  // its pages are in place.
  scroll->setWidget(pages);
  col->addWidget(scroll, 1);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* close = new QPushButton(texts.text(QStringLiteral("close")), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(close);
  print_ = new QPushButton(texts.text(QStringLiteral("pdf_print")), this);
  ui::setRole(print_, "filled");
  print_->setEnabled(pages_ > 0);
  connect(print_, &QPushButton::clicked, this, &PdfPreviewDialog::printPages);
  actions->addWidget(print_);
  col->addLayout(actions);
  resize(560, 760);
}

// Loads the PDF again, because the constructor's document was local to it, and draws each page as
// an image sized for the chosen printer instead of reusing the screen pixmaps. Cancelling the
// print dialog ends it before anything is drawn.
void PdfPreviewDialog::printPages() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QBuffer buffer(&pdf_);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&buffer);
  QPainter painter(&printer);
  for (int i = 0; i < document.pageCount(); ++i) {
    // Starting the painter already provides the first sheet, so a break goes only between pages:
    // three pages need two calls. A break before the first would put out a blank sheet.
    if (i > 0) printer.newPage();
    const QRect area = painter.viewport();
    QSizeF points = document.pagePointSize(i);
    // The page grows or shrinks to fit the printable area without distortion. A 200 x 400 point
    // page in a 4000 x 6000 area can scale by 20 or 15; the smaller wins, giving 3000 x 6000,
    // drawn from the top left corner.
    const QSize size = points.scaled(area.size(), Qt::KeepAspectRatio).toSize();
    painter.drawImage(QRect(QPoint(0, 0), size), document.render(i, size));
  }
}

// ---- the panel ----

PdfReceiptPanel::PdfReceiptPanel(PrinterPanelDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("pdfReceiptPanel"));
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(12);

  // printerPdfCard() fills this in; the button row is added to it further down.
  QVBoxLayout* previewCol = nullptr;
  col->addWidget(printerPdfCard(deps_.texts.text(QStringLiteral("pdf_preview_title")),
                                deps_.texts.text(QStringLiteral("pdf_preview_about")), previewCol, body));
  auto* previewRow = new QHBoxLayout;
  preview_ = new QPushButton(deps_.texts.text(QStringLiteral("pdf_preview_button")), body);
  preview_->setObjectName(QStringLiteral("pdfPreview"));
  ui::setRole(preview_, "filled");
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle. The same holds for the two send buttons.
  connect(preview_, &QPushButton::clicked, this, [this] { _previewPdf(); });
  previewRow->addWidget(preview_);
  previewProgress_ = printerPdfProgress(body);
  previewRow->addWidget(previewProgress_);
  generatingText_ = new QLabel(deps_.texts.text(QStringLiteral("pdf_generating")), body);
  generatingText_->hide();
  previewRow->addWidget(generatingText_);
  previewRow->addStretch(1);
  previewCol->addLayout(previewRow);

  QVBoxLayout* deliveryCol = nullptr;
  col->addWidget(printerPdfCard(deps_.texts.text(QStringLiteral("pdf_delivery_title")),
                                deps_.texts.text(QStringLiteral("pdf_delivery_about")), deliveryCol, body));
  // Builds one delivery row and hands its field, button and progress bar back through the
  // references, so e-mail and phone share a layout while each keeps its own members. Object names
  // and connections can only follow the call, since the widgets do not exist before it.
  auto row = [&](const QString& label, const QString& hint, const QString& glyph, QLineEdit*& field,
                 QPushButton*& button, QWidget*& progress) {
    auto* line = new QHBoxLayout;
    auto* caption = new QLabel(label, body);
    caption->setFixedWidth(110);
    line->addWidget(caption);
    field = new QLineEdit(body);
    field->setPlaceholderText(hint);
    line->addWidget(field, 1);
    button = new QPushButton(glyph + QStringLiteral("  ") + deps_.texts.text(QStringLiteral("pdf_send")), body);
    line->addWidget(button);
    progress = printerPdfProgress(body);
    line->addWidget(progress);
    deliveryCol->addLayout(line);
  };
  row(deps_.texts.text(QStringLiteral("pdf_email")), QStringLiteral("name@example.com"), QStringLiteral("✉"), email_,
      sendEmail_, emailProgress_);
  row(deps_.texts.text(QStringLiteral("pdf_phone")), QStringLiteral("+15551234567"), QStringLiteral("💬"), phone_,
      sendText_, textProgress_);
  email_->setObjectName(QStringLiteral("pdfEmail"));
  phone_->setObjectName(QStringLiteral("pdfPhone"));
  connect(sendEmail_, &QPushButton::clicked, this, [this] { _sendTestEmail(); });
  connect(sendText_, &QPushButton::clicked, this, [this] { _sendTestText(); });
  col->addStretch(1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The body had no parent until now; it reaches the screen through the frame, which also gets the
  // panel's dependencies.
  frame_ = new PrinterPanelFrame(deps_, {.body = body, .layeredTop = 12, .layeredBottom = 96}, this);
  outer->addWidget(frame_);
}

// The snack callback is optional; without one the text is dropped.
void PdfReceiptPanel::message(const QString& text) {
  if (deps_.snack) deps_.snack(text);
}

// Turns the three busy flags into what is visible: a button and its progress bar swap places. It
// must follow each change of a flag. The flags are independent, so a preview can be generated
// while an e-mail is being sent.
void PdfReceiptPanel::refreshBusy() {
  preview_->setVisible(!generating_);
  previewProgress_->setVisible(generating_);
  generatingText_->setVisible(generating_);
  sendEmail_->setVisible(!sendingEmail_);
  emailProgress_->setVisible(sendingEmail_);
  sendText_->setVisible(!sendingText_);
  textProgress_->setVisible(sendingText_);
}

// Fills the order template from the store's documents, adds the sample lines and prices the
// result. Without a store context the template gets only the time, so the panel can still build an
// order.
Json PdfReceiptPanel::_buildTestOrder(bool forDelivery) const {
  OrderTemplateInput in;
  if (deps_.context) {
    SettingsDocuments& docs = deps_.context->documents();
    in.storeId = deps_.context->storeId().toStdString();
    in.station = deps_.station().value_or(QString()).toStdString();
    in.fees = docs.fees().curr({"data"});
    in.workflow = docs.workflow().curr({"data"});
    in.users = docs.users().curr({});
  }
  in.now = deps_.now();
  Json order = orderTemplate(in);
  // A plausible ticket: the first of the day, not the unnumbered draft's -1.
  order["daily_seq"] = 1;
  const std::string uuid = order.value("uuid", std::string());
  // Each line carries the store's tax as a line rung up from the menu does, so the
  // preview's tax and total are the ones a real order of these lines prints.
  const std::string lineTax =
      _extractTax(false, Json::object(), forDelivery ? "delivery" : "dinein", order.value("tax_info", Json::object()));
  // Price and count are decimal strings, as the template's order data carries them. All lines
  // reuse in.now, so they bear the same time as the order itself.
  auto line = [&](const char* name, const char* price, const char* count) {
    Json l = detailTemplate(uuid, in.now);
    l["name"] = name;
    l["unit_price"] = price;
    l["count"] = count;
    l["tax"] = lineTax;
    return l;
  };
  Json details = Json::array();
  if (forDelivery) {
    details.push_back(line("Test Item A", "12.50", "2"));
    details.push_back(line("Test Item B", "8.00", "1"));
  } else {
    Json chicken = line("General Tso Chicken", "14.95", "1");
    Json spicy = line("Extra Spicy", "0.00", "1");
    // The modifier is finished before it is copied into the dish's subs, and the dish before it is
    // copied into details; later changes to these locals would not reach the order. Being nested,
    // it does not count as a fourth line, and its price of 0.00 adds nothing.
    spicy["kind"] = "MOD";
    chicken["subs"] = Json::array({spicy});
    details.push_back(chicken);
    details.push_back(line("Pork Fried Rice", "10.50", "2"));
    details.push_back(line("Spring Roll (4)", "6.50", "1"));
  }
  order["data"]["details"] = details;
  // Pricing reads the lines, so it has to come after they are stored. The preview lines give a
  // subtotal of 14.95 + 2 x 10.50 + 6.50 = 42.45.
  calcPrices(order);
  return order;
}

// Prefers the context of the receipts service, then one made from the store, then an empty one.
// The printers document is replaced in all three cases, even by null, so the preview follows the
// document this panel was given.
ReceiptPrintContext PdfReceiptPanel::receiptContext() const {
  ReceiptPrintContext context;
  if (deps_.receipts)
    context = deps_.receipts->context();
  else if (deps_.context)
    context = ReceiptPrintContext::fromStore(*deps_.context);
  // Without a printers document the layout's defaults apply.
  context.printers = deps_.printers;
  return context;
}

// Renders the sample receipt and opens it in a dialog. What goes wrong in building or reading it
// is gathered in failure and shown once at the end, after which the busy flag is cleared on the
// same path as for success.
QCoro::Task<> PdfReceiptPanel::_previewPdf() {
  // A second click during a run does nothing.
  if (generating_) co_return;
  QPointer<PdfReceiptPanel> self(this);
  generating_ = true;
  refreshBusy();
  // Let the progress show before the work; the panel may be gone afterwards.
  QTimer tick;
  tick.setSingleShot(true);
  tick.start(0);
  // Suspending on a zero timer returns control to the event loop, which can then paint the busy
  // state. The panel may also be deleted in that time, hence the check that follows.
  co_await tick;
  if (!self) co_return;
  QString failure;
  try {
    const Json order = _buildTestOrder(false);
    const ReceiptPrintContext context = receiptContext();
    const QByteArray pdf = PdfReceiptService::generateReceipt(PdfReceiptService::buildConfig(context), order,
                                                              deps_.now(), context.publicWebBase);
    if (pdf.isEmpty()) throw std::runtime_error("the receipt rendered empty");
    // An earlier preview deletes itself on closing, so at most one stays open.
    if (dialog_) dialog_->close();
    dialog_ = new PdfPreviewDialog(pdf, this, deps_.texts);
    if (!dialog_->problem().isEmpty()) {
      failure = dialog_->problem();
      // This dialog was never shown, so closing cannot delete it; it has to be removed by hand.
      dialog_->deleteLater();
    } else {
      dialog_->setAttribute(Qt::WA_DeleteOnClose);
      // open() returns at once, so the panel leaves its busy state while the preview is still on
      // screen.
      dialog_->open();
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty())
    message(deps_.texts.text(QStringLiteral("pdf_failed")).replace(QStringLiteral("{}"), failure));
  generating_ = false;
  refreshBusy();
}

// Checks for a blank address first, then for a send already running, and only then turns busy. A
// missing client is reported without suspending; otherwise the two-line delivery order goes to the
// delivery service and its result picks the message.
QCoro::Task<> PdfReceiptPanel::_sendTestEmail() {
  const QString address = email_->text().trimmed();
  if (address.isEmpty()) {
    message(deps_.texts.text(QStringLiteral("pdf_enter_email")));
    co_return;
  }
  if (sendingEmail_) co_return;
  QPointer<PdfReceiptPanel> self(this);
  sendingEmail_ = true;
  refreshBusy();
  QString text;
  if (!deps_.client) {
    text = deps_.texts.text(QStringLiteral("pdf_email_no_backend"));
  } else {
    QCoro::Task<DeliveryResult> sending =
        ReceiptDeliveryService::sendEmailReceipt(*deps_.client, receiptContext(), address, _buildTestOrder(true));
    DeliveryResult result = co_await std::move(sending);
    // With the panel gone there is neither a flag to clear nor anywhere to report, so the result
    // is dropped.
    if (!self) co_return;
    text = result.ok() ? deps_.texts.text(QStringLiteral("pdf_emailed")).replace(QStringLiteral("{}"), address)
                       : deps_.texts.text(QStringLiteral("pdf_email_failed"))
                             .replace(QStringLiteral("{}"), ReceiptDeliveryService::failureText(result, deps_.texts));
  }
  message(text);
  sendingEmail_ = false;
  refreshBusy();
}

// Follows the same steps as the e-mail test, but with its own flag, so one of each can be under
// way together. The number is only trimmed here; its format is not checked.
QCoro::Task<> PdfReceiptPanel::_sendTestText() {
  const QString phone = phone_->text().trimmed();
  if (phone.isEmpty()) {
    message(deps_.texts.text(QStringLiteral("pdf_enter_phone")));
    co_return;
  }
  if (sendingText_) co_return;
  QPointer<PdfReceiptPanel> self(this);
  sendingText_ = true;
  refreshBusy();
  QString text;
  if (!deps_.client) {
    text = deps_.texts.text(QStringLiteral("pdf_sms_no_backend"));
  } else {
    QCoro::Task<DeliveryResult> sending =
        ReceiptDeliveryService::sendTextReceipt(*deps_.client, receiptContext(), _buildTestOrder(true), phone);
    DeliveryResult result = co_await std::move(sending);
    if (!self) co_return;
    text = result.ok() ? deps_.texts.text(QStringLiteral("pdf_texted")).replace(QStringLiteral("{}"), phone)
                       : deps_.texts.text(QStringLiteral("pdf_sms_failed"))
                             .replace(QStringLiteral("{}"), ReceiptDeliveryService::failureText(result, deps_.texts));
  }
  message(text);
  sendingText_ = false;
  refreshBusy();
}

}  // namespace kestrio
