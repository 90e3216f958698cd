/*
 * Builds the guest-count stage from two digit pads whose numbers the page owns. A key travels from
 * the pad through valueChanged to _setAdults or _setKids, which clamp and store the count, and
 * returns through update_ into setValue, where the pad's figures change. Continue sends both
 * counts on, while Skip only reports that it was pressed.
 */
#include "app/apps/orders/entry/guest_count_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/orders/entry/entry_page_bar.h"
#include "app/apps/orders/entry/guest_pad.h"
#include "app/shell/app_bar.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/simple_number_pad.h"

namespace kestrio {

// value_ mirrors the owner's number, because the next key has to be applied to something; the key
// handlers read it and leave it unchanged.
_GuestPinPad::_GuestPinPad(const QString& label, int value, QWidget* parent)
    : QWidget(parent), value_(guest_pad::clampGuests(value)), valueLabel_(new QLabel) {
  setObjectName(QStringLiteral("guestPinPad"));
  // A QWidget subclass does not paint a style sheet background without this attribute. The rule
  // names the object, so the background stays off the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#guestPinPad { background: rgba(127,127,127,0.10); border-radius: 16px; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  auto* title = new QLabel(label);
  title->setAlignment(Qt::AlignCenter);
  setThemeRole(title, theme_role::kTitleMedium);
  layout->addWidget(title);
  valueLabel_->setAlignment(Qt::AlignCenter);
  // The frame's style sheet sets label fonts, so the figures get a rule of their own.
  valueLabel_->setStyleSheet(QStringLiteral("font-size: 48px; font-weight: 700;"));
  // Title and figures keep their own height, so spare height goes to the digit pad, which has the
  // stretch.
  title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  valueLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  valueLabel_->setText(QString::number(value_));
  layout->addWidget(valueLabel_);
  NumberPadOptions options;
  options.keyHeight = 60;
  options.keyRadius = 10;
  options.keySpacing = 6;
  auto* pad = new SimpleNumberPad(options);
  layout->addWidget(pad, 1);
  connect(pad, &SimpleNumberPad::keyPressed, this, &_GuestPinPad::_onDigit);
  connect(pad, &SimpleNumberPad::backspacePressed, this, &_GuestPinPad::_onBackspace);
  connect(pad, &SimpleNumberPad::clearPressed, this, &_GuestPinPad::_onClear);
}

// Emits nothing, so update_ can call it from within a valueChanged handler without starting
// another round.
void _GuestPinPad::setValue(int value) {
  value_ = guest_pad::clampGuests(value);
  valueLabel_->setText(QString::number(value_));
}

// A key only proposes a value: with 12 shown, "3" emits 123, and the pad still holds 12 until its
// owner calls setValue.
void _GuestPinPad::_onDigit(const QString& digit) { emit valueChanged(guest_pad::_onDigit(value_, digit)); }
void _GuestPinPad::_onBackspace() { emit valueChanged(guest_pad::_onBackspace(value_)); }
void _GuestPinPad::_onClear() { emit valueChanged(0); }

GuestCountPage::GuestCountPage(int initialAdults, int initialKids, const ThemeData& theme, std::shared_ptr<const AppBarActions> actions,
                               QWidget* parent)
    : QWidget(parent),
      adults_(guest_pad::clampGuests(initialAdults)),
      kids_(guest_pad::clampGuests(initialKids)),
      adultsPad_(new _GuestPinPad(QStringLiteral("Adults"), adults_)),
      kidsPad_(new _GuestPinPad(QStringLiteral("Kids"), kids_)),
      skip_(new QPushButton(QStringLiteral("Skip"))),
      continue_(new QPushButton(QStringLiteral("Continue"))) {
  setObjectName(QStringLiteral("guestCountPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AppBar* bar = makeEntryBar(QStringLiteral("Guest Count"), theme, actions, this);
  connect(bar, &AppBar::backRequested, this, &GuestCountPage::backRequested);
  layout->addWidget(bar);
  auto* pads = new QHBoxLayout;
  pads->setContentsMargins(16, 16, 16, 8);
  pads->setSpacing(16);
  pads->addWidget(adultsPad_, 1);
  pads->addWidget(kidsPad_, 1);
  layout->addLayout(pads, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(16, 8, 16, 16);
  bottom->setSpacing(12);
  skip_->setMinimumHeight(52);
  continue_->setMinimumHeight(52);
  setThemeRole(continue_, theme_role::kFilledButton);
  bottom->addWidget(skip_);
  bottom->addWidget(continue_, 1);
  layout->addLayout(bottom);
  connect(adultsPad_, &_GuestPinPad::valueChanged, this, &GuestCountPage::_setAdults);
  connect(kidsPad_, &_GuestPinPad::valueChanged, this, &GuestCountPage::_setKids);
  connect(skip_, &QPushButton::clicked, this, &GuestCountPage::skipRequested);
  // Reads the counts at the click, not when the connection is made.
  connect(continue_, &QPushButton::clicked, this, [this] { emit nextRequested(adults_, kids_); });
  // Gives Continue its first state; a page opened with 0 and 0 starts with it disabled.
  update_();
}

void GuestCountPage::_setAdults(int value) {
  adults_ = guest_pad::clampGuests(value);
  update_();
}

void GuestCountPage::_setKids(int value) {
  kids_ = guest_pad::clampGuests(value);
  update_();
}

void GuestCountPage::update_() {
  adultsPad_->setValue(adults_);
  kidsPad_->setValue(kids_);
  // One guest of either sort is enough, so kids without adults pass.
  continue_->setEnabled(adults_ + kids_ >= 1);
}

}  // namespace kestrio
