/*
 * Shows a row of buttons for picking a count, and a number pad dialog for counts the row has no
 * button for. A tap on a digit goes straight to the onTap callback; the last button opens the pad
 * as a detached coroutine, which calls the same callback with the submitted number. The bar
 * doesn't change its own count on a tap: the highlight moves when setCount is called.
 */
#include "app/apps/orders/page/quick_count_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/router/detached_task.h"
#include "app/widgets/simple_number_pad.h"

namespace kestrio {

QuickCountBar::QuickCountBar(int count, std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), count_(count), onTap_(std::move(onTap)) {
  setFixedHeight(48);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(4);
  for (int n = 1; n <= 9; ++n) {
    auto* b = new QPushButton(QString::number(n), this);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // n is captured by value, as the loop variable is gone by the time a click arrives.
    connect(b, &QPushButton::clicked, this, [this, n] {
      if (onTap_) onTap_(n);
    });
    numbers_.push_back(b);
    row->addWidget(b, 1);
  }
  more_ = new QPushButton(this);
  more_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connect(more_, &QPushButton::clicked, this, [this] { runDetached(_showMoreDialog()); });
  row->addWidget(more_, 1);
  // Needs the nine buttons and more_ to exist, so it comes last.
  restyle();
}

void QuickCountBar::setCount(int count) {
  count_ = count;
  restyle();
}

// Buttons are stored from index 0, so number 1 is numbers_[0]. Outside 1 to 9 the result is null,
// which callers must check.
QPushButton* QuickCountBar::numButton(int number) const {
  return number >= 1 && number <= 9 ? numbers_[static_cast<size_t>(number - 1)] : nullptr;
}

void QuickCountBar::restyle() {
  const QString on = QStringLiteral(
      "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: 2px solid "
      "palette(highlight); border-radius: 8px; font-weight: bold; }");
  const QString off = QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 8px; }");
  // A count of 0 or above 9 matches no button and leaves the nine unlit.
  for (int n = 1; n <= 9; ++n) numbers_[static_cast<size_t>(n - 1)]->setStyleSheet(n == count_ ? on : off);
  // The last button doubles as the display of large counts: 12 shows "12" highlighted, 5 shows
  // "..." in the plain style.
  more_->setText(count_ > 9 ? QString::number(count_) : QStringLiteral("..."));
  more_->setStyleSheet(count_ > 9 ? on : off);
}

QCoro::Task<> QuickCountBar::_showMoreDialog() {
  // The bar may be destroyed while the dialog is open, so self is tested before the member onTap_
  // is touched.
  QPointer<QuickCountBar> self(this);
  // Counts below 10 start the pad empty, since they already have a button of their own.
  const std::optional<int> n = co_await showQuickCountPad(this, count_ >= 10 ? std::optional<int>(count_) : std::nullopt);
  if (self && n && onTap_) onTap_(*n);
}

// An initial count becomes typed text, so further digits append to it: starting at 12, pressing 3
// gives 123.
_QuickCountPadDialog::_QuickCountPadDialog(std::optional<int> initial, QWidget* parent)
    : QWidget(parent), typed_(initial ? QString::number(*initial) : QString()) {
  setFixedWidth(260);
  auto* col = new QVBoxLayout(this);
  display_ = new QLabel(this);
  display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont f = display_->font();
  f.setPixelSize(32);
  display_->setFont(f);
  display_->setStyleSheet(QStringLiteral("background: palette(alternate-base); border-radius: 10px; padding: 8px;"));
  col->addWidget(display_);
  NumberPadOptions options;
  options.showOk = true;
  options.keyHeight = 46;
  options.keyRadius = 10;
  options.keySpacing = 3;
  auto* pad = new SimpleNumberPad(options, this);
  col->addWidget(pad);
  connect(pad, &SimpleNumberPad::keyPressed, this, [this](const QString& k) { press(k); });
  connect(pad, &SimpleNumberPad::backspacePressed, this, [this] { press(QStringLiteral("←")); });
  connect(pad, &SimpleNumberPad::clearPressed, this, [this] { press(QStringLiteral("CC")); });
  connect(pad, &SimpleNumberPad::okPressed, this, [this] { press(QStringLiteral("OK")); });
  display_->setText(typed_.isEmpty() ? QStringLiteral("0") : typed_);
}

void _QuickCountPadDialog::press(const QString& key) {
  if (key == QLatin1String("OK")) {
    // Without a valid count OK does nothing, and the dialog stays open for more typing.
    if (auto n = _submit()) emit submitted(*n);
    return;
  }
  // Chopping an empty string leaves it empty, so a backspace too many is harmless.
  if (key == QStringLiteral("←")) typed_.chop(1);
  else if (key == QLatin1String("CC")) typed_.clear();
  // Four digits at most: the count multiplies the line's price.
  else if (key.size() == 1 && key[0].isDigit() && typed_.size() < kQuickCountDigits) typed_ += key;
  // The 0 shown for empty input is display only; typed_ stays empty, and a following 7 gives "7",
  // not "07".
  display_->setText(typed_.isEmpty() ? QStringLiteral("0") : typed_);
}

// Empty text fails the conversion and "0" fails the range test, so a submitted count is at least
// 1.
std::optional<int> _QuickCountPadDialog::_submit() const {
  bool ok = false;
  const int n = typed_.toInt(&ok);
  if (!ok || n <= 0) return std::nullopt;
  return n;
}

QCoro::Task<std::optional<int>> showQuickCountPad(QWidget* over, std::optional<int> initial) {
  auto* frame = new OrderDialogFrame(over, 300);
  auto* layout = new QVBoxLayout(frame->card());
  auto* pad = new _QuickCountPadDialog(initial);
  // The pad is created without a parent; adding it to the card's layout gives it one, and with it
  // an owner.
  layout->addWidget(pad, 0, Qt::AlignHCenter);
  QObject::connect(pad, &_QuickCountPadDialog::submitted, frame, [frame](int n) { frame->finish(n); });
  const std::any answer = co_await OrderDialogFrame::run(frame);
  // The pointer form of any_cast gives null instead of throwing when the answer is empty or not an
  // int, and that becomes nullopt.
  if (const int* n = std::any_cast<int>(&answer)) co_return *n;
  co_return std::nullopt;
}

}  // namespace kestrio
