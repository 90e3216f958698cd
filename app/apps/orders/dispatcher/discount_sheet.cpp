/*
 * Lets the user enter either a dollar amount or a percentage on two keypads side by side and
 * returns the one whose OK was pressed. Each entry is a string buffer that pure functions
 * transform: keys and presets give a new buffer, and separate functions turn it into a number or a
 * display text. DiscountSheet holds the two buffers, routes the buttons to those functions and
 * calls refresh() after a change. The amount is limited while it is typed, the percentage only
 * when it is read. show_discount_sheet() awaits the sheet and gives nullopt when it closes without
 * a value.
 */
#include "app/apps/orders/dispatcher/discount_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio::discount_sheet {
namespace {

// In dollars and the same for every sheet, while the percentage presets come from the caller.
const double kAmountPresets[] = {1, 2, 5};

// Converts to whole cents and holds them to 0..kMaxAmountCents: 3.5 gives "350", and 20000 is
// 2000000 cents and gives "999999".
QString centsDigits(double dollars) {
  return QString::number(std::clamp<std::int64_t>(dollarsToCents(dollars), 0, kMaxAmountCents));
}

}  // namespace

// No amount, zero and negative amounts all start as an empty buffer, which is displayed as $ 0.00.
QString initialAmountBuffer(std::optional<double> amount) {
  return amount && *amount > 0 ? centsDigits(*amount) : QString();
}

QString initialPercentBuffer(std::optional<double> percent) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, also
  // gives an empty buffer.
  if (!percent || !(*percent > 0)) return {};
  return QString::fromStdString(numberText(Json(*percent)));
}

// Returns the buffer unchanged when a key is refused. "99999" and "9" make 999999, which is
// accepted; one more "9" would make 9999999, above the limit, and is ignored.
QString amountAfterKey(const QString& buffer, const QString& key) {
  if (key.isEmpty() || key.contains(QLatin1Char('.'))) return buffer;
  // Only a lone "0" is replaced. "00" is kept, so a following "7" gives "007", which still reads
  // as 7 cents.
  const QString next = buffer == QLatin1String("0") ? key : buffer + key;
  // Typing stops at the largest amount, as the initial value and the presets do.
  bool ok = false;
  const qlonglong cents = next.toLongLong(&ok);
  // ok is false for text that is not a whole number or overflows 64 bits, so such a key is refused
  // too.
  return ok && cents <= kMaxAmountCents ? next : buffer;
}

QString amountAfterPreset(double dollars) { return centsDigits(dollars); }

// Keeps at most one point but does not check the range: "150" can be typed and is held to 100 by
// percentValue().
QString percentAfterKey(const QString& buffer, const QString& key) {
  if (key == QLatin1String(".")) {
    if (buffer.contains(QLatin1Char('.'))) return buffer;
    // A leading zero is supplied, so the next digit extends "0." to "0.5" instead of replacing a
    // lone "0".
    return buffer.isEmpty() ? QStringLiteral("0.") : buffer + key;
  }
  if (key.isEmpty()) return buffer;
  return buffer == QLatin1String("0") ? key : buffer + key;
}

// Rounds to a whole percentage, halves away from zero. percentPresetLabel() uses the same
// function, so a preset of 17.6 reads 18% on its button and enters "18".
QString percentAfterPreset(double percent) { return QString::number(std::llround(percent)); }

QString backspaced(const QString& buffer) { return buffer.isEmpty() ? buffer : buffer.left(buffer.size() - 1); }

// The digits count cents, so "2005" is 20.05. An empty buffer does not parse and counts as 0.
double amountValue(const QString& buffer) {
  bool ok = false;
  const qlonglong cents = buffer.toLongLong(&ok);
  return ok ? centsToDollars(cents) : 0.0;
}

// Text that does not parse or is not finite gives 0; the rest is clamped, so "150" gives 100.
double percentValue(const QString& buffer) {
  const double value = parseDouble(buffer.toStdString()).value_or(0.0);
  return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : 0.0;
}

// Goes through the number, not the raw digits, so the leading zeros of "007" vanish and $ 0.07 is
// shown.
QString amountDisplay(const QString& buffer) {
  return QStringLiteral("$ ") + QString::fromStdString(moneyText(amountValue(buffer)));
}

QString percentDisplay(const QString& buffer) {
  return buffer.isEmpty() ? QStringLiteral("%") : buffer + QStringLiteral(" %");
}

QString percentPresetLabel(double percent) { return percentAfterPreset(percent) + QStringLiteral("%"); }

QCoro::Task<std::optional<DiscountResult>> show_discount_sheet(QWidget* host, std::optional<double> initialAmount,
                                                               std::optional<double> initialPercent,
                                                               std::vector<double> preset_percents, QString title) {
  auto* sheet = new DiscountSheet(host, initialAmount, initialPercent, std::move(preset_percents), std::move(title));
  const std::any answer = co_await OrderDialogFrame::run(sheet);
  // finish() without a value leaves the any empty. A value must be a DiscountResult, since this
  // form of any_cast throws on any other type.
  if (!answer.has_value()) co_return std::nullopt;
  co_return std::any_cast<DiscountResult>(answer);
}

DiscountSheet::DiscountSheet(QWidget* host, std::optional<double> initialAmount, std::optional<double> initialPercent,
                             std::vector<double> presetPercents, QString title)
    : OrderDialogFrame(host, 720),
      amount_(initialAmountBuffer(initialAmount)),
      percent_(initialPercentBuffer(initialPercent)) {
  setObjectName(QStringLiteral("discountSheet"));
  auto* layout = new QVBoxLayout(card());
  layout->setContentsMargins(20, 14, 20, 18);
  layout->setSpacing(10);
  auto* header = new QHBoxLayout;
  auto* heading = new QLabel(title, card());
  ui::setRole(heading, "title");
  header->addWidget(heading, 1);
  auto* close = new QToolButton(card());
  close->setText(QStringLiteral("✕"));
  close->setFocusPolicy(Qt::NoFocus);
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, [this] { finish(); });
  header->addWidget(close);
  layout->addLayout(header);

  // Builds one side of the sheet. shown refers to the caller's member pointer, so each call also
  // sets amountShown_ or percentShown_, which refresh() needs.
  auto panel = [this](bool percent, const std::vector<double>& presets, QLabel*& shown) {
    auto* box = new QWidget(card());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    shown = new QLabel(box);
    shown->setFixedHeight(64);
    shown->setAlignment(Qt::AlignCenter);
    ui::setRole(shown, "bignumber");
    column->addWidget(shown);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (double preset : presets) {
      auto* b = new QPushButton(percent ? percentPresetLabel(preset) : QString::fromStdString(money(preset)), box);
      b->setFixedHeight(36);
      b->setFocusPolicy(Qt::NoFocus);
      ui::setRole(b, "tonal");
      // percent and preset are captured by value, because the click comes long after this lambda
      // and its loop have ended.
      connect(b, &QPushButton::clicked, this, [this, percent, preset] {
        if (percent) choosePercentPreset(preset);
        else chooseAmountPreset(preset);
      });
      row->addWidget(b);
    }
    column->addLayout(row);
    NumberPadOptions options;
    // The amount is typed in cents and needs no point, so that pad offers "00"; the percentage pad
    // has the point instead.
    options.showDoubleZero = !percent;
    options.showDecimal = percent;
    options.showOk = true;
    options.keyHeight = 50;
    auto* pad = new SimpleNumberPad(options, box);
    // Turns all four pad signals into key strings, so buttons and direct calls of the press
    // functions take the same path.
    auto press = [this, percent](const QString& key) {
      if (percent) pressPercentKey(key);
      else pressAmountKey(key);
    };
    connect(pad, &SimpleNumberPad::keyPressed, this, press);
    connect(pad, &SimpleNumberPad::backspacePressed, this, [press] { press(QStringLiteral("←")); });
    connect(pad, &SimpleNumberPad::clearPressed, this, [press] { press(QStringLiteral("CC")); });
    connect(pad, &SimpleNumberPad::okPressed, this, [press] { press(QStringLiteral("OK")); });
    column->addWidget(pad);
    return box;
  };
  auto* panels = new QHBoxLayout;
  panels->setSpacing(16);
  const std::vector<double> amountPresets(std::begin(kAmountPresets), std::end(kAmountPresets));
  panels->addWidget(panel(false, amountPresets, amountShown_), 1);
  auto* line = new QFrame(card());
  ui::setRole(line, "vdivider");
  panels->addWidget(line);
  panels->addWidget(panel(true, presetPercents, percentShown_), 1);
  layout->addLayout(panels);
  card()->setMinimumWidth(520);
  // Must follow both panel() calls, as it writes to both labels.
  refresh();
}

QString DiscountSheet::amountText() const { return amountShown_->text(); }
QString DiscountSheet::percentText() const { return percentShown_->text(); }

void DiscountSheet::pressAmountKey(const QString& key) {
  if (key == QLatin1String("OK")) {
    // OK on an empty buffer still confirms, with an amount of 0; that differs from dismissal,
    // which returns no result.
    finish(DiscountResult{false, amountValue(amount_)});
    return;
  }
  // The arrow lies outside Latin-1, so it is compared as a QStringLiteral and not as a
  // QLatin1String.
  if (key == QStringLiteral("←")) amount_ = backspaced(amount_);
  else if (key == QLatin1String("CC")) amount_.clear();
  else amount_ = amountAfterKey(amount_, key);
  refresh();
}

void DiscountSheet::pressPercentKey(const QString& key) {
  if (key == QLatin1String("OK")) {
    finish(DiscountResult{true, percentValue(percent_)});
    return;
  }
  if (key == QStringLiteral("←")) percent_ = backspaced(percent_);
  else if (key == QLatin1String("CC")) percent_ = QStringLiteral("0");
  else percent_ = percentAfterKey(percent_, key);
  refresh();
}

void DiscountSheet::chooseAmountPreset(double dollars) {
  amount_ = amountAfterPreset(dollars);
  refresh();
}

void DiscountSheet::choosePercentPreset(double percent) {
  percent_ = percentAfterPreset(percent);
  refresh();
}

void DiscountSheet::refresh() {
  amountShown_->setText(amountDisplay(amount_));
  percentShown_->setText(percentDisplay(percent_));
}

}  // namespace kestrio::discount_sheet
