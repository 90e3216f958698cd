#include "app/poslink2/console/receipt_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/poslink2/console/console_log.h"
#include "app/poslink2/console/editors/console_widgets.h"
#include "app/poslink2/console/editors/swipe_card.h"
#include "app/poslink2/console/l10n.h"

namespace kestrio::poslink {
namespace {

constexpr int kTextSize = 16;

QLabel* sheetText(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setStyleSheet(QStringLiteral("color:black;font-size:%1px;").arg(kTextSize));
  return label;
}

// A caption at the left and its value at the right end of one line.
QWidget* line(const QString& caption, const QString& value, QWidget* parent, const char* name) {
  auto* row = new QWidget(parent);
  row->setObjectName(QString::fromLatin1(name));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(sheetText(caption, row, "caption"));
  h->addStretch(1);
  h->addWidget(sheetText(value, row, "value"));
  return row;
}

QWidget* backButton(QDialog* page) {
  return new StackButton(QStringLiteral("back"), [page] { page->close(); }, QStringLiteral("←"), Qt::white);
}

void fillWindow(QDialog* page, QWidget* parent) {
  page->setAttribute(Qt::WA_DeleteOnClose);
  if (parent) page->resize(parent->window()->size());
}

}  // namespace

ReceiptView::ReceiptView(const Receipt& receipt, QWidget* parent) : QDialog(parent), items_(receiptItems(receipt)) {
  setObjectName(QStringLiteral("receiptView"));
  fillWindow(this, parent);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(listPageBar(S::of(parent).receipt(), this, backButton(this), {}));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(0, 0, 0, 0);
  sheet_ = new QWidget(body);
  sheet_->setObjectName(QStringLiteral("receiptSheet"));
  sheet_->setAutoFillBackground(true);
  sheet_->setStyleSheet(QStringLiteral("#receiptSheet{background:white;}"));
  centre->addStretch(1);
  centre->addWidget(sheet_, 0, Qt::AlignTop);
  centre->addStretch(1);
  scroll->setWidget(body);
  col->addWidget(scroll, 1);

  auto* s = new QVBoxLayout(sheet_);
  s->setContentsMargins(15, 15, 15, 0);
  s->setSpacing(0);
  // Cut at the sheet's width, never wrapped.
  rule_ = sheetText(QString(140, QLatin1Char('-')), sheet_, "rule");
  rule_->setAlignment(Qt::AlignCenter);
  rule_->setWordWrap(false);
  rule_->setMinimumWidth(1);
  rule_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  s->addWidget(rule_);
  const auto gap = [s](int height) { s->addSpacing(height); };
  gap(10);
  s->addWidget(line(items_.dataItem, items_.timeItem, sheet_, "dateLine"));
  gap(10);
  s->addWidget(sheetText(items_.transactionTypeItem, sheet_, "typeLine"));
  gap(50);
  s->addWidget(line(QStringLiteral("Transaction #:"), items_.transNumberItem, sheet_, "transNumberLine"));
  gap(10);
  s->addWidget(line(items_.cardTypeItemPrefix, items_.cardTypeItem, sheet_, "cardTypeLine"));
  gap(10);
  s->addWidget(line(items_.accountItemPrefix, items_.accountItem, sheet_, "accountLine"));
  gap(10);
  s->addWidget(line(items_.entryItemPrefix, items_.entryItem, sheet_, "entryLine"));
  gap(10);
  s->addWidget(line(QStringLiteral("Amount:"), items_.amountItem, sheet_, "amountLine"));
  gap(50);
  s->addWidget(line(QStringLiteral("Ref. Number:"), items_.hostCodeItem, sheet_, "hostCodeLine"));
  gap(10);
  s->addWidget(line(QStringLiteral("Auth Code:"), items_.authCodeItem, sheet_, "authCodeLine"));
  gap(10);
  s->addWidget(line(QStringLiteral("Response:"), items_.responseItem, sheet_, "responseLine"));
  gap(50);
  QLabel* comment = sheetText(QString::fromLatin1(kReceiptComment), sheet_, "commentLine");
  comment->setWordWrap(true);
  comment->setAlignment(Qt::AlignCenter);
  s->addWidget(comment);
  gap(50);
  s->addWidget(sheetText(receiptTail(), sheet_, "tailLine"));
  QLabel* signature = sheetText(receiptSignature(), sheet_, "signatureLine");
  signature->setTextFormat(Qt::PlainText);
  s->addWidget(signature);
}

void ReceiptView::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  sheet_->setFixedWidth(std::min(kMaxSheetWidth, event->size().width()));
}

SignaturePainter::SignaturePainter(std::vector<SignatureStroke> paths, QWidget* parent)
    : QWidget(parent), paths_(std::move(paths)) {
  setObjectName(QStringLiteral("signaturePainter"));
}

std::vector<SignatureStroke> SignaturePainter::drawnStrokes() const {
  std::vector<SignatureStroke> drawn;
  for (const SignatureStroke& stroke : paths_)
    if (stroke.size() > 1) drawn.push_back(stroke);
  return drawn;
}

void SignaturePainter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::black, 2);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (const SignatureStroke& stroke : drawnStrokes()) {
    QPainterPath path(stroke.front());
    for (std::size_t i = 1; i < stroke.size(); ++i) path.lineTo(stroke[i]);
    painter.drawPath(path);
  }
}

CommonViewPage::CommonViewPage(const QString& title, const QString& kind, const std::optional<QString>& value,
                               QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("signaturePage"));
  setProperty("openedAs", QStringList{title, kind});
  fillWindow(this, parent);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(listPageBar(QStringLiteral("Signature"), this, backButton(this), {}));
  painter_ = new SignaturePainter(parsePayload(value), this);
  painter_->setAutoFillBackground(true);
  QPalette palette = painter_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  painter_->setPalette(palette);
  col->addWidget(painter_, 1);
  Log::v(QStringLiteral("Get signature data successful ") + value.value_or(QString()));
}

}  // namespace kestrio::poslink
