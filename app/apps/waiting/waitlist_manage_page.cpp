/*
 * Draws the host's waitlist as one body widget under a fixed app bar, and thrown away and built
 * again on each redraw. A change of filter, width class, theme colours, history state or the
 * session's entries ends in rebuild(), which reads the current members and makes the figures, the
 * filter chips and the list anew. The user's actions are coroutines that wait for a dialog, the
 * session or an SMS, then report through message(). The page can be deleted while one of them
 * waits, so they hold a QPointer to it and test that before they touch a member again. Status
 * changes and new entries are not written into the list here: the session's changed signal brings
 * them on screen.
 */
#include "app/apps/waiting/waitlist_manage_page.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/waiting/models/phone_number_formatter.h"
#include "app/apps/waiting/waitlist_dialog.h"
#include "app/platform/haptic_feedback.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/store/clock.h"
#include "app/state/store/snack.h"
#include "app/utils/log.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kManageTag = QStringLiteral("WaitlistManagePage");
// The test is strictly below: a page 499 pixels wide is narrow, one of 500 is not.
constexpr int kManageNarrow = 500;
constexpr int kManageDefaultMs = 4000;

// Plain text matters because names and notes typed by people are shown through it: a name such as
// <b>Al</b> appears as typed and is not read as markup. The label has no parent until a layout
// takes it in.
QLabel* manageLabel(const QString& text, const char* role = nullptr, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

QString manageColourText(const QColor& c) { return ui::css(c); }

}  // namespace

// The order counts: the bar and its two add buttons must exist before addButtonForWidth() looks
// them up, and narrow_ must be set before rebuild(), since the cards are laid out by it.
WaitlistManagePage::WaitlistManagePage(WaitlistPageDeps deps, std::function<void()> back, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), back_(std::move(back)) {
  setObjectName(QStringLiteral("waitlistManagePage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  bar_ = new AppBar(QStringLiteral("Waitlist Management"), true, this);
  bar_->setObjectName(QStringLiteral("waitlistManageAppBar"));
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (back_) back_();
  });
  // A tool button, drawn in the bar's colours like the toggles beside it.
  auto* addText = new QToolButton(bar_);
  addText->setObjectName(QStringLiteral("addCustomerButton"));
  addText->setText(iconGlyph(QStringLiteral("person")) + QStringLiteral("+  Add Customer"));
  auto* addIcon = new QToolButton(bar_);
  addIcon->setObjectName(QStringLiteral("addCustomerIcon"));
  addIcon->setText(iconGlyph(QStringLiteral("person")) + QStringLiteral("+"));
  addIcon->setToolTip(QStringLiteral("Add Customer"));
  // Both buttons stay in the bar for good and do the same thing; addButtonForWidth() shows the one
  // that fits.
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(addText), static_cast<QAbstractButton*>(addIcon)}) {
    connect(b, &QAbstractButton::clicked, this, [this] { _showAddCustomerDialog(); });
    bar_->addAction(b);
  }
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root_->addWidget(bar_);
  // The width before the first layout is provisional. resizeEvent() corrects the choice when the
  // real size falls on the other side of the limit.
  narrow_ = width() < kManageNarrow;
  addButtonForWidth();
  // Every change of today's entries, from here or another station, redraws the page.
  if (deps_.session) connect(deps_.session, &WaitlistSession::changed, this, &WaitlistManagePage::rebuild);
  rebuild();
}

// The wait times and the date picker's range both take the time from here, so a clock given in
// deps_ governs them together; without one the system clock is used.
QDateTime WaitlistManagePage::now() const { return (deps_.clock ? *deps_.clock : systemClock()).now(); }

// Finds the buttons by the object names set in the constructor and uses the results untested, so a
// name changed there must be changed here too. It must run after each change of narrow_.
void WaitlistManagePage::addButtonForWidth() {
  auto* text = bar_->findChild<QWidget*>(QStringLiteral("addCustomerButton"));
  auto* icon = bar_->findChild<QWidget*>(QStringLiteral("addCustomerIcon"));
  text->setVisible(!narrow_);
  icon->setVisible(narrow_);
  addButton_ = narrow_ ? icon : text;
}

void WaitlistManagePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = width() < kManageNarrow;
  // Redraws only when the limit is crossed: going from 520 to 480 pixels rebuilds the page, going
  // on to 450 leaves it to the layouts.
  if (narrow == narrow_) return;
  narrow_ = narrow;
  addButtonForWidth();
  rebuild();
}

// Keeps the chosen history date and its entries as they are. The HISTORY chip does not come
// through here but through _pickHistoryDate(), which sets the date along with the filter.
void WaitlistManagePage::setFilter(const QString& filter) {
  _filter = filter;
  rebuild();
}

// Without a snack store the text is dropped silently. An empty colour leaves the bar's background
// unset.
void WaitlistManagePage::message(const QString& text, std::optional<QColor> colour, int ms) {
  if (!deps_.snacks) return;
  SnackBar bar;
  bar.message = text;
  bar.background = colour;
  bar.durationMs = ms;
  deps_.snacks->showSnackBar(std::move(bar));
}

// Rebuilds after a theme change, because the colours are written into the style sheets as fixed
// values and would otherwise stay those of the old theme.
void WaitlistManagePage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::StyleChange && event->type() != QEvent::PaletteChange) return;
  const ui::Palette& palette = ui::paletteOf(this);
  // One theme switch can bring both a style and a palette event: the queued flag folds them into
  // one redraw, and the colour comparison drops events that leave primary and surface as they
  // were.
  if (redrawQueued_ || (palette.primary == builtPrimary_ && palette.surface == builtSurface_)) return;
  redrawQueued_ = true;
  QPointer<WaitlistManagePage> self(this);
  // The zero timer puts the redraw off until control is back in the event loop, so no widgets are
  // replaced while the change event is still being delivered.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared before the redraw, so a further theme change can queue the next one.
    self->redrawQueued_ = false;
    self->rebuild();
  });
}

// Replaces the whole body, so nothing that must last may live in its widgets: the filter, the date
// and the loading flags are members, and the dialogs are given the page as their host, not the
// body. The list's scroll position starts over.
void WaitlistManagePage::rebuild() {
  // Noted before the new widgets are made, so that change events raised while building compare
  // equal in changeEvent() and do not queue another redraw.
  builtPrimary_ = ui::paletteOf(this).primary;
  builtSurface_ = ui::paletteOf(this).surface;
  if (body_) {
    root_->removeWidget(body_);
    body_->hide();
    // Deletion has to wait: a click on a chip or on Retry reaches this point while that button, a
    // child of the old body, is still emitting its signal. Until then the old body is hidden and
    // out of the layout.
    body_->deleteLater();
  }
  // With no session the page draws as a day without entries, counted from this empty list.
  const std::vector<Json> none;
  const std::vector<Json>& today = deps_.session ? deps_.session->entries() : none;
  const waitlist_view::TodayCounts counts = waitlist_view::countsOf(today);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("waitlistBody"));
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(12);
  column->addWidget(statsRow(counts));
  column->addWidget(filterRow(counts));
  auto* rule = new QFrame(body_);
  ui::setRole(rule, "divider");
  column->addWidget(rule);
  // The stretch gives the list all the height that the figures and chips leave.
  column->addWidget(entryList(), 1);
  root_->addWidget(body_, 1);
  // A child made after its parent is already on screen stays hidden until it is shown.
  body_->show();
}

// The counts are today's whatever the filter, so the figures stand still while a past day is
// listed.
QWidget* WaitlistManagePage::statsRow(const waitlist_view::TodayCounts& counts) {
  const ui::Palette& palette = ui::paletteOf(this);
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  struct Stat {
    const char* name;
    QString icon;
    QString label;
    int value;
    QColor colour;
  };
  const Stat stats[] = {
      {"statWaiting", iconGlyph(QStringLiteral("hourglass_top")), QStringLiteral("Waiting"), counts.waiting,
       palette.primary},
      {"statSeated", QStringLiteral("✔"), QStringLiteral("Seated"), counts.seated, waitlist_view::green()},
      {"statTotal", iconGlyph(QStringLiteral("people")), QStringLiteral("Total Today"), counts.total,
       palette.onSurfaceVariant},
  };
  // _StatCard
  for (const Stat& s : stats) {
    auto* card = new QFrame;
    card->setObjectName(QString::fromLatin1(s.name));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card because QLabel is itself a QFrame: a bare QFrame rule would draw
    // the same border and fill around the three labels inside.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(QString::fromLatin1(s.name), manageColourText(ui::withAlpha(s.colour, 0.1)),
                                 manageColourText(ui::withAlpha(s.colour, 0.3))));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(2);
    auto* icon = manageLabel(s.icon);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(manageColourText(s.colour)));
    auto* value = manageLabel(QString::number(s.value));
    // Gives names such as statWaitingValue, built from the card's own name.
    value->setObjectName(QString::fromLatin1(s.name) + QStringLiteral("Value"));
    value->setStyleSheet(
        QStringLiteral("color: %1; font-size: 26px; font-weight: bold;").arg(manageColourText(s.colour)));
    auto* label = manageLabel(s.label, "caption");
    for (QLabel* l : {icon, value, label}) {
      l->setAlignment(Qt::AlignCenter);
      stack->addWidget(l);
    }
    // Equal stretch makes the three cards equally wide.
    line->addWidget(card, 1);
  }
  return row;
}

// The chips sit in a scroll area of fixed height, so on a narrow page they can be scrolled
// sideways and do not force the page wider.
QWidget* WaitlistManagePage::filterRow(const waitlist_view::TodayCounts& counts) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("waitlistFilters"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(52);
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(8);
  const bool past = _filter == QLatin1String("HISTORY");
  struct Chip {
    const char* name;
    const char* filter;
    QString label;
  };
  // The date shows only while history is the filter: May 3 gives "History (5/3)", and after a
  // switch to another chip the label is plain "History" again although the date is kept.
  const Chip chips[] = {
      {"chipWaiting", "WAITING", QStringLiteral("Waiting (%1)").arg(counts.waiting)},
      {"chipSeated", "SEATED", QStringLiteral("Seated (%1)").arg(counts.seated)},
      {"chipAll", "ALL", QStringLiteral("All (%1)").arg(counts.total)},
      {"chipHistory", "HISTORY",
       past && _historyDate ? QStringLiteral("History (%1)").arg(_historyDate->toString(QStringLiteral("M/d")))
                            : QStringLiteral("History")},
  };
  // _FilterChip
  for (const Chip& c : chips) {
    auto* chip = new QPushButton(c.label);
    chip->setObjectName(QString::fromLatin1(c.name));
    chip->setCheckable(true);
    const bool selected = _filter == QLatin1String(c.filter);
    chip->setChecked(selected);
    const ui::Palette& palette = ui::paletteOf(this);
    // The look is settled here from _filter when the chip is built; the sheets have no rule for
    // the checked state. In the selected one the first colour serves as both fill and border.
    chip->setStyleSheet(
        selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 8px; "
                                  "padding: 6px 14px; font-weight: bold; }")
                       .arg(ui::css(palette.secondaryContainer), ui::css(palette.onSecondaryContainer))
                 : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                  "border-radius: 8px; padding: 6px 14px; }")
                       .arg(ui::css(palette.onSurfaceVariant), ui::css(palette.outline)));
    // The handler runs long after this loop, so it captures a string of its own and not the loop's
    // chip.
    const QString filter = QString::fromLatin1(c.filter);
    // HISTORY asks for a date at each click, also when a past day is already shown; that is how
    // another day is chosen. The filter changes once a date has been picked.
    connect(chip, &QPushButton::clicked, this, [this, filter] {
      if (filter == QLatin1String("HISTORY"))
        _pickHistoryDate();
      else
        setFilter(filter);
    });
    line->addWidget(chip);
  }
  line->addStretch();
  scroll->setWidget(row);
  return scroll;
}

// Picks one of four views in a fixed order: loading, failed, empty, list. The first two apply to
// history alone, so today's entries can be viewed while a past day is still being read. Loading
// comes before the empty test, so a day being read is not announced as empty.
QWidget* WaitlistManagePage::entryList() {
  const bool past = _filter == QLatin1String("HISTORY");
  if (past && _historyLoading) {
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("waitlistLoading"));
    auto* column = new QVBoxLayout(loading);
    column->addStretch();
    auto* spinner = new QProgressBar(loading);
    spinner->setObjectName(QStringLiteral("waitlistLoadingSpinner"));
    spinner->setRange(0, 0);  // busy: no end to show
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    column->addStretch();
    return loading;
  }
  if (past && _historyFailed) {
    auto* failed = new QWidget;
    failed->setObjectName(QStringLiteral("waitlistHistoryFailed"));
    auto* column = new QVBoxLayout(failed);
    column->addStretch();
    auto* text = manageLabel(QStringLiteral("Could not load the waitlist history"), "caption", "waitlistEmpty");
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* retry = new QPushButton(QStringLiteral("Retry"), failed);
    retry->setObjectName(QStringLiteral("waitlistHistoryRetry"));
    // Reads the same date again; _loadHistory() clears the failure and puts the spinner in place
    // of this button.
    connect(retry, &QPushButton::clicked, this, [this] {
      if (_historyDate) runDetached(_loadHistory(*_historyDate));
    });
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch();
    return failed;
  }
  const std::vector<Json> none;
  const std::vector<Json>& today = deps_.session ? deps_.session->entries() : none;
  const std::vector<waitlist_view::WaitlistEntry> shown = waitlist_view::shownEntries(_filter, today, _historyEntries);
  if (shown.empty()) {
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->addStretch();
    auto* icon = manageLabel(iconGlyph(past ? QStringLiteral("history") : QStringLiteral("group")), "caption");
    icon->setStyleSheet(QStringLiteral("font-size: 64px;"));
    // setFilter() can select HISTORY before a date was chosen, in which case an invalid QDate is
    // passed on.
    auto* text = manageLabel(past ? waitlist_view::emptyHistoryText(_historyDate.value_or(QDate()))
                                  : QStringLiteral("No entries found"),
                             "caption", "waitlistEmpty");
    for (QLabel* l : {icon, text}) {
      l->setAlignment(Qt::AlignCenter);
      column->addWidget(l);
    }
    column->addStretch();
    return empty;
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("waitlistList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(10);
  // The badge depends on the entry's position among those shown, so it is asked for with the whole
  // list and the index.
  for (size_t i = 0; i < shown.size(); ++i) column->addWidget(entryCard(shown[i], waitlist_view::badgeOf(shown, i)));
  // Takes up the spare height, so that a few cards stay at the top and are not spread over the
  // list.
  column->addStretch();
  scroll->setWidget(list);
  return scroll;
}

// _WaitlistEntryCard
QWidget* WaitlistManagePage::entryCard(const waitlist_view::WaitlistEntry& entry, int badge) {
  const ui::Palette& palette = ui::paletteOf(this);
  const bool past = _filter == QLatin1String("HISTORY");
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("waitlistCard"));
  card->setProperty("entryId", entry.id);
  ui::setRole(card, "card");
  card->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  // Zero or less means the entry has no place to show, and the name moves to the left edge.
  if (badge > 0) {
    auto* place = manageLabel(QString::number(badge), nullptr, "waitlistBadge");
    place->setFixedSize(30, 30);
    place->setAlignment(Qt::AlignCenter);
    // The radius is half the fixed 30 pixels, which makes the badge a circle.
    place->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 15px; font-weight: bold;")
                             .arg(manageColourText(palette.primary), manageColourText(palette.onPrimary)));
    header->addWidget(place);
  }
  auto* name = manageLabel(entry.name, "strong", "waitlistName");
  // The name's own length is ignored, so a long one is cut off and does not widen the card;
  // through the stretch it gets what the badge and the status leave, but at least 40 pixels.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setMinimumWidth(40);
  QFont bold = name->font();
  bold.setBold(true);
  bold = ui::scaledFont(bold, 1.15);
  name->setFont(bold);
  header->addWidget(name, 1);
  const QColor statusColour = waitlist_view::_getStatusColor(entry.status, palette.primary, palette.onSurfaceVariant);
  auto* status = manageLabel(entry.status, nullptr, "waitlistStatus");
  status->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 8px; "
                                       "font-size: 11px; font-weight: bold;")
                            .arg(manageColourText(statusColour), manageColourText(ui::withAlpha(statusColour, 0.15))));
  header->addWidget(status);
  column->addLayout(header);

  // Formatted for display only; the SMS goes to entry.phone as stored.
  const QString phone = waitlist_view::_formatPhone(entry.phone);
  // The order is relied on below: fact 3, the wait, gets the accent colour, and a narrow card
  // pairs the facts by index. The wait is worked out when the card is drawn and moves on with the
  // next redraw.
  QLabel* facts[] = {
      manageLabel(iconGlyph(QStringLiteral("people")) + QStringLiteral(" Party of %1").arg(entry.partySize), "caption",
                  "waitlistParty"),
      manageLabel(iconGlyph(QStringLiteral("phone")) + QLatin1Char(' ') + phone, "caption", "waitlistPhone"),
      manageLabel(iconGlyph(QStringLiteral("schedule")) + QStringLiteral(" Added: ") +
                      waitlist_view::_formatTime(entry.createdAt),
                  "caption", "waitlistAdded"),
      manageLabel(QStringLiteral("Wait: ") + waitlist_view::_formatWaitTime(entry.createdAt, now()), nullptr,
                  "waitlistWait")};
  facts[3]->setStyleSheet(QStringLiteral("color: %1;").arg(manageColourText(palette.primary)));
  // Narrow: two facts to a line, so the card fits the window's width.
  for (int first = 0; first < 4; first += narrow_ ? 2 : 4) {
    auto* info = new QHBoxLayout;
    info->setSpacing(14);
    // Wide: one pass with first = 0 puts facts 0 to 3 on a line. Narrow: first = 0 takes facts 0
    // and 1, then first = 2 takes 2 and 3.
    for (int i = first; i < (narrow_ ? first + 2 : 4); ++i) info->addWidget(facts[i]);
    info->addStretch();
    column->addLayout(info);
  }

  if (!entry.notes.isEmpty()) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("waitlistNotes"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QFrame#waitlistNotes { background: %1; border-radius: 8px; }")
                           .arg(manageColourText(ui::withAlpha(palette.primary, 0.08))));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(10, 6, 10, 6);
    line->addWidget(manageLabel(iconGlyph(QStringLiteral("edit_note"))));
    auto* notes = manageLabel(entry.notes, "caption");
    notes->setWordWrap(true);
    line->addWidget(notes, 1);
    column->addWidget(box);
  }

  // A past day is read-only, even for an entry left in WAITING.
  if (entry.status == QLatin1String("WAITING") && !past) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    if (!narrow_) actions->addStretch();
    struct Action {
      const char* name;
      QString text;
      QColor fill;  // invalid: outlined
      std::function<void()> run;
    };
    // The handlers hold a copy of the entry, because the reference passed in need not outlive this
    // call while the buttons do.
    const Action list[] = {
        {"pageButton", QStringLiteral("🔔 Page"), waitlist_view::orange(), [this, entry] { _pageCustomer(entry); }},
        {"seatButton", QStringLiteral("✔ Seat"), waitlist_view::green(),
         [this, entry] { _updateStatus(entry, QStringLiteral("SEATED")); }},
        {"cancelButton", QStringLiteral("✕ Cancel"), QColor(), [this, entry] { _cancelEntry(entry); }},
        {"noShowButton", QStringLiteral("⊘ No Show"), QColor(),
         [this, entry] { _updateStatus(entry, QStringLiteral("NO_SHOW")); }},
    };
    for (const Action& a : list) {
      auto* button = new QPushButton(a.text);
      button->setObjectName(QString::fromLatin1(a.name));
      // An invalid colour marks the outlined buttons; QColor() is invalid by default.
      if (a.fill.isValid())
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                             "border-radius: 8px; padding: 8px 4px; font-weight: bold; }")
                                  .arg(manageColourText(a.fill)));
      else
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                             "border-radius: 8px; padding: 8px 4px; }")
                                  .arg(manageColourText(palette.onSurface), manageColourText(palette.outline)));
      if (narrow_) {
        // The four share the card's width, whatever their texts ask.
        button->setSizePolicy(QSizePolicy::Ignored, button->sizePolicy().verticalPolicy());
        button->setMinimumWidth(0);
        actions->addWidget(button, 1);
      } else {
        // Four buttons of 90 and three gaps of 8 take 384 pixels. At the smallest wide page, 500,
        // the body's margins (32) and the card's (28) leave about 440, so the row fits.
        button->setFixedWidth(90);
        actions->addWidget(button);
      }
      connect(button, &QPushButton::clicked, this, a.run);
    }
    column->addLayout(actions);
  }
  return card;
}

// Changes nothing until a date is picked: when the picker is dismissed, the filter, the date and
// the list stay as they were.
QCoro::Task<> WaitlistManagePage::_pickHistoryDate() {
  QPointer<WaitlistManagePage> self(this);
  // Read once, so the start date and both limits belong to the same moment even if midnight
  // passes. The picker opens on the date chosen last, or else on the day before, and covers today
  // and the 365 days back.
  const QDateTime at = now();
  const QDate initial = _historyDate.value_or(at.addSecs(-24 * 3600).date());
  const std::optional<QDate> picked = co_await pickDate(this, initial, at.addDays(-365).date(), at.date());
  if (!self || !picked) co_return;
  // Both must be set before the load: it redraws by _filter, and it drops an answer whose date is
  // no longer _historyDate.
  _historyDate = *picked;
  _filter = QStringLiteral("HISTORY");
  co_await _loadHistory(*picked);
}

// Draws twice: first the spinner, then the result. An answer overtaken by a later choice returns
// without touching the flags, because by then they belong to the later load, which clears them
// itself.
QCoro::Task<> WaitlistManagePage::_loadHistory(QDate date) {
  QPointer<WaitlistManagePage> self(this);
  _historyLoading = true;
  _historyFailed = false;
  rebuild();
  if (!deps_.session) {
    // With no session the load ends at once as an empty day, not as a failure, so no Retry is
    // offered.
    _historyEntries.clear();
    _historyLoading = false;
    rebuild();
    co_return;
  }
  std::optional<std::vector<Json>> rows = co_await deps_.session->fetchHistory(date.toString(QStringLiteral("yyyy-MM-dd")));
  // Must precede the date check, which already reads a member.
  if (!self) co_return;
  // A later choice of date wins over this one's late answer.
  if (_historyDate != date) co_return;
  // No value means the read failed and leads to Retry; an empty list is a good answer for a day
  // without entries. On failure the old entries are cleared, so those of another date are not
  // listed under this one.
  _historyFailed = !rows;
  _historyEntries = rows ? std::move(*rows) : std::vector<Json>();
  _historyLoading = false;
  rebuild();
}

// Takes its arguments by value: they live in the coroutine while it waits, though a redraw may
// delete the card and the button that started it.
QCoro::Task<> WaitlistManagePage::_updateStatus(waitlist_view::WaitlistEntry entry, QString status) {
  // A second tap on the same entry ends here without a message while the first change is under
  // way; other entries are not held up.
  if (updating_.contains(entry.id)) co_return;
  QPointer<WaitlistManagePage> self(this);
  haptic_feedback::selectionClick();
  bool ok = false;
  updating_.insert(entry.id);
  // With no session ok stays false, and the user gets the failure message.
  if (deps_.session) ok = co_await deps_.session->updateStatus(entry.id, status);
  if (!self) co_return;
  // Released on success and on failure alike, so that a failed change can be tried again.
  updating_.remove(entry.id);
  if (ok)
    message(QStringLiteral("Status updated to %1").arg(status), waitlist_view::green(), 1000);
  else
    message(QStringLiteral("Failed to update status"), waitlist_view::red(), 1000);
}

// Asks first, then sets the status CANCELLED through the session. A tap on the scrim counts as No.
QCoro::Task<> WaitlistManagePage::_cancelEntry(waitlist_view::WaitlistEntry entry) {
  QPointer<WaitlistManagePage> self(this);
  auto* dialog = new WaitlistDialog(this, QStringLiteral("Cancel Waitlist Entry"), true);
  dialog->setObjectName(QStringLiteral("cancelDialog"));
  auto* text = manageLabel(QStringLiteral("Cancel %1 from the waitlist?").arg(entry.name));
  text->setWordWrap(true);
  dialog->content()->addWidget(text);
  dialog->addAnswer(QStringLiteral("No"), "text", false);
  dialog->addAnswer(QStringLiteral("Yes, Cancel"), "dangertext", true);
  // The dialog deletes itself after its answer, so nothing below may use it or its label.
  const bool yes = co_await dialog->ask();
  if (!self || !yes) co_return;
  haptic_feedback::mediumImpact();
  bool ok = false;
  if (deps_.session) ok = co_await deps_.session->updateStatus(entry.id, QStringLiteral("CANCELLED"));
  if (!self) co_return;
  if (ok)
    message(QStringLiteral("%1 cancelled from waitlist").arg(entry.name), waitlist_view::green(), kManageDefaultMs);
  else
    message(QStringLiteral("Failed to cancel entry"), waitlist_view::red(), kManageDefaultMs);
}

// Sends the text after a confirmation and leaves the entry's status alone; the party stays WAITING
// until it is seated, cancelled or marked a no-show.
QCoro::Task<> WaitlistManagePage::_pageCustomer(waitlist_view::WaitlistEntry entry) {
  QPointer<WaitlistManagePage> self(this);
  haptic_feedback::mediumImpact();
  auto* dialog = new WaitlistDialog(this, QStringLiteral("Page Customer"), true);
  dialog->setObjectName(QStringLiteral("pageDialog"));
  // Both values go into one arg() call, which fills the places in a single pass: a name containing
  // %2 is not itself filled in, as it would be with two chained calls.
  auto* text = manageLabel(QStringLiteral("Send SMS notification to %1 at %2?\n\n"
                                          "\"Your table is ready. Please check in at the host stand.\"")
                               .arg(entry.name, entry.phone));
  text->setWordWrap(true);
  dialog->content()->addWidget(text);
  dialog->addAnswer(QStringLiteral("Cancel"), "text", false);
  dialog->addAnswer(QStringLiteral("Send"), "filled", true);
  const bool send = co_await dialog->ask();
  if (!self || !send) co_return;
  const QString body =
      QStringLiteral("Hi %1, your table is ready at %2! Please check in at the host stand.").arg(entry.name, deps_.storeName);
  // Empty means sent. A sender given in deps_ goes before the session's own; with neither, the
  // error is set here, so the failure branch reports it like a failed send.
  std::optional<QString> error;
  if (deps_.sendSms)
    error = co_await deps_.sendSms(entry.phone, body);
  else if (deps_.session)
    error = co_await deps_.session->sendSms(entry.phone, body);
  else
    error = QStringLiteral("Waitlist not available");
  if (!error) {
    // The outcome is logged even if the page went away during the send, since the log needs
    // nothing but the coroutine's own values. That is why self is tested at each message and not
    // once before.
    logi(kManageTag, QStringLiteral("Waitlist SMS sent to %1 (%2)").arg(entry.name, entry.phone));
    if (self) message(QStringLiteral("SMS sent to %1").arg(entry.name), waitlist_view::green(), kManageDefaultMs);
  } else {
    loge(kManageTag, QStringLiteral("Waitlist SMS failed"), *error);
    if (self) message(QStringLiteral("Failed to send SMS: %1").arg(*error), waitlist_view::red(), kManageDefaultMs);
  }
}

// Collects the input in a dialog that closes on Add only when the fields pass their checks, then
// hands it to the session. A tap on the scrim does not close it, so a stray touch does not lose
// what was typed.
QCoro::Task<> WaitlistManagePage::_showAddCustomerDialog() {
  QPointer<WaitlistManagePage> self(this);
  haptic_feedback::mediumImpact();
  auto* dialog = new WaitlistDialog(this, QStringLiteral("Add Customer to Waitlist"), false);
  dialog->setObjectName(QStringLiteral("addDialog"));
  // Four fifths of a narrow page: 360 pixels give 288. At the limit of 500 the fraction would give
  // 400 too, so the width does not jump there.
  dialog->setCardWidth(width() >= kManageNarrow ? 400 : width() * 8 / 10);
  auto field = [dialog](const QString& label, QWidget* input) {
    dialog->content()->addWidget(manageLabel(label, "fieldlabel"));
    dialog->content()->addWidget(input);
  };
  auto* name = new QLineEdit;
  name->setObjectName(QStringLiteral("addName"));
  name->setPlaceholderText(QStringLiteral("Customer name"));
  field(iconGlyph(QStringLiteral("person")) + QStringLiteral(" Name"), name);
  auto* phone = new QLineEdit;
  phone->setObjectName(QStringLiteral("addPhone"));
  phone->setPlaceholderText(QStringLiteral("1234567890"));
  phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  field(iconGlyph(QStringLiteral("phone")) + QStringLiteral(" Phone Number"), phone);
  // Shared between the button handlers and this coroutine, which reads it after the dialog has
  // gone. A party starts at 2.
  auto size = std::make_shared<int>(2);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(manageLabel(QStringLiteral("Party Size: ")));
  auto* minus = new QToolButton;
  minus->setObjectName(QStringLiteral("addMinus"));
  minus->setText(QStringLiteral("−"));
  auto* count = manageLabel(QString::number(*size), "strong", "addSize");
  auto* plus = new QToolButton;
  plus->setObjectName(QStringLiteral("addPlus"));
  plus->setText(QStringLiteral("+"));
  // Called after each change and once at the start, so the number and the buttons agree: at 1
  // minus is disabled, at 20 plus is.
  auto show = [size, minus, plus, count] {
    count->setText(QString::number(*size));
    minus->setEnabled(*size > 1);
    plus->setEnabled(*size < 20);
  };
  show();
  // The dialog is the context object, so the connection ends with it. The handler holds the range
  // by itself as well: at 1, max(1, 0) stays 1.
  connect(minus, &QToolButton::clicked, dialog, [size, show] {
    *size = std::max(1, *size - 1);
    show();
  });
  connect(plus, &QToolButton::clicked, dialog, [size, show] {
    *size = std::min(20, *size + 1);
    show();
  });
  sizeRow->addWidget(minus);
  sizeRow->addWidget(count);
  sizeRow->addWidget(plus);
  sizeRow->addStretch();
  dialog->content()->addLayout(sizeRow);
  auto* notes = new QPlainTextEdit;
  notes->setObjectName(QStringLiteral("addNotes"));
  notes->setPlaceholderText(QStringLiteral("Special requests or notes"));
  // Room for two lines of text plus 16 pixels: a line spacing of 17 gives 50.
  notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 16);
  field(iconGlyph(QStringLiteral("edit_note")) + QStringLiteral(" Notes (optional)"), notes);
  // An action and not an answer, because an answer button would close the dialog before the fields
  // are checked.
  QPushButton* add = dialog->addAction(QStringLiteral("Add to Waitlist"), "filled");
  add->setObjectName(QStringLiteral("addSubmit"));
  struct Answers {
    QString name, phone, notes;
  };
  // Carries the input past the end of the dialog: the click handler fills it, and the code after
  // ask() reads it when the fields may be deleted.
  auto answers = std::make_shared<Answers>();
  connect(add, &QPushButton::clicked, dialog, [this, dialog, name, phone, notes, answers] {
    // A name of nothing but spaces counts as empty. A failed check returns without finish(), so
    // the dialog stays open with the input as typed, and the phone is looked at only once the name
    // is good.
    if (name->text().trimmed().isEmpty()) {
      message(QStringLiteral("Please enter customer name"), std::nullopt, kManageDefaultMs);
      return;
    }
    // Ten digits exactly (after a leading country 1): the text goes to this number.
    if (phoneDigitsWithoutCountryCode(phone->text()).size() != 10) {
      message(QStringLiteral("Please enter a valid 10-digit phone number"), std::nullopt, kManageDefaultMs);
      return;
    }
    // Read before the dialog and its fields go.
    *answers = {name->text().trimmed(), phoneDigitsWithoutCountryCode(phone->text()), notes->toPlainText().trimmed()};
    dialog->finish(true);
  });
  dialog->addFloatingClose(QStringLiteral("Cancel"));
  name->setFocus();
  const bool added = co_await dialog->ask();
  if (!self || !added) co_return;
  const int party = *size;
  const QString givenName = answers->name;
  // Blank notes are passed on as no value, not as an empty string.
  std::optional<QString> givenNotes;
  if (!answers->notes.isEmpty()) givenNotes = answers->notes;
  bool ok = false;
  // The new entry is not added to the list here; it appears when the session reports a change.
  // Without a session ok stays false and the failure is shown.
  if (deps_.session) ok = co_await deps_.session->addEntry(givenName, party, answers->phone, givenNotes);
  if (!self) co_return;
  if (ok)
    message(QStringLiteral("%1 (party of %2) added to waitlist").arg(givenName, QString::number(party)), waitlist_view::green(),
            kManageDefaultMs);
  else
    message(QStringLiteral("Failed to add customer"), waitlist_view::red(), kManageDefaultMs);
}

}  // namespace kestrio
