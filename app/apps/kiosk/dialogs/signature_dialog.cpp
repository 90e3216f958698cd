/*
 * Lets a guest sign with finger or mouse and, when asked, choose a tip, then hands back the
 * signature as PNG bytes together with the tip. The pad collects strokes and reports them through
 * two callbacks, which restart the countdown and enable the confirm button. Chips and tip field
 * are kept in step through `selectedTipIndex_` and the `filling_` flag, and the field's text is
 * what counts in the end. Confirming and running out of time both end in `finish`, whose answer
 * `run` unpacks for the four functions at the bottom, each of which opens one variant of the
 * dialog.
 */
#include "app/apps/kiosk/dialogs/signature_dialog.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/kiosk/dialogs/guest_tip_rules.h"
#include "app/apps/kiosk/widgets/self_service_text.h"

namespace kestrio {

namespace {

constexpr qreal kSignaturePadRadius = 8;
constexpr qreal kSignaturePadBorder = 1.5;

}  // namespace

SignaturePad::SignaturePad(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("signaturePad"));
  setCursor(Qt::CrossCursor);
  // The corners outside the rounded outline are never painted, so the pad must not claim to fill
  // its whole rectangle; the parent has to show through there.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Does not call `onChanged`, so the caller must refresh the confirm button itself. Ending the
// stroke as well keeps later moves from drawing until the next press.
void SignaturePad::clear() {
  strokes_.clear();
  drawing_ = false;
  update();
}

void SignaturePad::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A line is drawn centred on its path, so the box is pulled in by half the border, 0.75 on each
  // side. Otherwise the outer half of the border would be cut off at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(kSignaturePadBorder / 2, kSignaturePadBorder / 2, -kSignaturePadBorder / 2,
                                             -kSignaturePadBorder / 2);
  QPainterPath outline;
  outline.addRoundedRect(box, kSignaturePadRadius, kSignaturePadRadius);
  p.fillPath(outline, Qt::white);
  // The clip keeps ink inside the rounded corners. It is lifted before the border is drawn, which
  // comes last so that strokes never cover it.
  p.save();
  p.setClipPath(outline);
  QPen pen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  for (const Stroke& stroke : strokes_) {
    // A tap leaves a single point, and a path without a segment would draw nothing. A dot of
    // radius 1.5 matches the pen's width of 3. Pen and brush are put back afterwards, as a brush
    // left on would fill the curves of the next stroke.
    if (stroke.size() == 1) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(stroke.front(), 1.5, 1.5);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
    } else if (stroke.size() > 1) {
      QPainterPath path(stroke.front());
      for (std::size_t i = 1; i < stroke.size(); ++i) path.lineTo(stroke[i]);
      p.drawPath(path);
    }
  }
  p.restore();
  p.setPen(QPen(ui::paletteOf(this).outline, kSignaturePadBorder));
  p.drawPath(outline);
}

// Each press opens a new stroke with its first point already in it, so even a tap counts as
// something drawn and `onChanged` can enable the confirm button at once.
void SignaturePad::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (onStrokeStart) onStrokeStart();
  drawing_ = true;
  strokes_.push_back({event->position()});
  update();
  if (onChanged) onChanged();
}

// No `onChanged` here: the stroke was already reported on the press, and more points don't change
// whether the pad is empty.
void SignaturePad::mouseMoveEvent(QMouseEvent* event) {
  if (!drawing_ || strokes_.empty()) return;
  strokes_.back().push_back(event->position());
  update();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent*) { drawing_ = false; }

// Without a tip the percents and both amounts are zeroed, whatever was passed in. With one,
// `tipBase` is what the percentages are taken from and falls back to `amount`. With an amount of
// 50 and a tip base of 40, the chips are worked out from 40 while the total adds the tip to 50.
SignatureDialog::SignatureDialog(QWidget* over, SignatureDialogCopy copy, bool showTip, std::vector<double> percents,
                                 double amount, l10n::AppLocalizations texts, TimerFactory* timers,
                                 std::optional<double> tipBase)
    : GuestDialogFrame(over, copy == SignatureDialogCopy::handheld ? 400 : 520, timers),
      copy_(copy),
      showTip_(showTip),
      percents_(showTip ? guest_tip::presets(percents) : std::vector<double>()),
      amount_(showTip ? amount : 0),
      tipBase_(showTip ? tipBase.value_or(amount) : 0),
      texts_(texts) {
  setObjectName(QStringLiteral("guestSignatureDialog"));
  const bool handheld = copy_ == SignatureDialogCopy::handheld;
  const ui::Palette& pal = ui::paletteOf(over);
  auto t = [this](const char* key) { return texts_.text(QString::fromLatin1(key)); };
  // The tableside card has a set height (the pad takes what is left); the handheld
  // pad a set height.
  auto* holder = new QWidget(card());
  auto* outer = new QVBoxLayout(card());
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(holder);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(10);
  if (!handheld) {
    const int windowHeight = over && over->window() ? over->window()->height() : 800;
    // The height follows the window between a floor of 320 and a cap of 620 with a tip or 480
    // without. In a window 600 high the tip variant gets min(620, 552) - 6 = 546. The floor wins
    // over the window, so a very low window doesn't shrink the card further.
    holder->setFixedHeight(std::max(320, std::min(showTip_ ? 620 : 480, windowHeight - 48)) - 6);
  }
  auto* title = new QLabel(t(showTip_ ? "tip_and_sign" : "please_sign"), holder);
  title->setObjectName(QStringLiteral("guestSignatureTitle"));
  title->setAlignment(Qt::AlignCenter);
  selfServiceTextStyle(title, 24, 700, pal.onSurface);
  column->addWidget(title);
  auto* subtitle = new QLabel(t(showTip_ ? "select_tip_sign" : "sign_below"), holder);
  subtitle->setAlignment(Qt::AlignCenter);
  selfServiceTextStyle(subtitle, 15, 400, pal.onSurfaceVariant);
  column->addWidget(subtitle);
  countdown_ = new QLabel(holder);
  countdown_->setObjectName(QStringLiteral("guestSignatureCountdown"));
  countdown_->setAlignment(Qt::AlignCenter);
  selfServiceTextStyle(countdown_, 14, 600, pal.error);
  countdown_->hide();
  column->addWidget(countdown_);

  if (showTip_) {
    auto* amountLine = new QLabel(t("amount_label") + QStringLiteral(": ") + guest_tip::moneyShown(tipBase_), holder);
    amountLine->setAlignment(Qt::AlignCenter);
    selfServiceTextStyle(amountLine, 15, 500, pal.onSurface);
    column->addWidget(amountLine);
    auto* wrap = new GuestCentredWrap(8, 8);
    // Runs one step past the presets: the extra last chip is "no tip". With three percents, chips
    // 0 to 2 are presets and chip 3 is "no tip".
    for (std::size_t i = 0; i <= percents_.size(); ++i) {
      const bool noTip = i == percents_.size();
      const double tip = noTip ? 0 : guest_tip::tipForPercent(tipBase_, percents_[i]);
      auto* chip = new QPushButton(holder);
      chip->setObjectName(QStringLiteral("guestSignatureChip"));
      chip->setFocusPolicy(Qt::NoFocus);
      chip->setCursor(Qt::PointingHandCursor);
      auto* inner = new QVBoxLayout(chip);
      inner->setContentsMargins(14, 6, 14, 6);
      inner->setSpacing(0);
      auto* label = new QLabel(noTip ? t("no_tip") : guest_tip::percentLabel(percents_[i]), chip);
      label->setObjectName(QStringLiteral("guestSignatureChipLabel"));
      inner->addWidget(label, 0, Qt::AlignCenter);
      // Chips worth nothing get no amount line, so code that looks up this label must cope with
      // its absence.
      if (tip > 0) {
        auto* money = new QLabel(guest_tip::moneyShown(tip), chip);
        money->setObjectName(QStringLiteral("guestSignatureChipAmount"));
        inner->addWidget(money, 0, Qt::AlignCenter);
      }
      // The labels lie on top of the button and would otherwise be the widgets under the pointer,
      // so mouse events are let through to the chip.
      for (QLabel* l : chip->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
      chip->setMinimumSize(76, 48);
      const int index = static_cast<int>(i);
      connect(chip, &QPushButton::clicked, this, [this, index, noTip] { noTip ? selectNoTip() : selectTipPercent(index); });
      wrap->addWidget(chip);
      // The order matters: `paintChips` takes `chips_[i]` to belong to `percents_[i]` and the last
      // entry to be "no tip".
      chips_.push_back(chip);
    }
    column->addLayout(wrap);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (!handheld) row->addStretch(1);
    auto* label = new QLabel(t("tip_label"), holder);
    selfServiceTextStyle(label, 15, 500, pal.onSurface);
    row->addWidget(label);
    auto* box = new QFrame(holder);
    box->setObjectName(QStringLiteral("guestSignatureTipBox"));
    box->setStyleSheet(QStringLiteral("#guestSignatureTipBox { border: 1px solid %1; border-radius: 8px; background: %2; }")
                           .arg(ui::css(pal.outline), ui::css(pal.surface)));
    box->setFixedWidth(handheld ? 90 : 100);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(8, 2, 8, 2);
    boxRow->setSpacing(0);
    auto* prefix = new QLabel(QStringLiteral("$ "), box);
    selfServiceTextStyle(prefix, 16, 700, pal.onSurface, QStringLiteral(" border: none; background: transparent;"));
    boxRow->addWidget(prefix);
    tipField_ = new QLineEdit(box);
    tipField_->setObjectName(QStringLiteral("guestSignatureTipField"));
    tipField_->setAlignment(Qt::AlignCenter);
    tipField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    selfServiceTextStyle(tipField_, 16, 700, pal.onSurface, QStringLiteral(" border: none; background: transparent;"));
    boxRow->addWidget(tipField_, 1);
    row->addWidget(box);
    if (handheld) row->addStretch(1);
    else row->addSpacing(12);
    total_ = new QLabel(holder);
    total_->setObjectName(QStringLiteral("guestSignatureTotal"));
    selfServiceTextStyle(total_, 16, 700, pal.primary);
    row->addWidget(total_);
    if (!handheld) row->addStretch(1);
    column->addLayout(row);
    // `textChanged` fires for typing and for `setText` alike, so `filling_` tells them apart. Only
    // typing restarts the countdown and drops the chip selection to -1, meaning a custom tip. The
    // chips and the total are repainted in both cases.
    connect(tipField_, &QLineEdit::textChanged, this, [this] {
      if (!filling_) {
        resetTimer();
        selectedTipIndex_ = -1;
      }
      paintChips();
    });
    auto* rule = new QFrame(holder);
    ui::setRole(rule, "divider");
    rule->setFixedHeight(1);
    column->addWidget(rule);
  }

  pad_ = new SignaturePad(holder);
  if (handheld) pad_->setFixedHeight(180);
  else pad_->setMinimumHeight(120);
  pad_->onStrokeStart = [this] { resetTimer(); };
  pad_->onChanged = [this] { refresh(); };
  // Stretch 1 gives the tableside pad the height left over in the fixed card; the handheld pad
  // keeps its own 180.
  column->addWidget(pad_, handheld ? 0 : 1);

  auto* buttons = new QHBoxLayout;
  clear_ = new QPushButton(QStringLiteral("↻  ") + t("clear"), holder);
  clear_->setObjectName(QStringLiteral("guestSignatureClear"));
  ui::setRole(clear_, "text");
  confirm_ = new QPushButton(QStringLiteral("✓  ") + t("confirm"), holder);
  confirm_->setObjectName(QStringLiteral("guestSignatureConfirm"));
  ui::setRole(confirm_, "filled");
  confirm_->setMinimumHeight(42);
  for (QPushButton* b : {clear_, confirm_}) b->setFocusPolicy(Qt::NoFocus);
  buttons->addWidget(clear_);
  buttons->addStretch(1);
  buttons->addWidget(confirm_);
  column->addLayout(buttons);
  // The pad stays silent when cleared, so the refresh here is what disables the confirm button
  // again.
  connect(clear_, &QPushButton::clicked, this, [this] {
    resetTimer();
    pad_->clear();
    refresh();
  });
  connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });

  if (showTip_) {
    // Comes after the chips, the field and the total have been built, because filling the field
    // repaints all of them.
    selectedTipIndex_ = guest_tip::initialPreset(percents_.size());
    updateCustomTipFromSelection();
  }
  // Puts the confirm button in its starting state: disabled, as the pad is still empty.
  refresh();
  // Nobody confirmed: no signature (whatever is drawn) and no tip.
  startCountdown([this] { refresh(); }, [this] { finish(SignatureResult{}); });
}

// An answer of another type, or none at all, makes the cast return null, and the caller then gets
// an empty result instead of an exception.
QCoro::Task<SignatureResult> SignatureDialog::run(SignatureDialog* dialog) {
  const std::any answer = co_await OrderDialogFrame::run(dialog);
  if (const auto* result = std::any_cast<SignatureResult>(&answer)) co_return *result;
  co_return SignatureResult{};
}

// Reads the field and not the selected chip, so a typed tip and a preset are treated the same.
double SignatureDialog::currentTip() const { return tipField_ ? guest_tip::parseTip(tipField_->text()) : 0.0; }

QString SignatureDialog::totalText() const { return total_ ? total_->text() : QString(); }

// Asks `isHidden`, not `isVisible`: the latter is also false while the dialog itself isn't shown,
// whereas this only reflects what `refresh` decided.
QString SignatureDialog::countdownText() const { return countdown_->isHidden() ? QString() : countdown_->text(); }

void SignatureDialog::selectTipPercent(int index) {
  resetTimer();
  selectedTipIndex_ = index;
  updateCustomTipFromSelection();
}

// Selection -2 stands for a deliberate "no tip", distinct from -1 for a typed one, so that typing
// 0 doesn't light up the chip. The repaint is called directly because setting the text already in
// the field emits no signal.
void SignatureDialog::selectNoTip() {
  resetTimer();
  selectedTipIndex_ = -2;
  filling_ = true;
  tipField_->setText(QStringLiteral("0.00"));
  filling_ = false;
  paintChips();
}

// Does nothing for -1 and -2, which have no percent behind them. The flag around `setText` keeps
// the field's handler from taking the change for typing, which would deselect the chip just
// chosen.
void SignatureDialog::updateCustomTipFromSelection() {
  if (selectedTipIndex_ < 0 || selectedTipIndex_ >= static_cast<int>(percents_.size())) return;
  filling_ = true;
  tipField_->setText(
      guest_tip::fieldText(guest_tip::tipForPercent(tipBase_, percents_[static_cast<std::size_t>(selectedTipIndex_)])));
  filling_ = false;
  paintChips();
}

// Restyles every chip from `selectedTipIndex_` and renews the total, so it has to run after any
// change to the selection or the field.
void SignatureDialog::paintChips() {
  const ui::Palette& pal = ui::paletteOf(this);
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    const bool noTip = i + 1 == chips_.size();
    const bool selected = noTip ? selectedTipIndex_ == -2 : static_cast<int>(i) == selectedTipIndex_;
    chips_[i]->setProperty("selected", selected);
    chips_[i]->setStyleSheet(
        QStringLiteral("QPushButton#guestSignatureChip { background: %1; border: %2px solid %3; border-radius: 10px; }")
            .arg(ui::css(selected ? pal.primaryContainer : pal.surface))
            .arg(selected ? 2 : 1)
            .arg(ui::css(selected ? pal.primary : ui::withAlpha(pal.outline, 0.3))));
    const QColor ink = selected ? pal.onPrimaryContainer : pal.onSurface;
    if (auto* l = chips_[i]->findChild<QLabel*>(QStringLiteral("guestSignatureChipLabel")))
      selfServiceTextStyle(l, 15, 700, ink);
    if (auto* l = chips_[i]->findChild<QLabel*>(QStringLiteral("guestSignatureChipAmount")))
      selfServiceTextStyle(l, 12, 400, ink);
  }
  // The tip is added to the amount being paid, not to the tip base: 50 with a tip of 8 shows 58
  // even if the percentages were taken from 40.
  if (total_)
    total_->setText(texts_.text(QStringLiteral("total_label")) + QLatin1Char(' ') +
                    guest_tip::moneyShown(amount_ + currentTip()));
}

// Called on countdown ticks, on new strokes and after clearing. The seconds only appear near the
// end: with 16 left the label is hidden, with 15 it shows.
void SignatureDialog::refresh() {
  confirm_->setEnabled(!pad_->strokes().empty());
  const int left = secondsLeft();
  countdown_->setVisible(left <= 15);
  if (left <= 15) countdown_->setText(texts_.auto_close_seconds(QString::number(left)));
}

// Gives no signature when nothing is drawn, when the pad isn't on screen or has no size, or when
// the image can't be made or encoded. Callers can't tell these cases apart.
std::optional<QByteArray> SignatureDialog::captureSignature() const {
  if (pad_->strokes().empty() || !pad_->isVisible()) return std::nullopt;
  const QSize logical = pad_->size();
  if (logical.isEmpty()) return std::nullopt;
  // Rendered at twice the size for sharper lines: a pad of 400 by 180 becomes 800 by 360 pixels.
  // The device pixel ratio must be set before rendering, or the pad would fill only the upper left
  // quarter.
  QImage image(logical * 2, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.setDevicePixelRatio(2.0);
  image.fill(Qt::transparent);
  // `DrawChildren` alone leaves out the window background, so the corners beyond the outline stay
  // transparent. The white box and the border are part of the image, since the pad's own painting
  // draws them.
  pad_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
  return bytes;
}

void SignatureDialog::confirm() {
  // The countdown may have ended the dialog already, or the button may be pressed twice; the first
  // outcome stands.
  if (outcome()->done()) return;
  SignatureResult result;
  result.signature = captureSignature();
  // The tip is read at this moment, so the last text in the field counts even if it came from a
  // chip and was edited afterwards.
  result.tip = showTip_ ? currentTip() : 0.0;
  finish(result);
}

// Asks for no tip, so only the signature is passed on. An empty return covers both a guest who
// never confirmed and a capture that failed.
QCoro::Task<std::optional<QByteArray>> showTableSideSignatureDialog(QWidget* over, l10n::AppLocalizations texts,
                                                                    TimerFactory* timers) {
  auto* dialog = new SignatureDialog(over, SignatureDialogCopy::tableside, false, {}, 0, texts, timers);
  const SignatureResult result = co_await SignatureDialog::run(dialog);
  co_return result.signature;
}

// The returned optional is always filled, even when nobody confirmed. Callers have to look at the
// signature inside it to learn whether the guest signed.
QCoro::Task<std::optional<SignatureResult>> showTableSideSignatureWithTipDialog(
    QWidget* over, std::vector<double> percents, double amount, l10n::AppLocalizations texts, TimerFactory* timers,
    std::optional<double> tipBase) {
  auto* dialog = new SignatureDialog(over, SignatureDialogCopy::tableside, true, std::move(percents), amount, texts,
                                     timers, tipBase);
  co_return co_await SignatureDialog::run(dialog);
}

QCoro::Task<std::optional<QByteArray>> showHandheldPaySignatureDialog(QWidget* over, l10n::AppLocalizations texts,
                                                                      TimerFactory* timers) {
  auto* dialog = new SignatureDialog(over, SignatureDialogCopy::handheld, false, {}, 0, texts, timers);
  const SignatureResult result = co_await SignatureDialog::run(dialog);
  co_return result.signature;
}

// Repacks the result into the handheld's own type. Here too the outer optional always holds a
// value, and a missing signature is the sign that nothing was captured.
QCoro::Task<std::optional<HandheldSignatureResult>> showHandheldPaySignatureWithTipDialog(
    QWidget* over, std::vector<double> percents, double amount, l10n::AppLocalizations texts, TimerFactory* timers,
    std::optional<double> tipBase) {
  auto* dialog = new SignatureDialog(over, SignatureDialogCopy::handheld, true, std::move(percents), amount, texts,
                                     timers, tipBase);
  const SignatureResult result = co_await SignatureDialog::run(dialog);
  co_return HandheldSignatureResult{result.signature, result.tip};
}

}  // namespace kestrio
