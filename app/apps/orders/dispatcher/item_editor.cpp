#include "app/apps/orders/dispatcher/item_editor.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/apps/orders/dispatcher/item_keyboards.h"
#include "app/utils/money.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace item_editor {

QString _centsToDisplay(std::int64_t cents) { return QString::fromStdString(centsToMoneyText(cents)); }

std::int64_t _displayToCents(const QString& text) {
  bool ok = false;
  const qlonglong cents = QString(text).remove(QLatin1Char('.')).toLongLong(&ok);
  return ok ? cents : 0;
}

int _calcKeyHeight(int screenHeight, ItemEditorKeyboard keyboard) {
  const double rows = keyboard == ItemEditorKeyboard::text ? 5 : 4;
  const double height = (0.85 * screenHeight - 350) / rows - 6;
  return static_cast<int>(std::clamp(height, 36.0, 50.0));
}

QCoro::Task<std::optional<ItemEditorResult>> show_item_editor(QWidget* host, ItemEditorField field, QString name,
                                                              QString title, double price, double qty,
                                                              double defaultTax, double tax, QString item_label,
                                                              l10n::AppLocalizations texts) {
  ItemEditorInput in{field, std::move(name), std::move(title), price, qty, defaultTax, tax, std::move(item_label),
                     texts};
  const std::any answer = co_await OrderDialogFrame::run(new ItemEditorDialog(host, std::move(in)));
  if (!answer.has_value()) co_return std::nullopt;
  co_return std::any_cast<ItemEditorResult>(answer);
}

}  // namespace item_editor

namespace {

constexpr std::int64_t kMaxPriceCents = 999999;  // 9999.99 is the largest price keyed
constexpr double kMaxQty = 9999;

QLineEdit* numberField(QWidget* parent, const QString& text) {
  auto* field = new QLineEdit(text, parent);
  field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  field->setMinimumHeight(40);
  return field;
}

QWidget* labelled(QWidget* parent, const QString& label, QWidget* field, const QString& suffix = {}) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* caption = new QLabel(label, box);
  ui::setRole(caption, "fieldlabel");
  layout->addWidget(caption);
  if (suffix.isEmpty()) {
    layout->addWidget(field);
  } else {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(field, 1);
    row->addWidget(new QLabel(suffix, box));
    layout->addLayout(row);
  }
  return box;
}

}  // namespace

using item_editor::_calcKeyHeight;
using item_editor::_centsToDisplay;
using item_editor::_displayToCents;

ItemEditorDialog::ItemEditorDialog(QWidget* host, ItemEditorInput input)
    : OrderDialogFrame(host, 900), input_(std::move(input)), active_(input_.initialField) {
  setObjectName(QStringLiteral("itemEditor"));
  const l10n::AppLocalizations& texts = input_.texts;
  setTexts(texts);
  auto* layout = new QVBoxLayout(card());
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(input_.title, card());
  ui::setRole(title, "title");
  titles->addWidget(title);
  if (!input_.itemLabel.isEmpty()) {
    auto* label = new QLabel(input_.itemLabel, card());
    ui::setRole(label, "caption");
    titles->addWidget(label);
  }
  header->addLayout(titles, 1);
  auto* close = new QToolButton(card());
  close->setText(QStringLiteral("✕"));
  close->setFocusPolicy(Qt::NoFocus);
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, [this] { finish(); });
  header->addWidget(close, 0, Qt::AlignTop);
  layout->addLayout(header);

  name_ = new QPlainTextEdit(input_.name, card());
  name_->setPlaceholderText(texts.text(QStringLiteral("order_dialog_type_name_or_note")));
  name_->setFixedHeight(64);
  {
    // Drawn as the theme draws its one-line fields.
    const ui::Palette& look = ui::paletteOf(this);
    name_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; border-bottom: 1px "
                                        "solid %3; border-radius: 4px; padding: 2px 4px; selection-background-color: "
                                        "%4; selection-color: %5; } QPlainTextEdit:focus { border-bottom: 2px solid %4; }")
                             .arg(ui::css(look.surfaceContainerHighest), ui::css(look.onSurface), ui::css(look.outline),
                                  ui::css(look.primary), ui::css(look.onPrimary)));
  }
  layout->addWidget(labelled(card(), texts.text(QStringLiteral("name")), name_));

  price_ = numberField(card(), QString::fromStdString(fixedText(input_.price, 2)));
  qty_ = numberField(card(), QString::fromStdString(fixedText(input_.qty, 2)));
  tax_ = numberField(card(), taxText(input_.tax));
  auto* numbers = new QHBoxLayout;
  numbers->setSpacing(12);
  numbers->addWidget(labelled(card(), texts.text(QStringLiteral("order_dialog_price")), price_), 2);
  numbers->addWidget(labelled(card(), texts.text(QStringLiteral("order_dialog_qty")), qty_), 1);
  numbers->addWidget(labelled(card(), texts.text(QStringLiteral("tax")), tax_, QStringLiteral("%")), 1);
  layout->addLayout(numbers);

  connect(addActions(layout, texts.text(QStringLiteral("dialog_ok"))), &QPushButton::clicked, this,
          &ItemEditorDialog::_on_ok);

  const int screenHeight = parentWidget() ? parentWidget()->height() : 768;
  keyboards_ = new QStackedWidget(card());
  keyboards_->setFocusPolicy(Qt::NoFocus);
  letters_ = new ItemTextKeyboard(_calcKeyHeight(screenHeight, ItemEditorKeyboard::text), 10, keyboards_,
                                  texts.text(QStringLiteral("order_dialog_space")));
  const int padHeight = _calcKeyHeight(screenHeight, ItemEditorKeyboard::number);
  auto* centsPad = new ItemNumberPad(padHeight, 10, true, keyboards_);
  auto* decimalPad = new ItemNumberPad(padHeight, 10, false, keyboards_);
  keyboards_->addWidget(letters_);
  keyboards_->addWidget(centsPad);
  keyboards_->addWidget(decimalPad);
  layout->addWidget(keyboards_);

  connect(letters_, &ItemTextKeyboard::shiftPressed, this, [this] {
    shift_ = !shift_;
    letters_->setShift(shift_);
  });
  connect(letters_, &ItemTextKeyboard::keyPressed, this, &ItemEditorDialog::_insert_text);
  connect(letters_, &ItemTextKeyboard::backspacePressed, this, &ItemEditorDialog::_backspace);
  for (ItemNumberPad* pad : {centsPad, decimalPad}) {
    connect(pad, &ItemNumberPad::keyPressed, this, [this](const QString& key) {
      // Outside cents mode a field holds one decimal point.
      if (key == QLatin1String(".") && text(active_).contains(QLatin1Char('.'))) return;
      _insert_text(key);
    });
    connect(pad, &ItemNumberPad::backspacePressed, this, &ItemEditorDialog::_backspace);
    connect(pad, &ItemNumberPad::clearPressed, this, &ItemEditorDialog::_clear);
  }

  for (ItemEditorField f : {ItemEditorField::name, ItemEditorField::price, ItemEditorField::qty, ItemEditorField::tax}) {
    QWidget* w = fieldWidget(f);
    w->installEventFilter(this);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      connect(edit, &QLineEdit::cursorPositionChanged, this, &ItemEditorDialog::_onSelectionChanged);
      connect(edit, &QLineEdit::selectionChanged, this, &ItemEditorDialog::_onSelectionChanged);
    }
  }
  name_->viewport()->installEventFilter(this);
  connect(name_, &QPlainTextEdit::cursorPositionChanged, this, &ItemEditorDialog::_onSelectionChanged);
  connect(name_, &QPlainTextEdit::selectionChanged, this, &ItemEditorDialog::_onSelectionChanged);
  keyboards_->setCurrentIndex(active_ == ItemEditorField::name ? 0 : active_ == ItemEditorField::price ? 1 : 2);
}

ItemEditorKeyboard ItemEditorDialog::keyboard() const {
  return active_ == ItemEditorField::name ? ItemEditorKeyboard::text : ItemEditorKeyboard::number;
}

QWidget* ItemEditorDialog::fieldWidget(ItemEditorField field) const {
  switch (field) {
    case ItemEditorField::name: return name_;
    case ItemEditorField::price: return price_;
    case ItemEditorField::qty: return qty_;
    case ItemEditorField::tax: return tax_;
  }
  return name_;
}

QString ItemEditorDialog::text(ItemEditorField field) const {
  if (field == ItemEditorField::name) return name_->toPlainText();
  return static_cast<QLineEdit*>(fieldWidget(field))->text();
}

QString ItemEditorDialog::taxText(double tax) const {
  if (std::isfinite(tax) && tax == std::floor(tax)) return QString::number(static_cast<qlonglong>(tax));
  return QString::fromStdString(fixedText(tax, 2));
}

ItemEditorDialog::Selection ItemEditorDialog::selectionOf(ItemEditorField field) const {
  if (field == ItemEditorField::name) {
    const QTextCursor c = name_->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
  }
  auto* edit = static_cast<QLineEdit*>(fieldWidget(field));
  if (edit->hasSelectedText()) return {edit->selectionStart(), edit->selectionEnd()};
  return {edit->cursorPosition(), edit->cursorPosition()};
}

void ItemEditorDialog::setTextWithCaret(ItemEditorField field, const QString& text, int caret) {
  if (field == ItemEditorField::name) {
    name_->setPlainText(text);
  } else {
    static_cast<QLineEdit*>(fieldWidget(field))->setText(text);
  }
  setCaret(field, caret);
}

void ItemEditorDialog::setCaret(ItemEditorField field, int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(text(field).size()));
  if (field == ItemEditorField::name) {
    QTextCursor c = name_->textCursor();
    c.setPosition(caret);
    name_->setTextCursor(c);
  } else {
    auto* edit = static_cast<QLineEdit*>(fieldWidget(field));
    edit->deselect();
    edit->setCursorPosition(caret);
  }
}

void ItemEditorDialog::selectAll(ItemEditorField field) {
  if (field == ItemEditorField::name) name_->selectAll();
  else static_cast<QLineEdit*>(fieldWidget(field))->selectAll();
}

void ItemEditorDialog::prepare(ItemEditorField field) {
  const int length = static_cast<int>(text(field).size());
  if (field == ItemEditorField::name) setCaret(field, length);
  else selectAll(field);
  caret_ = length;
}

void ItemEditorDialog::showEvent(QShowEvent* event) {
  OrderDialogFrame::showEvent(event);
  if (started_) return;
  started_ = true;
  QPointer<ItemEditorDialog> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->prepare(self->active_);
    self->fieldWidget(self->active_)->setFocus();
  });
}

bool ItemEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (ItemEditorField f : {ItemEditorField::name, ItemEditorField::price, ItemEditorField::qty, ItemEditorField::tax}) {
      QWidget* w = fieldWidget(f);
      if (watched == w || (f == ItemEditorField::name && watched == name_->viewport())) {
        // After the field has placed its caret for the tap.
        QTimer::singleShot(0, this, [this, f] { _set_active_field(f); });
        break;
      }
    }
  }
  return OrderDialogFrame::eventFilter(watched, event);
}

void ItemEditorDialog::_set_active_field(ItemEditorField field) {
  const bool wasActive = active_ == field;
  active_ = field;
  keyboards_->setCurrentIndex(field == ItemEditorField::name ? 0 : field == ItemEditorField::price ? 1 : 2);
  shift_ = false;
  letters_->setShift(false);
  if (!wasActive) prepare(field);
  fieldWidget(field)->setFocus();
}

void ItemEditorDialog::_onSelectionChanged() {
  const Selection sel = selectionOf(active_);
  if (sel.start == sel.end && sel.start >= 0 && sel.start <= text(active_).size()) caret_ = sel.start;
}

void ItemEditorDialog::_insert_text(const QString& key) {
  if (active_ == ItemEditorField::price) {
    bool ok = false;
    const QString digits = QString::number(_displayToCents(price_->text())) + QString(key).remove(QLatin1Char('.'));
    qlonglong cents = digits.toLongLong(&ok);
    if (!ok) cents = 0;
    const QString shown = _centsToDisplay(std::min<std::int64_t>(cents, kMaxPriceCents));
    setTextWithCaret(active_, shown, static_cast<int>(shown.size()));
    keepFocus();
    return;
  }
  QString value = text(active_);
  const Selection sel = selectionOf(active_);
  const int length = static_cast<int>(value.size());
  int caret = 0;
  if (!value.isEmpty() && sel.start == 0 && sel.end == length && caret_ >= 0) {
    // Right after activation the whole text is highlighted; keys add at the caret.
    const int at = std::clamp(caret_, 0, length);
    value.insert(at, key);
    caret = at + static_cast<int>(key.size());
  } else {
    const int from = std::min(sel.start, sel.end), to = std::max(sel.start, sel.end);
    value.replace(from, to - from, key);
    caret = from + static_cast<int>(key.size());
  }
  setTextWithCaret(active_, value, caret);
  caret_ = caret;
  keepFocus();
}

void ItemEditorDialog::_backspace() {
  if (active_ == ItemEditorField::price) {
    const QString shown = _centsToDisplay(_displayToCents(price_->text()) / 10);
    setTextWithCaret(active_, shown, static_cast<int>(shown.size()));
    keepFocus();
    return;
  }
  QString value = text(active_);
  Selection sel = selectionOf(active_);
  const int length = static_cast<int>(value.size());
  if (!value.isEmpty() && sel.start == 0 && sel.end == length && caret_ >= 0) {
    const int at = std::clamp(caret_, 0, length);
    sel = {at, at};
  }
  int caret = sel.start;
  if (sel.start == sel.end) {
    if (sel.start > 0) {
      value.remove(sel.start - 1, 1);
      caret = sel.start - 1;
    }
  } else {
    const int from = std::min(sel.start, sel.end), to = std::max(sel.start, sel.end);
    value.remove(from, to - from);
    caret = from;
  }
  setTextWithCaret(active_, value, caret);
  caret_ = caret;
  keepFocus();
}

void ItemEditorDialog::_clear() {
  QString value;
  switch (active_) {
    case ItemEditorField::name: break;
    case ItemEditorField::qty: value = QStringLiteral("1"); break;
    case ItemEditorField::tax: value = taxText(input_.defaultTax); break;
    case ItemEditorField::price: value = QStringLiteral("0.00"); break;
  }
  setTextWithCaret(active_, value, static_cast<int>(value.size()));
  caret_ = static_cast<int>(value.size());
  keepFocus();
}

void ItemEditorDialog::keepFocus() {
  QWidget* field = fieldWidget(active_);
  if (field->hasFocus()) return;
  QPointer<ItemEditorDialog> self(this);
  QTimer::singleShot(0, this, [self, field] {
    if (!self || !self->isVisible()) return;
    field->setFocus();
    QTimer::singleShot(0, self, [self] {
      if (self && self->isVisible()) self->setCaret(self->active_, self->caret_);
    });
  });
}

void ItemEditorDialog::_on_ok() {
  const QString name = name_->toPlainText().trimmed();
  if (name.isEmpty()) {
    finish();
    return;
  }
  // A physical keyboard types past the pads' rules: a value out of the range the pads
  // can key (a sign, a price above the cap, a tax above 100 %) counts as unreadable.
  auto read = [](const QString& text, double fallback, double low, double high, bool lowOpen) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    const bool inRange = std::isfinite(value) && (lowOpen ? value > low : value >= low) && value <= high;
    return ok && inRange ? value : fallback;
  };
  finish(ItemEditorResult{name, read(price_->text(), input_.price, 0, kMaxPriceCents / 100.0, false),
                          read(qty_->text(), input_.qty, 0, kMaxQty, true),
                          read(tax_->text(), input_.tax, 0, 100, false)});
}

}  // namespace kestrio
