/*
 * Builds the editor's two on-screen keyboards from buttons and turns taps into signals; neither
 * holds the text being edited, so the owner applies each key. The letter keyboard collects its
 * buttons while building the rows, so that height and shift can later be changed in one pass. A
 * tapped character is resolved with the shift state of that moment, while the shift key only tells
 * the owner, who answers through setShift. The number pad wraps a SimpleNumberPad and passes its
 * signals on.
 */
#include "app/apps/orders/dispatcher/item_keyboards.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Letters must be listed in lower case: isLetter accepts a to z only, and shift would not affect
// others.
const QStringList kRows[] = {
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
    {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
    {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
};
const QStringList kFourthRow = {"z", "x", "c", "v", "b", "n", "m"};

// The size test comes first, so an empty key is never indexed and "space" does not count as a
// letter.
bool isLetter(const QString& key) { return key.size() == 1 && key[0] >= 'a' && key[0] <= 'z'; }

}  // namespace

QString ItemTextKeyboard::_effective_char(const QString& key, bool shift) {
  if (key == QLatin1String("space")) return QStringLiteral(" ");
  if (shift && isLetter(key)) return key.toUpper();
  return key;
}

ItemTextKeyboard::ItemTextKeyboard(int keyHeight, int keyRadius, QWidget* parent, const QString& spaceLabel)
    : QWidget(parent) {
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(3);
  // Shift and backspace are made here too, so keys_ holds them and setKeyHeight resizes them with
  // the rest.
  auto makeKey = [&](const QString& label, const char* role) {
    auto* b = new QPushButton(label, this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(20);
    b->setStyleSheet(QStringLiteral("border-radius: %1px;").arg(keyRadius));
    ui::setRole(b, role);
    keys_ << b;
    return b;
  };
  auto charKey = [&](QHBoxLayout* row, const QString& key, int stretch = 1) {
    QPushButton* b = makeKey(key, "key-digit");
    if (key == QLatin1String("space")) {
      b->setText(spaceLabel);
      const ui::Palette& look = ui::paletteOf(this);
      // Replaces the style sheet set in makeKey, so the radius has to be given again.
      b->setStyleSheet(QStringLiteral("border-radius: %1px; background: %2; color: %3;")
                           .arg(keyRadius)
                           .arg(ui::css(look.primary), ui::css(look.onPrimary)));
    }
    if (isLetter(key)) letterKeys_ << b;
    // The key is captured by value because the connection outlives this call; shift_ is read at
    // the tap, so a shift change needs no reconnecting.
    connect(b, &QPushButton::clicked, this, [this, key] { emit keyPressed(_effective_char(key, shift_)); });
    row->addWidget(b, stretch);
  };
  for (const QStringList& keys : kRows) {
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    for (const QString& key : keys) charKey(row, key);
    rows->addLayout(row);
  }
  auto* fourth = new QHBoxLayout;
  fourth->setSpacing(3);
  shiftKey_ = makeKey(QStringLiteral("⇧"), "key-back");
  connect(shiftKey_, &QPushButton::clicked, this, &ItemTextKeyboard::shiftPressed);
  fourth->addWidget(shiftKey_, 1);
  for (const QString& key : kFourthRow) charKey(fourth, key);
  QPushButton* back = makeKey(QStringLiteral("←"), "key-back");
  connect(back, &QPushButton::clicked, this, &ItemTextKeyboard::backspacePressed);
  fourth->addWidget(back, 1);
  rows->addLayout(fourth);
  auto* fifth = new QHBoxLayout;
  fifth->setSpacing(3);
  // Stretch 4 against 1 and 1 gives the space bar about two thirds of the row.
  charKey(fifth, QStringLiteral("space"), 4);
  charKey(fifth, QStringLiteral("."));
  charKey(fifth, QStringLiteral(","));
  rows->addLayout(fifth);
  // Must come after the last key is made, since it resizes only what keys_ holds by then.
  setKeyHeight(keyHeight);
}

void ItemTextKeyboard::setKeyHeight(int height) {
  for (QPushButton* b : keys_) b->setFixedHeight(height);
}

void ItemTextKeyboard::setShift(bool on) {
  shift_ = on;
  // Changes labels only; the captured keys stay in lower case. The space bar is not in the list,
  // so its label keeps its case.
  for (QPushButton* b : letterKeys_) b->setText(on ? b->text().toUpper() : b->text().toLower());
  ui::setState(shiftKey_, "selected", on);
  shiftKey_->setStyleSheet(on ? QStringLiteral("border-radius: 10px; background: %1; color: %2;")
                                    .arg(ui::css(ui::paletteOf(this).primary), ui::css(ui::paletteOf(this).onPrimary))
                              : QStringLiteral("border-radius: 10px;"));
}

ItemNumberPad::ItemNumberPad(int keyHeight, int keyRadius, bool centsMode, QWidget* parent)
    : QWidget(parent), centsMode_(centsMode) {
  NumberPadOptions options;
  // One flag decides both keys: cents shift in from the right and need no point, while the other
  // fields do.
  options.showDoubleZero = centsMode;
  options.showDecimal = !centsMode;
  options.showOk = false;
  options.keyHeight = keyHeight;
  options.keyRadius = keyRadius;
  options.keySpacing = 3;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* pad = new SimpleNumberPad(options, this);
  layout->addWidget(pad);
  connect(pad, &SimpleNumberPad::keyPressed, this, &ItemNumberPad::keyPressed);
  connect(pad, &SimpleNumberPad::backspacePressed, this, &ItemNumberPad::backspacePressed);
  connect(pad, &SimpleNumberPad::clearPressed, this, &ItemNumberPad::clearPressed);
}

}  // namespace kestrio
