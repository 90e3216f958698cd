/*
 * Builds the tip dialog, keeps the tip field and the highlighted preset in step, and turns the
 * guest's choice into an optional amount. The text of the field is the one source of the tip:
 * choosing a preset writes its money there, and Continue reads it back. Typing there drops the
 * highlight, and filling_ tells the dialog's own writes from the guest's. The buttons and the end
 * of the countdown close the dialog through finish() with a std::optional<double>, which run()
 * unpacks for the show functions at the end.
 */
#include "app/apps/kiosk/dialogs/tip_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/kiosk/dialogs/guest_tip_rules.h"
#include "app/apps/kiosk/widgets/self_service_text.h"

namespace kestrio {

namespace {

// The tip field: bold centred text after a fixed "$ ", in an outlined box.
QLineEdit* tipDialogField(QWidget* parent, QHBoxLayout* row, int width, const ui::Palette& pal) {
  auto* box = new QFrame(parent);
  // The style sheet's selector matches this name, so the border and background stay on the box; a
  // bare declaration would pass down to the prefix and the field inside it.
  box->setObjectName(QStringLiteral("guestTipFieldBox"));
  box->setStyleSheet(QStringLiteral("#guestTipFieldBox { border: 1px solid %1; border-radius: 8px; background: %2; }")
                         .arg(ui::css(pal.outline), ui::css(pal.surface)));
  auto* inner = new QHBoxLayout(box);
  inner->setContentsMargins(10, 4, 10, 4);
  inner->setSpacing(0);
  auto* prefix = new QLabel(QStringLiteral("$ "), box);
  selfServiceTextStyle(prefix, 18, 700, pal.onSurface, QStringLiteral(" border: none; background: transparent;"));
  inner->addWidget(prefix);
  auto* field = new QLineEdit(box);
  field->setObjectName(QStringLiteral("guestTipField"));
  field->setAlignment(Qt::AlignCenter);
  // A hint for on-screen keyboards that filters nothing: letters can still arrive from other
  // input, and parseTip() gets the text as it stands.
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  selfServiceTextStyle(field, 18, 700, pal.onSurface, QStringLiteral(" border: none; background: transparent;"));
  inner->addWidget(field, 1);
  // A width of 0 means no fixed size: the box takes stretch 1 and fills the rest of the row, as in
  // the handheld copy. With 120 it stays 120 wide at stretch 0.
  if (width > 0) box->setFixedWidth(width);
  row->addWidget(box, width > 0 ? 0 : 1);
  return field;
}

}  // namespace

// The order of construction matters: the field, the preset buttons and the countdown label must
// exist before the first preset is filled in and the countdown starts, since those steps write to
// them. The body works with percents_, the list guest_tip::presets() returned, and not with the
// raw argument.
TipDialog::TipDialog(QWidget* over, TipDialogCopy copy, std::vector<double> percents, double amount,
                     TimerFactory* timers, l10n::AppLocalizations texts, std::optional<TipDialogFigures> figures)
    : GuestDialogFrame(over, copy == TipDialogCopy::handheld ? 400 : 500, timers),
      copy_(copy),
      percents_(guest_tip::presets(percents)),
      amount_(amount),
      texts_(texts) {
  setObjectName(QStringLiteral("guestTipDialog"));
  const bool handheld = copy_ == TipDialogCopy::handheld;
  const ui::Palette& pal = ui::paletteOf(over);
  auto t = [&](const char* key) { return texts_.text(QString::fromLatin1(key)); };
  auto* column = new QVBoxLayout(card());
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  auto* title = new QLabel(t("add_tip"), card());
  title->setObjectName(QStringLiteral("guestTipTitle"));
  title->setAlignment(Qt::AlignCenter);
  selfServiceTextStyle(title, 26, 700, pal.onSurface);
  column->addWidget(title);
  auto figureLine = [&](const QString& name, double money, const char* objectName) {
    auto* line = new QLabel(name + QStringLiteral(": ") + guest_tip::moneyShown(money), card());
    line->setObjectName(QString::fromLatin1(objectName));
    line->setAlignment(Qt::AlignCenter);
    selfServiceTextStyle(line, 17, 400, pal.onSurfaceVariant);
    column->addWidget(line);
  };
  // The presets' amount is the subtotal on every screen, as the counter's gratuity.
  figureLine(t("subtotal"), figures ? figures->subtotal : amount_, "guestTipSubtotal");
  // With a subtotal of 40 and a total of 43.20 both lines show, yet the presets are still worked
  // out on amount_, not on either figure.
  if (figures) figureLine(t("total"), figures->total, "guestTipTotal");
  countdown_ = new QLabel(card());
  countdown_->setObjectName(QStringLiteral("guestTipCountdown"));
  countdown_->setAlignment(Qt::AlignCenter);
  selfServiceTextStyle(countdown_, 15, 600, pal.error);
  countdown_->hide();
  column->addWidget(countdown_);

  QLayout* presets = nullptr;
  if (handheld) {
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    presets = rows;
  } else {
    presets = new GuestCentredWrap(12, 12);
  }
  for (std::size_t i = 0; i < percents_.size(); ++i) {
    // The same call as in updateCustomFromSelection(), so the money on the button and the amount
    // put in the field come from one calculation.
    const double tip = guest_tip::tipForPercent(amount_, percents_[i]);
    auto* button = new QPushButton(card());
    button->setObjectName(QStringLiteral("guestTipPreset"));
    button->setCursor(Qt::PointingHandCursor);
    // A tap on a preset leaves the keyboard focus where it was, for example in the tip field.
    button->setFocusPolicy(Qt::NoFocus);
    QBoxLayout* inner = handheld ? static_cast<QBoxLayout*>(new QHBoxLayout(button))
                                 : static_cast<QBoxLayout*>(new QVBoxLayout(button));
    inner->setContentsMargins(16, 10, 16, 10);
    inner->setSpacing(2);
    auto* label = new QLabel(guest_tip::percentLabel(percents_[i]), button);
    label->setObjectName(QStringLiteral("guestTipPresetLabel"));
    auto* money = new QLabel(guest_tip::moneyShown(tip), button);
    money->setObjectName(QStringLiteral("guestTipPresetAmount"));
    for (QLabel* l : {label, money}) {
      // The labels cover much of the button; letting the mouse through them makes the whole
      // surface one target.
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
      l->setAlignment(handheld ? Qt::AlignVCenter : Qt::AlignCenter);
    }
    inner->addWidget(label, handheld ? 1 : 0);
    inner->addWidget(money);
    if (handheld) button->setMinimumHeight(52);
    else button->setFixedSize(128, 84);
    const int index = static_cast<int>(i);
    connect(button, &QPushButton::clicked, this, [this, index] { selectPercent(index); });
    presets->addWidget(button);
    // presets_[i] belongs to percents_[i]. selectedIndex_ is used for both lists, so neither may
    // be reordered or filtered alone.
    presets_.push_back(button);
  }
  column->addLayout(presets);

  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(8);
  if (!handheld) fieldRow->addStretch(1);
  auto* fieldLabel = new QLabel(t("tip_amount"), card());
  selfServiceTextStyle(fieldLabel, 16, 500, pal.onSurface);
  fieldRow->addWidget(fieldLabel);
  field_ = tipDialogField(card(), fieldRow, handheld ? 0 : 120, pal);
  if (!handheld) fieldRow->addStretch(1);
  column->addLayout(fieldRow);
  // Runs for typed text and for setText() alike. The filling_ test keeps a preset's own write from
  // clearing the selection it has just made; a real edit restarts the countdown and leaves no
  // preset highlighted, even if the typed amount equals one.
  connect(field_, &QLineEdit::textChanged, this, [this] {
    if (filling_) return;
    resetTimer();
    selectedIndex_ = -1;
    paintPresets();
  });

  noTip_ = new QPushButton(t("no_tip"), card());
  noTip_->setObjectName(QStringLiteral("guestTipNoTip"));
  cancel_ = new QPushButton(t("dialog_cancel"), card());
  cancel_->setObjectName(QStringLiteral("guestTipCancel"));
  continue_ = new QPushButton(t("continue_payment"), card());
  continue_->setObjectName(QStringLiteral("guestTipContinue"));
  ui::setRole(continue_, "filled");
  continue_->setMinimumHeight(44);
  if (handheld) {
    column->addWidget(continue_);
    auto* pair = new QHBoxLayout;
    for (QPushButton* b : {noTip_, cancel_}) {
      // Outlined: the frame's line around the accent's text.
      b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                      "border-radius: 8px; font-weight: 600; }")
                           .arg(ui::css(pal.primary), ui::css(pal.outline)));
      b->setMinimumHeight(40);
      pair->addWidget(b, 1);
    }
    column->addLayout(pair);
  } else {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : {noTip_, cancel_}) {
      ui::setRole(b, "text");
      row->addWidget(b);
    }
    row->addWidget(continue_);
    column->addLayout(row);
  }
  for (QPushButton* b : {noTip_, cancel_, continue_}) b->setFocusPolicy(Qt::NoFocus);
  // The answer must be exactly a std::optional<double>, the type run() casts to. A plain 0.0 would
  // fail that cast and be taken for Cancel instead of No Tip.
  connect(noTip_, &QPushButton::clicked, this, [this] { finish(std::optional<double>(0.0)); });
  connect(cancel_, &QPushButton::clicked, this, [this] { finish(std::optional<double>()); });
  connect(continue_, &QPushButton::clicked, this, [this] { finish(std::optional<double>(currentTip())); });

  selectedIndex_ = guest_tip::initialPreset(percents_.size());
  // Fills the field from the starting preset, so Continue without another touch takes that
  // preset's tip. The textChanged connection is already live here, which is why filling_ matters
  // from the first fill on.
  updateCustomFromSelection();
  // Nobody chose: the payment goes back as by Cancel, with no tip and no charge.
  startCountdown([this] { tick(); }, [this] { finish(std::optional<double>()); });
}

QCoro::Task<std::optional<double>> TipDialog::run(TipDialog* dialog) {
  // The pointer form of any_cast gives null for an empty or differently typed answer instead of
  // throwing, so such an answer falls through to nullopt.
  const std::any answer = co_await OrderDialogFrame::run(dialog);
  // No answer at all (the window went away) counts as Cancel.
  if (const auto* tip = std::any_cast<std::optional<double>>(&answer)) co_return *tip;
  co_return std::nullopt;
}

// Reads the field and not the selected preset, so the tip taken is the amount the guest sees, as
// fieldText() wrote it or as it was typed.
double TipDialog::currentTip() const { return guest_tip::parseTip(field_->text()); }

// The countdown is restarted here because the field's own handler returns early while a preset
// fills it. An index outside the presets, such as 9 with three of them, leaves the text alone and
// highlights none.
void TipDialog::selectPercent(int index) {
  resetTimer();
  selectedIndex_ = index;
  updateCustomFromSelection();
}

void TipDialog::updateCustomFromSelection() {
  if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(percents_.size())) {
    // setText() emits textChanged before it returns, so the flag has to be up just around this
    // call. Left up, it would make later typing go unnoticed.
    filling_ = true;
    field_->setText(guest_tip::fieldText(
        guest_tip::tipForPercent(amount_, percents_[static_cast<std::size_t>(selectedIndex_)])));
    filling_ = false;
  }
  paintPresets();
}

// Restyles the whole row of presets, since a new selection changes two of them: the one chosen and
// the one left. The labels are found by object name, so the names given in the constructor must
// match those used here.
void TipDialog::paintPresets() {
  const ui::Palette& pal = ui::paletteOf(this);
  const bool handheld = copy_ == TipDialogCopy::handheld;
  for (std::size_t i = 0; i < presets_.size(); ++i) {
    const bool selected = static_cast<int>(i) == selectedIndex_;
    presets_[i]->setProperty("selected", selected);
    presets_[i]->setStyleSheet(
        QStringLiteral("QPushButton#guestTipPreset { background: %1; border: %2px solid %3; border-radius: 12px; }")
            .arg(ui::css(selected ? pal.primaryContainer : pal.surfaceContainerHigh))
            .arg(selected ? 2 : 1)
            .arg(ui::css(selected ? pal.primary : ui::withAlpha(pal.outline, 0.3))));
    const QColor ink = selected ? pal.onPrimaryContainer : pal.onSurface;
    if (auto* label = presets_[i]->findChild<QLabel*>(QStringLiteral("guestTipPresetLabel")))
      selfServiceTextStyle(label, handheld ? 18 : 24, 700, ink);
    if (auto* money = presets_[i]->findChild<QLabel*>(QStringLiteral("guestTipPresetAmount")))
      selfServiceTextStyle(money, handheld ? 17 : 15, handheld ? 600 : 400, ink);
  }
}

// At 16 seconds left the line is hidden, at 15 it appears. Visibility is set on each tick, so a
// line already showing goes away again once a touch has put the count back above 15.
void TipDialog::tick() {
  const int left = secondsLeft();
  countdown_->setVisible(left <= 15);
  if (left <= 15) {
    countdown_->setText(texts_.auto_close_seconds(QString::number(left)));
  }
  // A hidden label takes no room in the layout, so showing or hiding it changes the height the
  // card needs.
  placeCard();
}

// at() throws std::out_of_range for a bad index; -1 becomes a huge unsigned number and throws too.
QString TipDialog::presetLabel(int index) const {
  auto* l = presets_.at(static_cast<std::size_t>(index))->findChild<QLabel*>(QStringLiteral("guestTipPresetLabel"));
  return l ? l->text() : QString();
}

QString TipDialog::presetAmount(int index) const {
  auto* l = presets_.at(static_cast<std::size_t>(index))->findChild<QLabel*>(QStringLiteral("guestTipPresetAmount"));
  return l ? l->text() : QString();
}

// isHidden() looks at the label's own flag, whereas isVisible() would also be false while the
// dialog itself is not yet on screen.
QString TipDialog::countdownText() const { return countdown_->isHidden() ? QString() : countdown_->text(); }

// Not a coroutine itself: the dialog is built, and its countdown started, during this call and not
// when the caller first awaits the task.
QCoro::Task<std::optional<double>> showKioskTipDialog(QWidget* over, std::vector<double> percents, double amount,
                                                      l10n::AppLocalizations texts, TimerFactory* timers,
                                                      std::optional<TipDialogFigures> figures) {
  return TipDialog::run(
      new TipDialog(over, TipDialogCopy::selfService, std::move(percents), amount, timers, texts, figures));
}

QCoro::Task<std::optional<double>> showTableSideTipDialog(QWidget* over, std::vector<double> percents, double amount,
                                                          l10n::AppLocalizations texts, TimerFactory* timers,
                                                          std::optional<TipDialogFigures> figures) {
  return TipDialog::run(
      new TipDialog(over, TipDialogCopy::selfService, std::move(percents), amount, timers, texts, figures));
}

// Passes no figures, so this copy shows the amount as the subtotal and has no total line.
QCoro::Task<std::optional<double>> showHandheldPayTipDialog(QWidget* over, std::vector<double> percents, double amount,
                                                            l10n::AppLocalizations texts, TimerFactory* timers) {
  return TipDialog::run(new TipDialog(over, TipDialogCopy::handheld, std::move(percents), amount, timers, texts));
}

}  // namespace kestrio
