// The TIP, VOID and REFUND modes of the keypad: their headers in the amount box, their
// lists of the day's register payments and the tip entry.
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/ecr/ecr_keypad.h"
#include "app/apps/ecr/ecr_keypad_parts.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace ecr_parts {

// QPushButton takes its size hint from its own text and icon, not from a layout placed inside it,
// so the minimum height is what gives the labels room. Plain labels ignore mouse presses, which
// lets a click on them reach the button.
QPushButton* rowTile(QWidget* parent, const char* objectName) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(objectName));
  b->setFlat(true);
  b->setMinimumHeight(60);
  b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:none;border-radius:0;}"));
  return b;
}

// The radius is half the fixed side, 22 of 44, which turns the square into a circle; change both
// together.
QLabel* seqBadge(int dailySeq, const QColor& fill, const QColor& text, QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("#%1").arg(dailySeq), parent);
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(44, 44);
  l->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:22px;font-weight:700;}")
                       .arg(ui::css(fill), ui::css(text)));
  return l;
}

QLabel* chip(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  ui::setRole(l, "chip");
  return l;
}

QLabel* colorChip(const QString& text, const QColor& fg, const QColor& bg, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:8px;padding:1px 6px;font-size:11px;}")
                       .arg(ui::css(fg), ui::css(bg)));
  return l;
}

QLabel* caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  ui::setRole(l, "caption");
  return l;
}

// Calls row once per index, in order and before returning, so a callback may capture its caller's
// locals by reference. Dividers go in front of each row but the first: three rows get two
// dividers, and a count of zero leaves an empty scroll area.
QWidget* dividedList(QWidget* parent, const char* objectName, std::size_t count,
                     const std::function<QWidget*(std::size_t index, QWidget* inner)>& row) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QString::fromLatin1(objectName));
  // Makes inner follow the viewport's width, so rows span the list instead of shrinking to their
  // own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      auto* divider = new QFrame(inner);
      ui::setRole(divider, "divider");
      divider->setFixedHeight(1);
      col->addWidget(divider);
    }
    col->addWidget(row(i, inner));
  }
  // Takes up the spare height, so a short list stays at the top with its rows unstretched.
  col->addStretch(1);
  scroll->setWidget(inner);
  return scroll;
}

// parent must not be null: its device pixel ratio is read so that the glyph is drawn for the
// screen's real resolution.
QLabel* glyphLabel(const QString& glyph, int size, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(tintedGlyph(glyph, size, color, parent->devicePixelRatioF()));
  return l;
}

}  // namespace ecr_parts

using namespace ecr_parts;

namespace {

// Narrows EcrMode to the three modes that have a picker list; modeOf maps back where the mode's
// colour is needed.
enum class Kind { adjust, void_, refund };

EcrMode modeOf(Kind k) {
  return k == Kind::adjust ? EcrMode::adjust : k == Kind::void_ ? EcrMode::void_ : EcrMode::refund;
}

// One row of the three lists.
QPushButton* transactionRow(const EcrPickedTransaction& t, Kind kind, bool selected, bool orderVoided,
                            QWidget* parent) {
  const QColor mode = QColor::fromRgba(ecrModeColor(modeOf(kind)));
  const ui::Palette& pal = ui::paletteOf(parent);
  auto* row = rowTile(parent, "ecrTransactionRow");
  row->setProperty("transId", QString::fromStdString(t.transId));
  row->setProperty("orderId", QString::fromStdString(t.orderId));
  // Appended to the sheet from rowTile, because setStyleSheet replaces the old text and the flat,
  // left-aligned look would be lost. The tint is the mode's colour at 10% opacity.
  if (selected) row->setStyleSheet(row->styleSheet() + QStringLiteral("QPushButton{background:%1;}")
                                                            .arg(ui::css(ui::withAlpha(mode, 0.10))));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 6, 12, 6);
  const QColor grey(0x9E, 0x9E, 0x9E);
  // Voided outranks selected here and in the amount's style. The two do not meet in the void list,
  // since isVoidRowSelected() answers false for a voided order.
  QLabel* badge = orderVoided ? seqBadge(t.dailySeq, QColor(0xE0, 0xE0, 0xE0), QColor(0x61, 0x61, 0x61), row)
                  : selected  ? seqBadge(t.dailySeq, mode, Qt::white, row)
                              : seqBadge(t.dailySeq, pal.secondaryContainer, pal.onSecondaryContainer, row);
  line->addWidget(badge);
  auto* texts = new QVBoxLayout;
  auto* first = new QHBoxLayout;
  auto* amount = new QLabel(QStringLiteral("$") + QString::fromStdString(t.amount), row);
  amount->setObjectName(QStringLiteral("ecrRowAmount"));
  QString amountCss = QStringLiteral("font-weight:700;font-size:16px;");
  if (orderVoided) amountCss += QStringLiteral("color:#9e9e9e;text-decoration:line-through;");
  else if (selected) amountCss += QStringLiteral("color:%1;").arg(ui::css(mode));
  amount->setStyleSheet(amountCss);
  first->addWidget(amount);
  // The VOID chip takes the place of the card type, so a voided row does not show its card brand.
  if (orderVoided)
    first->addWidget(colorChip(QStringLiteral("VOID"), QColor(0xB7, 0x1C, 0x1C), QColor(0xFF, 0xCD, 0xD2), row));
  else if (!t.cardType.empty())
    first->addWidget(chip(QString::fromStdString(t.cardType), row));
  if (!t.last4.empty()) {
    auto* last4 = new QLabel(QStringLiteral("••") + QString::fromStdString(t.last4), row);
    if (orderVoided) last4->setStyleSheet(QStringLiteral("color:#9e9e9e;"));
    first->addWidget(last4);
  }
  if (t.tipCents > 0) {
    // Where the tip is the thing being changed the chip names it; in the void and refund lists it
    // reads as an addition to the amount.
    const QString text = (kind == Kind::adjust ? QStringLiteral("Tip: $") : QStringLiteral("+$")) +
                         QString::fromStdString(t.tipAmount());
    first->addWidget(colorChip(text, orderVoided ? grey : kTipPurple, QColor(0xF3, 0xE5, 0xF5), row));
  }
  first->addStretch(1);
  texts->addLayout(first);
  auto* second = caption(QStringLiteral("Ref: ") + QString::fromStdString(t.transId) + QStringLiteral("  •  ") +
                             QString::fromStdString(ecrTimeText(t.createdAt)),
                         row);
  if (orderVoided) second->setStyleSheet(QStringLiteral("color:#9e9e9e;"));
  texts->addWidget(second);
  line->addLayout(texts, 1);
  if (!orderVoided) {
    auto* mark = new QLabel(selected ? QStringLiteral("✓") : QStringLiteral("›"), row);
    mark->setStyleSheet(selected ? QStringLiteral("color:%1;font-size:20px;font-weight:700;").arg(ui::css(mode))
                                 : QStringLiteral("font-size:20px;"));
    line->addWidget(mark);
  }
  // A disabled button emits no clicked signal, so the row stays visible but cannot be picked.
  // listOf also leaves it unconnected and pickVoid() refuses it, which keeps the rule even if one
  // of the three changes.
  if (orderVoided) row->setEnabled(false);
  return row;
}

// Shared by the three pickers. selected is asked once per row while the list is built, whereas
// pick runs later, on a click; a new selection therefore shows only when the list is built again.
template <class T, class Pick, class Selected>
QWidget* listOf(const std::vector<T>& items, Kind kind, QWidget* parent, Pick pick, Selected selected) {
  return dividedList(parent, "ecrTransactionList", items.size(), [&](std::size_t i, QWidget* inner) -> QWidget* {
    const T& item = items[i];
    bool voided = false;
    // Reads isOrderVoided only when T is VoidableTransaction; for the other two types the line is
    // not compiled in and voided stays false.
    if constexpr (std::is_same_v<T, VoidableTransaction>) voided = item.isOrderVoided;
    QPushButton* row = transactionRow(item, kind, selected(item), voided, inner);
    // Copies pick and item, because the vector belongs to the caller and is gone by the time of a
    // click. With parent as the context object, the connection also ends when parent is destroyed.
    if (!voided) QObject::connect(row, &QPushButton::clicked, parent, [pick, item] { pick(item); });
    return row;
  });
}

// The header of a mode with its selection: ticket, amount, card and reference.
QWidget* selectionHeader(const EcrPickedTransaction& t, EcrMode mode, bool showTip, QWidget* parent) {
  const QColor color = QColor::fromRgba(ecrModeColor(mode));
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("ecrSelectionHeader"));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  auto* first = new QHBoxLayout;
  first->addWidget(glyphLabel(ecrModeGlyph(mode), 20, color, w));
  auto* ticket = new QLabel(QStringLiteral("Ticket #%1").arg(t.dailySeq), w);
  ticket->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
  first->addWidget(ticket);
  first->addStretch(1);
  auto* right = new QVBoxLayout;
  auto* amount = new QLabel(QStringLiteral("$") + QString::fromStdString(t.amount), w);
  amount->setObjectName(QStringLiteral("ecrHeaderAmount"));
  amount->setAlignment(Qt::AlignRight);
  amount->setStyleSheet(
      QStringLiteral("font-family:monospace;font-size:28px;font-weight:bold;color:%1;").arg(ui::css(color)));
  right->addWidget(amount);
  // Only the tip mode asks for this line, and a payment without a tip gets none, so the header
  // then shows the amount alone.
  if (showTip && t.tipCents > 0) {
    auto* tip = new QLabel(QStringLiteral("Current tip: $") + QString::fromStdString(t.tipAmount()), w);
    tip->setAlignment(Qt::AlignRight);
    tip->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(ui::css(kTipPurple)));
    right->addWidget(tip);
  }
  first->addLayout(right);
  col->addLayout(first);
  auto* second = new QHBoxLayout;
  if (!t.cardType.empty()) second->addWidget(chip(QString::fromStdString(t.cardType), w));
  if (!t.last4.empty()) second->addWidget(new QLabel(QStringLiteral("••••") + QString::fromStdString(t.last4), w));
  second->addStretch(1);
  second->addWidget(caption(QStringLiteral("Ref: ") + QString::fromStdString(t.transId), w));
  col->addLayout(second);
  return w;
}

// Stands in for selectionHeader while nothing is picked: the mode's glyph on the left, what to do
// and which payments qualify on the right.
QWidget* promptHeader(EcrMode mode, const QString& title, const QString& hint, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("ecrPromptHeader"));
  auto* line = new QHBoxLayout(w);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(glyphLabel(ecrModeGlyph(mode), 28, QColor::fromRgba(ecrModeColor(mode)), w));
  auto* texts = new QVBoxLayout;
  auto* t = new QLabel(title, w);
  t->setObjectName(QStringLiteral("ecrPromptTitle"));
  t->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
  texts->addWidget(t);
  texts->addWidget(caption(hint, w));
  line->addLayout(texts, 1);
  return w;
}

}  // namespace

// Chooses by the model's pick alone: a picked payment fills the header, none gives the prompt. The
// reference s points into the model and is used only within this call, while the labels are
// filled.
QWidget* EcrKeypad::_buildVoidHeader() {
  if (const auto& s = model_->selectedVoid()) return selectionHeader(*s, EcrMode::void_, false, body_);
  return promptHeader(EcrMode::void_, QStringLiteral("Select a transaction to void"),
                      QStringLiteral("Only unbatched transactions can be voided"), body_);
}

// Belongs to refunds by pick. With PAX as the provider, amountBox() answers amount for the refund
// mode instead of refundHeader.
QWidget* EcrKeypad::_buildRefundHeader() {
  if (const auto& s = model_->selectedRefund()) return selectionHeader(*s, EcrMode::refund, false, body_);
  return promptHeader(EcrMode::refund, QStringLiteral("Select a transaction to refund"),
                      QStringLiteral("Only SALE transactions can be refunded"), body_);
}

QWidget* EcrKeypad::_buildAdjustHeader() {
  if (const auto& s = model_->selectedAdjust()) return selectionHeader(*s, EcrMode::adjust, true, body_);
  return promptHeader(EcrMode::adjust, QStringLiteral("Select a transaction to adjust tip"),
                      QStringLiteral("Only unbatched SALE/AUTH can have tips adjusted"), body_);
}

QWidget* EcrKeypad::_buildVoidContent() {
  const auto items = _getVoidableTransactions(dayOrders());
  if (items.empty())
    return emptyState(ecrModeGlyph(EcrMode::void_), QStringLiteral("No voidable transactions"),
                      QStringLiteral("Only unbatched SALE/REFUND transactions can be voided"));
  // The raw pointer gives the lambdas access to the model without capturing this. A click stores
  // the payment through pickVoid(), whose changed signal announces the new selection; the row
  // itself is not touched here.
  EcrKeypadModel* m = model_.get();
  return listOf(
      items, Kind::void_, body_, [m](const VoidableTransaction& t) { m->pickVoid(t); },
      [m](const VoidableTransaction& t) { return m->isVoidRowSelected(t); });
}

QWidget* EcrKeypad::_buildRefundContent() {
  const auto items = _getRefundableTransactions(dayOrders());
  if (items.empty())
    return emptyState(ecrModeGlyph(EcrMode::refund), QStringLiteral("No refundable transactions"),
                      QStringLiteral("Only batched SALE transactions can be refunded"));
  // Works as in the void list, except that isRefundRowSelected() compares the transaction id
  // alone, not the order id too.
  EcrKeypadModel* m = model_.get();
  return listOf(
      items, Kind::refund, body_, [m](const RefundableTransaction& t) { m->pickRefund(t); },
      [m](const RefundableTransaction& t) { return m->isRefundRowSelected(t); });
}

// Serves two steps of one mode: the list while nothing is picked, then the tip entry for the
// picked payment. The check for an empty day comes first, so the entry is reached only while at
// least one adjustable payment exists.
QWidget* EcrKeypad::_buildAdjustContent(int height) {
  const auto items = _getAdjustableTransactions(dayOrders());
  if (items.empty())
    return emptyState(ecrModeGlyph(EcrMode::adjust), QStringLiteral("No adjustable transactions"),
                      QStringLiteral("Only unbatched SALE/AUTH transactions can have tips adjusted"));
  EcrKeypadModel* m = model_.get();
  // No row can be selected at this point, since a pick replaces the list with the tip entry; hence
  // the constant false.
  if (!model_->selectedAdjust())
    return listOf(
        items, Kind::adjust, body_, [m](const AdjustableTransaction& t) { m->pickAdjust(t); },
        [](const AdjustableTransaction&) { return false; });
  auto* entry = new QWidget(body_);
  entry->setObjectName(QStringLiteral("ecrTipEntry"));
  entry->setAttribute(Qt::WA_NoSystemBackground);
  auto* col = new QVBoxLayout(entry);
  col->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Enter New Tip Amount"), entry);
  title->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(ui::css(kTipPurple)));
  top->addWidget(title);
  top->addStretch(1);
  auto* change = new QPushButton(QStringLiteral("Change"), entry);
  ui::setRole(change, "text");
  // Drops the pick and the typed tip together, so digits meant for one payment do not carry over
  // to the next.
  connect(change, &QPushButton::clicked, this, [m] { m->changeAdjust(); });
  top->addWidget(change);
  col->addLayout(top);
  // Shows the digits the model holds at build time: those of the current tip after a hand-over
  // from the history, "0" after a pick from this list.
  auto* tip = new QLabel(QString::fromStdString(EcrKeypadModel::_formatAmount(model_->amount())), entry);
  tip->setObjectName(QStringLiteral("ecrTipAmount"));
  tip->setAlignment(Qt::AlignCenter);
  tip->setStyleSheet(QStringLiteral("font-family:monospace;font-size:32px;font-weight:bold;"));
  col->addWidget(tip);
  NumberPadOptions o;
  o.showDoubleZero = true;
  o.keyRadius = 12;
  o.keySpacing = 2;
  // Sets 80 and 32 aside and splits the rest by four, with a floor of 24. A height of 400 gives
  // 288 / 4 = 72; a height of 150 would give 9 and is raised to 24, as is a negative result from a
  // very small height.
  o.keyHeight = std::max(24, (height - 80 - 32) / 4);
  auto* pad = new SimpleNumberPad(o, entry);
  pad->setObjectName(QStringLiteral("ecrTipPad"));
  // Keys go through the same entry rules as a sale, so the ten-digit limit and the replaced
  // leading zero hold for tips too. The pad keeps no amount of its own here; the model is the one
  // place where the digits live.
  connect(pad, &SimpleNumberPad::keyPressed, this, [m](const QString& k) { m->_onDigit(k.toStdString()); });
  connect(pad, &SimpleNumberPad::backspacePressed, this, [m] { m->_onBackspace(); });
  connect(pad, &SimpleNumberPad::clearPressed, this, [m] { m->_onClear(); });
  col->addWidget(pad);
  col->addStretch(1);
  return entry;
}

}  // namespace kestrio
