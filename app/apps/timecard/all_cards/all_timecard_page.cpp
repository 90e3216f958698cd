/*
 * Shows the day's time cards, one card per employee row, with a running clock, open and closed
 * counts and a button to clock out. Two things drive the page: a change in the session or a
 * crossing of the width limit rebuilds all content below the app bar, while a one-second timer
 * only rewrites texts. Labels that depend on the time are registered in live_ during a rebuild,
 * and _updateTime() fills them. Clocking out runs as a coroutine that reports by snack bar and
 * leaves the redraw to the session's changed signal.
 */
#include "app/apps/timecard/all_cards/all_timecard_page.h"

#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/domain/timecard/timecard_entry.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/state/day/timecard_session.h"
#include "app/state/store/clock.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/json_text.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace timecard {

// Counts rows, not entries: a row with two finished entries and one open entry adds 1 to open and
// nothing to closed. The two numbers thus add up to the number of rows.
TimecardCounts timecardCounts(const std::vector<Json>& rows) {
  TimecardCounts counts;
  for (const Json& row : rows) (hasOpenEntry(row) ? counts.open : counts.closed) += 1;
  return counts;
}

QString entryCountText(int count) {
  return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

QString avatarLetter(const QString& employeeId) {
  return employeeId.isEmpty() ? QStringLiteral("?") : employeeId.left(1).toUpper();
}

}  // namespace timecard

namespace {

// Page width in pixels below which the badges get a line of their own and each entry is stacked
// instead of set in columns.
constexpr int kAllTimecardWide = 600;

QLabel* allTimecardLabel(const QString& text, const char* role = nullptr, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  // QLabel guesses the format by default; plain text makes a name or group containing markup
  // appear as typed.
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  return label;
}

// A rounded badge with an icon and a text.
QFrame* _statusBadge(const char* role, const QString& icon, const QString& text, const char* name) {
  auto* badge = new QFrame;
  badge->setObjectName(QString::fromLatin1(name));
  ui::setRole(badge, role);
  badge->setStyleSheet(QStringLiteral("border-radius: 14px;"));
  auto* row = new QHBoxLayout(badge);
  row->setContentsMargins(10, 4, 12, 4);
  row->setSpacing(6);
  row->addWidget(allTimecardLabel(icon));
  auto* label = allTimecardLabel(text, "strong");
  // The inner label's name derives from the badge's, as in "allTimecardOpenText", so style rules
  // and lookups can tell the two apart.
  label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
  row->addWidget(label);
  return badge;
}

QFrame* allTimecardRule(const char* role = "divider") {
  auto* rule = new QFrame;
  ui::setRole(rule, role);
  return rule;
}

}  // namespace

AllTimecardPage::AllTimecardPage(AllTimecardPageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("allTimecardPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  auto* bar = new AppBar(QStringLiteral("All Time Card"), false, this);
  bar->setObjectName(QStringLiteral("allTimecardAppBar"));
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  bar->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar, deps_.actions));
  root_->addWidget(bar);
  snacks_ = new SnackBarHost(this);
  // headerRow() and entryLine() read narrow_ during the rebuild, so it must be set before it.
  narrow_ = width() < kAllTimecardWide;
  // The first call sets clockText_, which headerRow() puts in the clock label. rebuild() calls it
  // again once the labels exist.
  _updateTime();
  rebuild();
  if (deps_.session) connect(deps_.session, &TimecardSession::changed, this, &AllTimecardPage::rebuild);
  // A timer source given in deps_ takes the place of the Qt one, as the clock does in now(), so
  // time can be driven from outside.
  clockTimer_ = (deps_.timers ? *deps_.timers : qtTimers()).create();
  QPointer<AllTimecardPage> self(this);
  // Repeats each second. The guarded pointer turns null when the page is destroyed, so a late tick
  // does nothing.
  clockTimer_->start(std::chrono::seconds(1), true, [self] {
    if (self) self->_updateTime();
  });
}

AllTimecardPage::~AllTimecardPage() {
  // The timer repeats until cancelled, so it must be stopped when the page goes.
  if (clockTimer_) clockTimer_->cancel();
}

QDateTime AllTimecardPage::now() const { return (deps_.clock ? *deps_.clock : systemClock()).now(); }

void AllTimecardPage::_updateTime() {
  const QDateTime t = now();
  clockText_ = t.toString(QStringLiteral("HH:mm:ss"));
  dateText_ = t.toString(QStringLiteral("yyyy-MM-dd"));
  // The day name is English whatever the system's locale, like the page's other fixed texts.
  weekday_ = QLocale(QLocale::English).dayName(t.date().dayOfWeek(), QLocale::LongFormat);
  if (clock_) clock_->setText(clockText_);
  if (date_) date_->setText(QStringLiteral("%1, %2").arg(weekday_, dateText_));
  // Each entry pairs a label with a function of the time. All of them get the same t as the clock,
  // so totals, durations and clock change together on one tick.
  for (const LiveText& live : live_)
    if (live.label) live.label->setText(live.text(t));
}

void AllTimecardPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = width() < kAllTimecardWide;
  // Only crossing the limit changes the layout: going from 640 to 610 px keeps the content, going
  // on to 590 rebuilds it.
  if (narrow == narrow_) return;
  narrow_ = narrow;
  rebuild();
}

void AllTimecardPage::rebuild() {
  if (content_) {
    root_->removeWidget(content_);
    // Out of the tree at once: the pressed button may still be on the stack.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  // The registered labels belong to the content just dropped, so the list must be emptied before
  // the new cards add theirs; otherwise the next tick would still work through the old ones.
  live_.clear();
  static const std::vector<Json> kNoRows;
  // Without a session the page looks like a day with no entries: both counts are 0 and the empty
  // text shows.
  const std::vector<Json>& rows = deps_.session ? deps_.session->rows() : kNoRows;
  content_ = new QWidget(this);
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  col->addWidget(headerRow(rows));
  if (rows.empty()) {
    auto* none = allTimecardLabel(QStringLiteral("No time card entries for today"), "caption");
    none->setObjectName(QStringLiteral("allTimecardEmpty"));
    none->setAlignment(Qt::AlignCenter);
    col->addStretch();
    col->addWidget(none);
    col->addStretch();
  } else {
    auto* area = new QScrollArea(content_);
    area->setObjectName(QStringLiteral("allTimecardList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    for (size_t i = 0; i < rows.size(); ++i) {
      // Rules go between cards only, so three cards get two.
      if (i > 0) cards->addWidget(allTimecardRule());
      cards->addWidget(employeeCard(rows[i]));
    }
    cards->addStretch();
    area->setWidget(list);
    col->addWidget(area, 1);
  }
  root_->addWidget(content_, 1);
  // Date, totals and durations are created with empty text. Filling them here avoids blanks until
  // the next tick, up to a second later.
  _updateTime();
}

// Builds the clock line and the count badges, and points clock_ and date_ at the new labels. Each
// rebuild has to come through here, or _updateTime() would go on writing to labels that are about
// to be deleted.
QWidget* AllTimecardPage::headerRow(const std::vector<Json>& rows) {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("allTimecardHeader"));
  auto* outer = new QVBoxLayout(header);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(8);
  auto* line = new QHBoxLayout;
  line->setSpacing(10);
  auto* icon = allTimecardLabel(QStringLiteral("🕘"));
  icon->setStyleSheet(QStringLiteral("font-size: 26px;"));
  line->addWidget(icon);
  clock_ = allTimecardLabel(clockText_, nullptr, header);
  clock_->setObjectName(QStringLiteral("allTimecardClock"));
  // A fixed-width font keeps the clock from changing width as its digits change, which would shift
  // the date beside it every second.
  QFont figures = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  figures.setPixelSize(26);
  figures.setBold(true);
  clock_->setFont(figures);
  clock_->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold;"));
  line->addWidget(clock_);
  date_ = allTimecardLabel(QString(), "caption", header);
  date_->setObjectName(QStringLiteral("allTimecardDate"));
  line->addWidget(date_);
  line->addStretch();
  const timecard::TimecardCounts counts = timecard::timecardCounts(rows);
  auto* badges = new QHBoxLayout;
  badges->setSpacing(8);
  badges->addWidget(_statusBadge("banner", QStringLiteral("⏰"), QStringLiteral("%1 Open").arg(counts.open),
                                 "allTimecardOpen"));
  badges->addWidget(_statusBadge("section", QStringLiteral("✓"), QStringLiteral("%1 Closed").arg(counts.closed),
                                 "allTimecardClosed"));
  outer->addLayout(line);
  // The badges follow the clock line's stretch on a wide page, which pushes them to the right
  // edge. On a narrow one they form a second row, kept left by a stretch of their own.
  if (narrow_) {
    badges->addStretch();
    outer->addLayout(badges);
  } else {
    line->addLayout(badges);
  }
  return header;
}

QWidget* AllTimecardPage::employeeCard(const Json& row) {
  const QString employeeId = jsonText(jsonField(row, "employee_id"));
  const Json entries = timecard::entriesOf(row);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("allTimecardCard"));
  card->setProperty("employeeId", employeeId);
  ui::setRole(card, "section");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(14, 12, 14, 12);
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  auto* avatar = allTimecardLabel(timecard::avatarLetter(employeeId), "banner");
  avatar->setObjectName(QStringLiteral("allTimecardAvatar"));
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFixedSize(40, 40);
  // A radius of 20 px is half the 40 px side, which makes the square a circle.
  avatar->setStyleSheet(QStringLiteral("border-radius: 20px; font-size: 18px; font-weight: bold;"));
  head->addWidget(avatar);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* title = allTimecardLabel(QStringLiteral("Employee: ") + employeeId, "heading");
  title->setObjectName(QStringLiteral("allTimecardEmployee"));
  names->addWidget(title);
  auto* count = allTimecardLabel(timecard::entryCountText(static_cast<int>(entries.size())), "caption");
  count->setObjectName(QStringLiteral("allTimecardEntryCount"));
  names->addWidget(count);
  head->addLayout(names, 1);
  auto* total = allTimecardLabel(QString(), "chip");
  total->setObjectName(QStringLiteral("allTimecardTotal"));
  total->setStyleSheet(QStringLiteral("font-size: 13px; padding: 3px 10px;"));
  head->addWidget(total, 0, Qt::AlignTop);
  // The lambda holds its own copy of the entries, because it runs on every tick after this call
  // has returned and must not depend on the row it was given. The total is worked out anew from t
  // each time.
  live_.push_back({total, [entries](const QDateTime& t) {
                     return timecard::formatTotalDuration(timecard::totalMinutes(entries, t));
                   }});
  col->addLayout(head);
  if (!entries.empty()) {
    col->addWidget(allTimecardRule());
    for (const Json& entry : entries) col->addWidget(entryLine(entry, employeeId));
  }
  return card;
}

// Builds one line of a card. The widgets are made first without a parent and then placed in one of
// two layouts; the layout installed on line makes them its children, so each widget created here
// must be added in both branches.
QWidget* AllTimecardPage::entryLine(const Json& entry, const QString& employeeId) {
  QString name = jsonText(jsonField(entry, "user_name"));
  // An entry without a user name shows the employee id instead.
  if (name.isEmpty()) name = employeeId;
  const QString group = jsonText(jsonField(entry, "group_name"));
  const QString start = timecard::formatTs(jsonField(entry, "start"));
  const QString end = timecard::formatTs(jsonField(entry, "end"));
  const bool active = timecard::isOpenEntry(entry);
  auto* line = new QWidget;
  line->setObjectName(QStringLiteral("allTimecardEntry"));
  auto* nameLabel = allTimecardLabel(name, "strong");
  nameLabel->setObjectName(QStringLiteral("allTimecardEntryName"));
  // With no group the label is not created at all, so no empty line or spacing is left under the
  // name.
  QLabel* groupLabel = group.isEmpty() ? nullptr : allTimecardLabel(group, "caption");
  auto* startLabel = allTimecardLabel(QStringLiteral("↪ ") + start);
  startLabel->setObjectName(QStringLiteral("allTimecardEntryStart"));
  // An open entry shows the active mark in place of an end time, and only such an entry gets the
  // button below.
  QLabel* endLabel = active ? allTimecardLabel(QStringLiteral("🕘 Active"), "accent")
                            : allTimecardLabel(QStringLiteral("↩ ") + end);
  endLabel->setObjectName(QStringLiteral("allTimecardEntryEnd"));
  if (active) endLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
  auto* duration = allTimecardLabel(QString());
  duration->setObjectName(QStringLiteral("allTimecardEntryDuration"));
  // Copied for the lambda, which outlives the entry reference.
  const Json startValue = jsonField(entry, "start");
  const Json endValue = jsonField(entry, "end");
  live_.push_back({duration, [startValue, endValue](const QDateTime& t) {
                     return timecard::shortDurationText(startValue, endValue, t);
                   }});
  QPushButton* clockOut = nullptr;
  if (active) {
    clockOut = new QPushButton(QStringLiteral("Clock Out"));
    clockOut->setObjectName(QStringLiteral("allTimecardClockOut"));
    ui::setRole(clockOut, "tonal");
    QPointer<AllTimecardPage> self(this);
    connect(clockOut, &QPushButton::clicked, this, [self, employeeId] {
      // The employee id is passed, not the entry. Two open entries on one card would give two
      // buttons that ask for the same thing, and the guard in _clockOut() drops the second while
      // the first is under way.
      if (self) runDetached(self->_clockOut(employeeId));
    });
  }
  if (narrow_) {
    auto* col = new QVBoxLayout(line);
    col->setContentsMargins(4, 2, 4, 2);
    col->setSpacing(3);
    col->addWidget(nameLabel);
    if (groupLabel) col->addWidget(groupLabel);
    col->addWidget(startLabel);
    col->addWidget(endLabel);
    auto* last = new QHBoxLayout;
    last->addWidget(duration);
    last->addStretch();
    if (clockOut) last->addWidget(clockOut);
    col->addLayout(last);
  } else {
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(12);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(nameLabel);
    if (groupLabel) who->addWidget(groupLabel);
    // Name, times and duration share the free width as 2 : 3 : 2 after the fixed 120 px slot and
    // the spacing are taken off.
    row->addLayout(who, 2);
    auto* times = new QVBoxLayout;
    times->setSpacing(2);
    times->addWidget(startLabel);
    times->addWidget(endLabel);
    row->addLayout(times, 3);
    row->addWidget(duration, 2);
    // The button's place is kept on closed lines too, so the columns line up.
    QWidget* slot = clockOut ? static_cast<QWidget*>(clockOut) : new QWidget;
    slot->setFixedWidth(120);
    row->addWidget(slot);
  }
  return line;
}

// The id is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the caller has returned during the wait.
QCoro::Task<> AllTimecardPage::_clockOut(QString employeeId) {
  // The button stays enabled during the request, so repeated clicks end here. The set is keyed by
  // employee, and different employees can be clocked out at the same time.
  if (!deps_.session || clockingOut_.contains(employeeId)) co_return;
  QPointer<AllTimecardPage> self(this);
  clockingOut_.insert(employeeId);
  const bool done = co_await deps_.session->clockOut(employeeId);
  // The page may have been closed during the wait. Past this point members are used, so the check
  // must come straight after the co_await.
  if (!self) co_return;
  // Removed on failure too, so that the employee can be tried again.
  clockingOut_.remove(employeeId);
  snack(done ? QStringLiteral("Clocked out successfully") : QStringLiteral("Clock-out failed"));
}

void AllTimecardPage::snack(const QString& text) {
  SnackBar bar;
  bar.message = text;
  snacks_->showSnackBar(bar);
}

}  // namespace kestrio
