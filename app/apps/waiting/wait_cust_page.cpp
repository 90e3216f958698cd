/*
 * Lets a guest put a party on the waiting list and starts a confirmation text. The constructor
 * makes the inputs once; rebuild() makes everything around them anew when the shape, keyboard or
 * colours change and moves the inputs across, so typed text survives. Enter and the join button
 * both lead to _submitSignIn(), which checks the input, adds the entry through the session, starts
 * the text without waiting for it and then closes the form. The back button goes through exit(),
 * which needs access granted first. Both coroutines check that the page still exists after they
 * wait.
 */
#include "app/apps/waiting/wait_cust_page.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/waiting/models/phone_number_formatter.h"
#include "app/apps/waiting/models/waitlist_view.h"
#include "app/platform/haptic_feedback.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/store/snack.h"
#include "app/utils/log.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kWaitCustTag = QStringLiteral("WaitCustPage");
constexpr int kWaitCustDefaultMs = 4000;
// The guest reads the thanks before the form leaves.
constexpr int kWaitCustCloseDelayMs = 500;

using WaitCustSender = std::function<QCoro::Task<std::optional<QString>>(QString phone, QString body)>;

// Not awaited by the form: the guest sees nothing of how the text went.
QCoro::Task<> waitCustConfirm(WaitCustSender send, QString digits, QString body) {
  // The task is created inside the try and awaited after it, so the catch deals with a missing
  // sender or one that throws as it is called. The optional carries the task from one block to the
  // other.
  std::optional<QCoro::Task<std::optional<QString>>> sending;
  try {
    if (!send) throw std::runtime_error("no way to send texts");
    sending.emplace(send(digits, body));
  } catch (const std::exception& e) {
    loge(kWaitCustTag, QStringLiteral("Waitlist confirmation SMS setup failed"), QString::fromUtf8(e.what()));
    co_return;
  }
  // No value means the text was sent; a value is the error to log.
  const std::optional<QString> error = co_await std::move(*sending);
  if (error)
    loge(kWaitCustTag, QStringLiteral("Waitlist confirmation SMS failed"), *error);
  else
    logi(kWaitCustTag, QStringLiteral("Waitlist confirmation SMS sent to %1").arg(digits));
}

// Plain text keeps a store name with markup characters in it from being read as rich text.
QLabel* waitCustLabel(const QString& text, const char* role = nullptr, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Sizes go in the label's own sheet: the page's sheet would override a font set on it.
QLabel* waitCustSized(QLabel* label, int px, bool bold = false, const QColor& colour = QColor()) {
  // The whole sheet is replaced, so calling this again on a label that is kept, as rebuild() does
  // with the party count, leaves nothing of the former size behind.
  QString sheet = QStringLiteral("font-size: %1px; font-weight: %2;")
                      .arg(px)
                      .arg(bold ? QStringLiteral("bold") : QStringLiteral("normal"));
  // The default colour is invalid and adds no rule, which leaves the colour to the label's role or
  // its parents.
  if (colour.isValid()) sheet += QStringLiteral(" color: %1;").arg(ui::css(colour));
  label->setStyleSheet(sheet);
  return label;
}

}  // namespace

WaitCustPage::WaitCustPage(WaitlistPageDeps deps, WaitCustNav nav, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), nav_(std::move(nav)) {
  setObjectName(QStringLiteral("waitCustPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  bar_ = new AppBar(QStringLiteral("Join Waitlist"), true, this);
  bar_->setObjectName(QStringLiteral("waitCustAppBar"));
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  connect(bar_, &AppBar::backRequested, this, [this] { runDetached(exit()); });
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root_->addWidget(bar_);

  // The inputs belong to the page at first and are handed from body to body by rebuild(). Their
  // signals are connected here once, so a rebuild must not connect them again.
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("waitCustName"));
  name_->setPlaceholderText(QStringLiteral("Enter your name"));
  connect(name_, &QLineEdit::returnPressed, this, [this] { runDetached(_submitSignIn()); });
  phone_ = new QLineEdit(this);
  phone_->setObjectName(QStringLiteral("waitCustPhone"));
  phone_->setPlaceholderText(QStringLiteral("(555) 123-4567"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // textEdited comes only from the user's own edits, so the setText() below doesn't call this
  // handler again.
  connect(phone_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const PhoneFieldEdit edit = PhoneNumberFormatter::formatEditUpdate(text);
    phone_->setText(edit.text.left(PhoneNumberFormatter::kMaxLength));
    // Must follow setText(), which moves the cursor to the end; otherwise an edit in the middle of
    // the number would throw the guest out of place.
    phone_->setCursorPosition(edit.cursor);
  });
  connect(phone_, &QLineEdit::returnPressed, this, [this] { runDetached(_submitSignIn()); });
  // A text pasted beyond the field's limit is cut before textEdited sees it: the limit
  // applies after the formatter, so the field takes the whole paste.
  phone_->setMaxLength(32);
  minus_ = new QToolButton(this);
  minus_->setObjectName(QStringLiteral("waitCustMinus"));
  minus_->setText(QStringLiteral("−"));
  plus_ = new QToolButton(this);
  plus_->setObjectName(QStringLiteral("waitCustPlus"));
  plus_->setText(QStringLiteral("+"));
  connect(minus_, &QToolButton::clicked, this, [this] { changePartySize(-1); });
  connect(plus_, &QToolButton::clicked, this, [this] { changePartySize(1); });
  count_ = waitCustLabel(QString::number(_partySize), nullptr, "waitCustSize");
  count_->setParent(this);
  // A keyboard that appears, goes or changes height alters the room needed under the form, which
  // rebuild() works out.
  if (auto* method = QGuiApplication::inputMethod())
    connect(method, &QInputMethod::keyboardRectangleChanged, this, &WaitCustPage::rebuild);
  // Comes last because it lays out all the inputs made above.
  rebuild();
}

void WaitCustPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  name_->setFocus();
}

void WaitCustPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only crossing a limit costs a rebuild. From 1024 by 720 to 1100 by 700 nothing changes; a
  // height of 590 turns the compact sizes on. A square page counts as portrait.
  const bool landscape = width() > height();
  const bool compact = height() < 600;
  if (landscape == landscape_ && compact == compact_) return;
  rebuild();
}

void WaitCustPage::changePartySize(int delta) {
  // The clamped result is compared, not the delta: at a limit nothing changes and there is no
  // haptic click, and a step of 2 from one below the maximum adds just one.
  const int next = std::clamp(_partySize + delta, kMinParty, kMaxParty);
  if (next == _partySize) return;
  haptic_feedback::selectionClick();
  _partySize = next;
  count_->setText(QString::number(_partySize));
  minus_->setEnabled(_partySize > kMinParty);
  plus_->setEnabled(_partySize < kMaxParty);
}

// One theme change can bring several style and palette events. The colours of the last build tell
// whether there is anything to redraw, and the flag folds further events into the rebuild already
// queued. It is put off to the event loop, so the child widgets aren't replaced while the event is
// still being delivered.
void WaitCustPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::StyleChange && event->type() != QEvent::PaletteChange) return;
  const ui::Palette& palette = ui::paletteOf(this);
  if (redrawQueued_ || (palette.primary == builtPrimary_ && palette.surface == builtSurface_)) return;
  redrawQueued_ = true;
  QPointer<WaitCustPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->redrawQueued_ = false;
    self->rebuild();
  });
}

void WaitCustPage::rebuild() {
  // changeEvent() compares against these two, so they must be renewed at each build or later
  // events would keep asking for another.
  builtPrimary_ = ui::paletteOf(this).primary;
  builtSurface_ = ui::paletteOf(this).surface;
  landscape_ = width() > height();
  compact_ = height() < 600;
  const ui::Palette& palette = ui::paletteOf(this);
  const int scale = compact_ ? 1 : 0;  // compact only shrinks
  // Picks one of two fixed sizes, regular first and compact second; nothing is scaled in
  // proportion.
  auto px = [scale](int regular, int small) { return scale ? small : regular; };

  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("waitCustBody"));
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* holder = new QWidget;
  auto* centre = new QHBoxLayout(holder);
  const QInputMethod* method = QGuiApplication::inputMethod();
  // Room for the on-screen keyboard plus a gap of 16, or 0 while it is hidden. A keyboard 300 high
  // at regular size gives a bottom margin of 24 + 316 = 340, so the last controls can be scrolled
  // clear of it.
  const int keyboard = method && method->isVisible() ? static_cast<int>(method->keyboardRectangle().height()) + 16 : 0;
  centre->setContentsMargins(16, px(24, 12), 16, px(24, 12) + keyboard);
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("waitCustForm"));
  form->setMaximumWidth(landscape_ ? 800 : 600);
  centre->addWidget(form);
  auto* column = new QVBoxLayout(form);
  column->setSpacing(px(20, 10));

  // 1. The welcome.
  auto* icon = waitCustSized(waitCustLabel(iconGlyph(QStringLiteral("group"))), px(64, 40), false, palette.primary);
  auto* heading =
      waitCustSized(waitCustLabel(QStringLiteral("Welcome to %1").arg(deps_.storeName), nullptr, "waitCustWelcome"),
                    px(26, 20), true);
  auto* line = waitCustSized(waitCustLabel(QStringLiteral("Add your party to the waiting list"), "caption"), px(16, 13));
  if (landscape_) {
    auto* welcome = new QHBoxLayout;
    welcome->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(heading);
    texts->addWidget(line);
    welcome->addLayout(texts, 1);
    column->addLayout(welcome);
  } else {
    for (QLabel* l : {icon, heading, line}) {
      l->setAlignment(Qt::AlignCenter);
      l->setWordWrap(true);
      column->addWidget(l);
    }
  }

  // 2 and 3. Name and phone.
  auto* fields = new QVBoxLayout;
  fields->setSpacing(px(12, 6));
  fields->addWidget(waitCustLabel(iconGlyph(QStringLiteral("person")) + QStringLiteral(" Name"), "fieldlabel"));
  fields->addWidget(name_);
  fields->addWidget(waitCustLabel(iconGlyph(QStringLiteral("phone")) + QStringLiteral(" Phone Number"), "fieldlabel"));
  fields->addWidget(phone_);
  fields->addWidget(waitCustLabel(compact_ ? QStringLiteral("We'll text you")
                                           : QStringLiteral("We'll send you a text when your table is ready"),
                                  "caption", "waitCustPhoneNote"));
  // These two outlive the body, so both sizes are set at every build, also when going back from
  // compact to regular.
  for (QLineEdit* f : {name_, phone_}) {
    f->setStyleSheet(QStringLiteral("font-size: %1px;").arg(px(18, 15)));
    f->setMinimumHeight(px(48, 38));
  }

  // 4. Party size.
  auto* party = new QVBoxLayout;
  party->setSpacing(px(8, 4));
  auto* caption = waitCustLabel(QStringLiteral("Party Size"), "strong");
  caption->setAlignment(Qt::AlignCenter);
  party->addWidget(caption);
  auto* picker = new QHBoxLayout;
  picker->addStretch();
  for (QToolButton* b : {minus_, plus_}) {
    // The radius below is half of this side, 28 of 56 or 22 of 44, which makes the buttons round.
    b->setFixedSize(px(56, 44), px(56, 44));
    // Each arg() call fills the lowest markers still left, so the order of the calls must follow
    // the numbers: radius, the two colours, font size, disabled colour.
    b->setStyleSheet(QStringLiteral("QToolButton { border-radius: %1px; background: %2; color: %3; font-size: %4px; }"
                                    "QToolButton:disabled { color: %5; }")
                         .arg(px(28, 22))
                         .arg(ui::css(palette.primaryContainer), ui::css(palette.onPrimaryContainer))
                         .arg(px(28, 22))
                         .arg(ui::css(palette.outlineVariant)));
  }
  picker->addWidget(minus_);
  auto* tile = new QFrame;
  tile->setObjectName(QStringLiteral("waitCustSizeTile"));
  tile->setAttribute(Qt::WA_StyledBackground);
  // The object name keeps the rule to the tile. A plain QFrame rule would also match the labels
  // inside, as QLabel is a QFrame, and tint them a second time.
  tile->setStyleSheet(QStringLiteral("QFrame#waitCustSizeTile { background: %1; border-radius: 16px; }")
                          .arg(ui::css(ui::withAlpha(palette.primary, 0.1))));
  auto* tileColumn = new QVBoxLayout(tile);
  tileColumn->setContentsMargins(px(24, 16), px(8, 4), px(24, 16), px(8, 4));
  auto* people = waitCustSized(waitCustLabel(iconGlyph(QStringLiteral("people"))), px(24, 18));
  people->setAlignment(Qt::AlignCenter);
  waitCustSized(count_, px(40, 30), true, palette.primary);
  count_->setAlignment(Qt::AlignCenter);
  tileColumn->addWidget(people);
  tileColumn->addWidget(count_);
  picker->addWidget(tile);
  picker->addWidget(plus_);
  picker->addStretch();
  party->addLayout(picker);
  // Needed here as well as in changePartySize(), since the first build comes before any change of
  // size.
  minus_->setEnabled(_partySize > kMinParty);
  plus_->setEnabled(_partySize < kMaxParty);

  if (landscape_) {
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    row->addLayout(fields, 1);
    row->addLayout(party, 1);
    column->addLayout(row);
  } else {
    column->addLayout(fields);
    column->addLayout(party);
  }

  // 5. The button.
  auto* join = new QPushButton(QStringLiteral("✔  Join Waitlist"));
  join->setObjectName(QStringLiteral("waitCustJoin"));
  ui::setRole(join, "filled");
  join->setMinimumHeight(px(56, 44));
  join->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(px(18, 15)));
  // The button is new in each body, so unlike the inputs it is connected at each build.
  connect(join, &QPushButton::clicked, this, [this] { runDetached(_submitSignIn()); });
  column->addWidget(join);
  column->addStretch();
  // The scroll area takes ownership of the holder, which had no parent until now.
  scroll->setWidget(holder);

  // The fields and the size controls moved to the new body above.
  if (body_) {
    // The old body may go only after the new one has taken over the inputs; deleted earlier, it
    // would take them along as its children.
    root_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  root_->addWidget(body_, 1);
  body_->show();
}

// Without a snack host the message is dropped silently, so callers needn't check for one.
void WaitCustPage::message(const QString& text, std::optional<QColor> colour, int ms) {
  if (!deps_.snacks) return;
  SnackBar bar;
  bar.message = text;
  bar.background = colour;
  bar.durationMs = ms;
  deps_.snacks->showSnackBar(std::move(bar));
}

QCoro::Task<> WaitCustPage::_submitSignIn() {
  QPointer<WaitCustPage> self(this);
  // One sign-in at a time: a second Enter during the insert would add the party twice.
  if (submitting_) co_return;
  // Trimmed first, so a name of spaces alone counts as empty.
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    message(QStringLiteral("Please enter your name"), std::nullopt, kWaitCustDefaultMs);
    co_return;
  }
  const QString shownPhone = phone_->text().trimmed();
  const QString digits = phoneDigits(shownPhone);
  if (digits.size() < 10) {
    message(QStringLiteral("Please enter a valid 10-digit phone number"), std::nullopt, kWaitCustDefaultMs);
    co_return;
  }
  if (!deps_.session) {
    message(QStringLiteral("Waitlist not available"), std::nullopt, kWaitCustDefaultMs);
    co_return;
  }
  haptic_feedback::mediumImpact();
  // Set only once the checks have passed, so a rejected form can be sent again at once. Nothing is
  // awaited between the test of this flag and here, so a second submit can't slip in between.
  submitting_ = true;
  // The size buttons still work during the insert. The copy keeps the entry, the text and the
  // thanks on the same number.
  const int party = _partySize;
  WaitlistSession* session = deps_.session;
  const bool added = co_await session->addEntry(name, party, digits);
  // The page may have been deleted during the wait, so this test has to come before any use of a
  // member.
  if (!self) co_return;
  if (!added) {
    // Opens the form for another try, with what the guest typed still in the fields.
    submitting_ = false;
    message(QStringLiteral("Failed to add to waitlist. Please try again."), waitlist_view::red(), kWaitCustDefaultMs);
    co_return;
  }
  // Added: the form stays shut until it closes, or a tap during the thanks adds the party again.
  WaitCustSender send = deps_.sendSms;
  // A sender supplied with the dependencies takes precedence; the session's own is the fallback.
  if (!send) {
    QPointer<WaitlistSession> held(session);
    // The pointer is held in the lambda object, not in the coroutine it starts, so the lambda must
    // outlive the task. waitCustConfirm() sees to that by taking its sender by value. A session
    // gone before the text starts is reported as an error.
    send = [held](QString phone, QString body) -> QCoro::Task<std::optional<QString>> {
      if (!held) co_return QStringLiteral("the store closed");
      co_return co_await held->sendSms(std::move(phone), std::move(body));
    };
  }
  // All three values go into one arg() call, which fills the markers in a single pass. With
  // chained calls, a name containing "%2" would be taken for a marker.
  const QString body = QStringLiteral(
                           "Hi %1, you're on the waitlist at %2 (party of %3). We'll text you when your table is ready!")
                           .arg(name, deps_.storeName, QString::number(party));
  runDetached(waitCustConfirm(std::move(send), digits, body));
  message(QStringLiteral("Thanks %1! Party of %2 added to waitlist. We'll text you at %3").arg(name, QString::number(party), shownPhone),
          waitlist_view::green(), 2000);
  // The thanks are asked to stay for 2000 ms and the form for only 500, so the message is meant to
  // outlast it. With the page as context, the timer is dropped if the page goes first.
  QTimer::singleShot(kWaitCustCloseDelayMs, this, [self] {
    if (self && self->nav_.close) self->nav_.close();
  });
}

QCoro::Task<> WaitCustPage::exit() {
  QPointer<WaitCustPage> self(this);
  // With no access handler the answer is no, so the back button then does nothing.
  const bool granted = nav_.requestAccess ? co_await nav_.requestAccess(QStringLiteral("wait_cust_exit")) : false;
  if (!self || !granted) co_return;
  if (nav_.go) nav_.go(R::store(deps_.storeId));
}

}  // namespace kestrio
