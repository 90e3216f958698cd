/*
 * Runs the time clock screen as one widget whose body is thrown away and rebuilt from members when
 * the state changes. The first show opens a PIN pad; a match sets the employee, the groups and the
 * selection, and the panels then draw the entries the shared timecard session holds for that
 * employee. Clock-in and clock-out go through that session, with a busy flag that turns away a
 * second run while one is awaited. Coroutines can resume after the widget is gone, so they hold a
 * QPointer to it and test it before touching members. Staff pages are built here and handed to the
 * host's page stack through callbacks.
 */
#include "app/apps/timecard/home/timecard_home.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/reports/views/batch_report.h"
#include "app/apps/reports/views/tip_transactions_report.h"
#include "app/apps/timecard/all_cards/all_timecard_page.h"
#include "app/apps/timecard/home/timecard_entry_print.h"
#include "app/apps/timecard/my_report/my_report_page.h"
#include "app/domain/access/auth_utils.h"
#include "app/domain/timecard/timecard_entry.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/services/access/store_access.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/day/timecard_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"
#include "app/utils/biz_date.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/pinpad_dialog.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Widths below this stack the two panels: 599 is stacked, 600 is already side by side.
constexpr int kTimecardHomeWide = 600;
// Used by the stacked layout, where the entries panel takes the remaining height and the group
// list has to scroll within a fixed one.
constexpr int kTimecardGroupListHeight = 160;
// The snack of a clock-in is seen before the screen leaves.
constexpr int kTimecardLeaveDelayMs = 150;

// Plain text is forced because a QLabel otherwise guesses the format from its content, and names
// or notes typed by people could then be rendered as markup. A null role leaves the default look.
QLabel* timecardLabel(const QString& text, const char* role = nullptr) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  return label;
}

QPushButton* timecardButton(const QString& glyph, const QString& text, const char* name) {
  auto* button = new QPushButton(glyph + QStringLiteral("  ") + text);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QFrame* timecardRule(const char* role) {
  auto* rule = new QFrame;
  ui::setRole(rule, role);
  return rule;
}

}  // namespace

// The order counts here: rebuild() uses root_, snacks_ and narrow_, so all three are set before
// its first call.
TimecardHome::TimecardHome(QString storeId, TimecardHomeDeps deps, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)), onExit_(std::move(onExit)) {
  setObjectName(QStringLiteral("timecardHome"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  _now = now();
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  bar_ = new AppBar(deps_.title, false, this);
  bar_->setObjectName(QStringLiteral("timecardAppBar"));
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (onExit_) onExit_();
  });
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root_->addWidget(bar_);
  snacks_ = new SnackBarHost(this);
  // Before the first layout the width is only provisional. resizeEvent() corrects narrow_ and
  // rebuilds if the real size falls on the other side of the threshold.
  narrow_ = width() < kTimecardHomeWide;
  rebuild();
  // The entries stay in the session, and a change there reaches the screen by drawing everything
  // again from its rows.
  if (deps_.session) connect(deps_.session, &TimecardSession::changed, this, &TimecardHome::rebuild);
  _clockTimer = (deps_.timers ? *deps_.timers : qtTimers()).create();
  QPointer<TimecardHome> self(this);
  _clockTimer->start(std::chrono::seconds(1), true, [self] {
    if (self) self->tick();
  });
}

// The pad is a child of the window, so Qt would not delete it along with this screen. Its QPointer
// is null if the window has already destroyed it.
TimecardHome::~TimecardHome() {
  if (_clockTimer) _clockTimer->cancel();
  if (pad_) delete pad_.data();
}

QDateTime TimecardHome::now() const { return (deps_.clock ? *deps_.clock : systemClock()).now(); }

void TimecardHome::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again when a hidden screen returns, for instance from under another page; the
  // flag limits the automatic prompt to the first one.
  if (started_) return;
  started_ = true;
  // After the first frame, so the pad lies over a drawn screen.
  QPointer<TimecardHome> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->_promptPin();
  });
}

void TimecardHome::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = width() < kTimecardHomeWide;
  // Only crossing the threshold costs a rebuild: going from 700 to 650 changes nothing, from 610
  // to 590 switches to the stacked layout.
  if (narrow == narrow_) return;
  narrow_ = narrow;
  rebuild();
}

// Makes whole entry tiles clickable. A release on a tile's label is passed up by Qt to the frame,
// which carries entryIndex, while the Clock Out button consumes its own release and so does not
// select the tile.
bool TimecardHome::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant index = watched->property("entryIndex");
    if (index.isValid()) {
      selectEntry(index.toInt());
      // Delivery has to end here, as selectEntry() has just detached this tile's tree and
      // scheduled it for deletion.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Changes label texts in place instead of calling rebuild(), which would reset the scroll position
// and replace buttons under the finger every second. clock_ can be a plain pointer because
// rebuild() sets it anew in the same call that discards the old panel.
void TimecardHome::tick() {
  _now = now();
  if (clock_) clock_->setText(_now.toString(QStringLiteral("yyyy-MM-dd ddd HH:mm:ss")));
  for (const auto& [label, entry] : durations_) {
    if (!label) continue;
    label->setText(timecard::hoursMinutesText(jsonField(entry, "start"), jsonField(entry, "end"), _now));
  }
}

// ---- Identification

void TimecardHome::_promptPin() {
  // _promptOpen stays true until closePad() clears it, so a second call cannot stack another pad.
  // Without a store there are no users to search and no locale for the texts.
  if (_promptOpen || !deps_.store) return;
  _promptOpen = true;
  QPointer<TimecardHome> self(this);
  PinPadConfig config;
  config.texts = l10n::localizationsForCode(deps_.store->locale());
  config.title = config.texts.text(QStringLiteral("time_card"));
  config.subtitle = config.texts.text(QStringLiteral("pin_pad_subtitle"));
  config.icon = iconGlyph(QStringLiteral("punch_clock"));
  // PIN and card take the same path through identify(); the flag alone picks the lookup by code or
  // by card. A screen that has gone answers false.
  config.onSubmit = [self](QString pin) -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->identify(std::move(pin), false);
  };
  config.onCardSubmit = [self](QString card) -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->identify(std::move(card), true);
  };
  config.onCancel = [self] {
    if (self) self->closePad(false);
  };
  // On a touch screen the small close mark is hard to hit: a tap beside the pad leaves too.
  config.dismissOnTapOutside = true;
  // With the window as its parent the pad can cover more than this screen, but it also does not go
  // away with it: closePad() or the destructor has to remove it.
  pad_ = new PinPadSheet(std::move(config), window());
  pad_->setObjectName(QStringLiteral("timecardPad"));
  // The window lies outside the store's styled frame: the sheet takes this screen's look.
  ui::applyStyle(pad_, ui::paletteOf(this));
  pad_->show();
  pad_->raise();
}

// Looks the credential up in the cached users document and makes the match this screen's employee.
// False means no match or a row without an id, and in both cases the state stays as it was and the
// pad stays open.
QCoro::Task<bool> TimecardHome::identify(QString credential, bool card) {
  QPointer<TimecardHome> self(this);
  // These references into the users document are read only before the co_await below. What is
  // needed afterwards, the key, is a copy.
  const Json& users = deps_.store->documents().users().curr();
  const Json& usersData = jsonField(users, "data");
  const auto match = cachedStoreMatcher(users, card);
  const std::optional<Json> employee = card ? auth_utils::findEmployeeByCard(usersData, credential, match)
                                            : auth_utils::findEmployeeByCode(usersData, credential, match);
  if (!employee) co_return false;
  const QString key = jsonText(jsonField(*employee, "id"));
  if (key.isEmpty()) co_return false;
  _userId = key;
  _userName = timecard::employeeDisplayName(*employee, key);
  _groups = timecard::_groupsForUser(usersData, key);
  // An employee with exactly one group gets it selected at once. With none or several the
  // selection stays empty, and Clock In stays disabled until a group is picked.
  _selectedGroupId = timecard::onlyGroupId(_groups);
  // The index is a position in one employee's entries and would point at an unrelated entry of the
  // next.
  _selectedIndex.reset();
  // Drawn before the wait, so the name and entries are already in place under the pad while
  // setServer() is pending.
  rebuild();
  // The time clock's employee serves the station, so the staff pages need no second PIN.
  co_await deps_.store->setServer(key);
  // The employee was found, so the answer is still true, but there is no screen left on which to
  // close the pad.
  if (!self) co_return true;
  closePad(true);
  co_return true;
}

// Ends the prompt in both directions: after a match the screen stays, after a cancel it goes back
// to the store route, since it has little to offer without an employee.
void TimecardHome::closePad(bool identified) {
  // Deferred, because this runs from the pad's own callbacks and deleting it now would pull the
  // object out from under its caller.
  if (pad_) pad_->deleteLater();
  pad_ = nullptr;
  _promptOpen = false;
  if (!identified && deps_.go) deps_.go(R::store(storeId_));
}

// ---- Layout

const Json* TimecardHome::employeeRow() const {
  if (!_userId || !deps_.session) return nullptr;
  return timecard::rowOfEmployee(deps_.session->rows(), _userId->toStdString());
}

// A missing row becomes an empty array, so callers can count and loop without a null check.
Json TimecardHome::entries() const {
  const Json* row = employeeRow();
  return row ? timecard::entriesOf(*row) : Json::array();
}

QString TimecardHome::shownName() const {
  if (_userName && !_userName->isEmpty()) return *_userName;
  return _userId.value_or(QString());
}

// Replaces the whole body, and with it clock_ and durations_. Scroll position and focus inside the
// body are lost each time, so whatever must survive a redraw has to live in a member.
void TimecardHome::rebuild() {
  if (body_) {
    root_->removeWidget(body_);
    // Out of the tree at once: the pressed button may still be on the stack.
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  }
  // entryTileWidget() appends one pair per tile, so the list would grow with each rebuild if the
  // old pairs stayed.
  durations_.clear();
  // One reading serves the clock and the tiles, so they agree about the moment they show.
  _now = now();
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("timecardBody"));
  body_->setProperty("stacked", narrow_);
  if (narrow_) {
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(groupsPanel());
    col->addWidget(timecardRule("divider"));
    // Stacked, the groups keep their natural height and the entries take the rest; side by side,
    // both panels have stretch 1 and share the width equally.
    col->addWidget(entriesPanel(), 1);
  } else {
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(groupsPanel(), 1);
    row->addWidget(timecardRule("vdivider"));
    row->addWidget(entriesPanel(), 1);
  }
  root_->addWidget(body_, 1);
  // Qt places a new child above its older siblings, so the new body would otherwise cover the
  // snack host and hide its messages.
  snacks_->raise();
  if (pad_) pad_->raise();
}

// Builds the left or upper panel from the current members. Enabled and checked states are fixed at
// this point, so a change to _userId, _groups or _selectedGroupId shows only after another
// rebuild().
QWidget* TimecardHome::groupsPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("timecardGroupsPanel"));
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  const QString bold = QStringLiteral("font-weight: bold; font-size: %1px;").arg(narrow_ ? 16 : 20);
  clock_ = timecardLabel(_now.toString(QStringLiteral("yyyy-MM-dd ddd HH:mm:ss")));
  clock_->setObjectName(QStringLiteral("timecardClock"));
  clock_->setAlignment(Qt::AlignCenter);
  clock_->setStyleSheet(bold);
  col->addWidget(clock_);
  col->addWidget(timecardLabel(QStringLiteral("Groups for user"), "heading"));

  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("timecardGroups"));
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  if (!_userId || _groups.empty()) {
    auto* text = timecardLabel(
        _userId ? QStringLiteral("No groups found for this user") : QStringLiteral("Authenticate to load groups"),
        "caption");
    text->setObjectName(QStringLiteral("timecardGroupsState"));
    rows->addWidget(text);
  } else {
    for (const timecard::TimecardGroup& group : _groups) {
      const bool selected = _selectedGroupId == group.id;
      auto* button = timecardButton(iconGlyph(QStringLiteral("group")), group.name, "timecardGroup");
      button->setProperty("groupId", group.id);
      button->setCheckable(true);
      // A click toggles a checkable button by itself, but selectGroup() then redraws it from
      // _selectedGroupId. Pressing the selected group again therefore leaves it selected.
      button->setChecked(selected);
      ui::setRole(button, selected ? "filled" : "tonal");
      button->setStyleSheet(QStringLiteral("text-align: left; font-weight: 600; padding: 10px 14px;"));
      // The handler needs its own copy: group refers into _groups, which identify() can replace
      // while the button still exists.
      const QString id = group.id;
      connect(button, &QPushButton::clicked, this, [this, id] { selectGroup(id); });
      rows->addWidget(button);
    }
  }
  rows->addStretch();
  if (narrow_) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedHeight(kTimecardGroupListHeight);
    area->setWidget(list);
    col->addWidget(area);
  } else {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(list);
    col->addWidget(area, 1);
  }

  QPointer<TimecardHome> self(this);
  auto* staff = new QHBoxLayout;
  auto* tip = timecardButton(QStringLiteral("💲"), QStringLiteral("My Tip"), "timecardMyTip");
  auto* report =
      timecardButton(iconGlyph(QStringLiteral("assessment")), QStringLiteral("My Report"), "timecardMyReport");
  // Both staff pages open for a particular employee, so their buttons stay grey until there is
  // one.
  tip->setEnabled(_userId.has_value());
  report->setEnabled(_userId.has_value());
  connect(tip, &QPushButton::clicked, this, [self] {
    if (self) runDetached(self->openMyTip());
  });
  connect(report, &QPushButton::clicked, this, [self] {
    if (self) runDetached(self->openMyReport());
  });
  staff->addWidget(tip);
  staff->addWidget(report);
  col->addLayout(staff);
  // This second row does not exist at all before identification, and both of its actions still ask
  // for an access check when pressed.
  if (_userId) {
    auto* more = new QHBoxLayout;
    auto* all = timecardButton(QStringLiteral("📅"), QStringLiteral("All Time Card"), "timecardAllTimeCard");
    auto* batch = timecardButton(QStringLiteral("🗂"), QStringLiteral("Batch"), "timecardBatch");
    connect(all, &QPushButton::clicked, this, [self] {
      if (self) runDetached(self->openAllTimeCard());
    });
    connect(batch, &QPushButton::clicked, this, [self] {
      if (self) runDetached(self->openBatch());
    });
    more->addWidget(all);
    more->addWidget(batch);
    col->addLayout(more);
  }
  if (!narrow_) col->addStretch(0);
  return panel;
}

// Builds the employee line, the entry tiles and the Clock In button from one copy of the entries,
// so tiles, selection and button state cannot disagree within a redraw.
QWidget* TimecardHome::entriesPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("timecardEntriesPanel"));
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  auto* who = timecardLabel(timecard::employeeLine(_userId, _userName));
  who->setObjectName(QStringLiteral("timecardEmployee"));
  who->setAlignment(Qt::AlignCenter);
  who->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(narrow_ ? 16 : 20));
  who->setMinimumHeight(narrow_ ? 22 : 28);
  col->addWidget(who);

  const Json list = entries();
  // With nothing chosen the first entry counts as selected, so Print is usable as soon as there is
  // an entry. The fallback is not written back to _selectedIndex.
  const std::optional<int> selection = timecard::effectiveSelection(_selectedIndex, static_cast<int>(list.size()));
  auto* head = new QHBoxLayout;
  head->addWidget(timecardLabel(QStringLiteral("Clock entries"), "heading"));
  head->addStretch();
  auto* print = new QToolButton;
  print->setObjectName(QStringLiteral("timecardPrint"));
  print->setText(iconGlyph(QStringLiteral("print")));
  print->setToolTip(QStringLiteral("Print selected"));
  ui::setRole(print, "icon");
  print->setEnabled(_userId.has_value() && selection.has_value());
  QPointer<TimecardHome> self(this);
  connect(print, &QToolButton::clicked, this, [self] {
    if (self) runDetached(self->printSelected());
  });
  head->addWidget(print);
  col->addLayout(head);

  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("timecardEntries"));
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* tiles = new QWidget;
  auto* tileCol = new QVBoxLayout(tiles);
  tileCol->setContentsMargins(0, 0, 0, 0);
  tileCol->setSpacing(6);
  if (!_userId || list.empty()) {
    auto* text = timecardLabel(
        _userId ? QStringLiteral("No entries for today.") : QStringLiteral("No entries until user is authenticated."),
        "caption");
    text->setObjectName(QStringLiteral("timecardEntriesState"));
    tileCol->addWidget(text);
  } else {
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
      if (i > 0) tileCol->addWidget(timecardRule("divider"));
      // The index handed to the tile is its position in this list; printSelected() later applies
      // it to the list from entries(). An empty selection equals no index, so no tile is marked
      // then.
      tileCol->addWidget(entryTileWidget(list[static_cast<size_t>(i)], i, selection == i));
    }
  }
  tileCol->addStretch();
  area->setWidget(tiles);
  col->addWidget(area, 1);

  auto* clockIn = timecardButton(QStringLiteral("▶"), QStringLiteral("Clock In"), "timecardClockIn");
  ui::setRole(clockIn, "filled");
  clockIn->setMinimumHeight(44);
  // _busy is read while the button is built, which is why the clock actions rebuild after setting
  // the flag and again after clearing it.
  clockIn->setEnabled(timecard::clockInEnabled(_selectedGroupId, list, _busy));
  connect(clockIn, &QPushButton::clicked, this, [self] {
    if (self) runDetached(self->_clockIn());
  });
  col->addWidget(clockIn);
  return panel;
}

// Builds one tile and registers its duration label with tick(). The tile is drawn for the given
// index and selection and is never updated apart from that label.
QWidget* TimecardHome::entryTileWidget(const Json& entry, int index, bool selected) {
  const timecard::TimecardEntryTile tile = timecard::entryTile(entry, _selectedGroupId, _now);
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("timecardEntry"));
  frame->setProperty("entryIndex", index);
  frame->setProperty("selected", selected);
  ui::setRole(frame, selected ? "banner" : "tile");
  frame->setCursor(Qt::PointingHandCursor);
  // A QFrame has no click signal, so the tile depends on this filter together with the entryIndex
  // property set above; eventFilter() ignores a widget without the property.
  frame->installEventFilter(this);
  auto* col = new QVBoxLayout(frame);
  col->setContentsMargins(12, 10, 12, 10);
  col->setSpacing(4);
  auto* first = new QHBoxLayout;
  auto* title = timecardLabel(iconGlyph(QStringLiteral("person")) + QStringLiteral(" ") + tile.title, "strong");
  title->setObjectName(QStringLiteral("timecardEntryTitle"));
  first->addWidget(title, 1);
  if (selected) first->addWidget(timecardLabel(QStringLiteral("✔"), "accent"));
  col->addLayout(first);
  auto* in = timecardLabel(QStringLiteral("🕘 Clock in: ") + tile.clockIn);
  in->setObjectName(QStringLiteral("timecardEntryIn"));
  col->addWidget(in);
  // An entry that has no end to show gets no clock-out line instead of an empty one.
  if (!tile.clockOut.isEmpty()) {
    auto* out = timecardLabel(QStringLiteral("🕘 Clock out: ") + tile.clockOut);
    out->setObjectName(QStringLiteral("timecardEntryOut"));
    col->addWidget(out);
  }
  auto* third = new QHBoxLayout;
  third->addWidget(timecardLabel(QStringLiteral("⏱")));
  auto* duration = timecardLabel(tile.duration);
  duration->setObjectName(QStringLiteral("timecardEntryDuration"));
  // The entry is copied next to its label, so tick() can work out the text again without asking
  // the session.
  durations_.emplace_back(duration, entry);
  third->addWidget(duration, 1);
  if (tile.open) {
    auto* clockOut = new QPushButton(QStringLiteral("Clock Out"));
    clockOut->setObjectName(QStringLiteral("timecardClockOut"));
    ui::setRole(clockOut, "dangerfilled");
    QPointer<TimecardHome> self(this);
    // The handler does not say which tile was pressed: _clockOut() passes the employee's id alone,
    // and the session works from that.
    connect(clockOut, &QPushButton::clicked, this, [self] {
      if (self) runDetached(self->_clockOut());
    });
    third->addWidget(clockOut);
  }
  col->addLayout(third);
  auto* notes = timecardLabel(QStringLiteral("📝 ") + tile.notes, "caption");
  notes->setObjectName(QStringLiteral("timecardEntryNotes"));
  col->addWidget(notes);
  return frame;
}

// ---- Actions

void TimecardHome::selectGroup(const QString& id) {
  _selectedGroupId = id;
  rebuild();
}

// The index is stored unchecked. effectiveSelection() deals with one that is out of range each
// time it is used, also after the list has become shorter.
void TimecardHome::selectEntry(int index) {
  _selectedIndex = index;
  rebuild();
}

// Clocks the employee in to the selected group and, if that succeeds, returns to the store route
// after a short delay. The conditions are tested again here because the method is public and can
// be called without the button.
QCoro::Task<> TimecardHome::_clockIn() {
  if (!_userId || !_selectedGroupId || _busy || !deps_.session) co_return;
  QPointer<TimecardHome> self(this);
  _busy = true;
  rebuild();
  // Starts with the id as the name, so a selected id that is not in _groups still gives a usable
  // pair: "7" becomes "7" with the name "7". A match in the loop replaces it with the real name.
  timecard::TimecardGroup group{*_selectedGroupId, *_selectedGroupId};
  for (const timecard::TimecardGroup& g : _groups)
    if (g.id == *_selectedGroupId) group = g;
  // A copy in the coroutine's frame stays valid for the whole wait, whatever happens to _userId or
  // the screen in the meantime.
  const QString id = *_userId;
  const bool done = co_await deps_.session->clockIn(id, shownName(), group.id, group.name);
  // The screen may have been closed during the wait; the members below, _busy included, exist only
  // if self still does.
  if (!self) co_return;
  _busy = false;
  // Runs before the outcome is looked at, so a failed attempt also gets its button back and can be
  // repeated.
  rebuild();
  if (!done) {
    snack(QStringLiteral("Clock-in failed"));
    co_return;
  }
  snack(QStringLiteral("Clocked in"));
  // With this as the timer's context, the jump is dropped if the screen is destroyed within the
  // delay.
  QTimer::singleShot(kTimecardLeaveDelayMs, this, [self] {
    if (self && self->deps_.go) self->deps_.go(R::store(self->storeId_));
  });
}

// Needs an employee but no group. Unlike a clock-in it stays on the screen afterwards, whatever
// the outcome.
QCoro::Task<> TimecardHome::_clockOut() {
  if (!_userId || _busy || !deps_.session) co_return;
  QPointer<TimecardHome> self(this);
  _busy = true;
  rebuild();
  const bool done = co_await deps_.session->clockOut(*_userId);
  if (!self) co_return;
  _busy = false;
  rebuild();
  snack(done ? QStringLiteral("Clocked out") : QStringLiteral("Clock-out failed"));
}

// Works out the selection by the same rule as entriesPanel(), so the entry printed is the one
// marked with the check, including the first one when nothing was chosen.
QCoro::Task<> TimecardHome::printSelected() {
  if (!_userId || !deps_.store) co_return;
  const Json list = entries();
  const auto selection = timecard::effectiveSelection(_selectedIndex, static_cast<int>(list.size()));
  if (!selection) co_return;
  QPointer<TimecardHome> self(this);
  timecard::TimecardPrintRequest request;
  request.entry = list[static_cast<size_t>(*selection)];
  // The row is copied into the request, which must hold its own data while printing is awaited.
  // Without a row the field keeps its default.
  if (const Json* row = employeeRow()) request.row = *row;
  request.userId = _userId;
  request.userName = _userName;
  const QString outcome =
      co_await timecard::_printTimecardEntry(*deps_.store, std::move(request), now(), deps_.printerTransport);
  if (self) snack(outcome);
}

// Asks the host's access check for the given key and shows a message on refusal. It answers false
// when no check is configured, and also when the screen closed during the check, even if access
// was granted. The key is taken by value so that it lives in the coroutine's frame across the
// wait.
QCoro::Task<bool> TimecardHome::_requireReauth(QString key) {
  QPointer<TimecardHome> self(this);
  const bool granted = deps_.requestAccess ? co_await deps_.requestAccess(key) : false;
  if (!self) co_return false;
  if (!granted)
    snack(deps_.store ? l10n::localizationsForCode(deps_.store->locale()).text(QStringLiteral("not_authorized"))
                      : QStringLiteral("Not authorized"));
  co_return granted;
}

// Asks for no access check, unlike the All Time Card and Batch pages: the report is handed the
// identified employee's own id.
QCoro::Task<> TimecardHome::openMyTip() {
  if (!_userId) co_return;
  const Json workflow = deps_.store ? deps_.store->documents().workflow().curr({"data"}) : Json::object();
  // A workflow document that is not an object is replaced by an empty one, so startOfBizDay() gets
  // an object in either case.
  const QDateTime day = startOfBizDay(workflow.is_object() ? workflow : Json::object(), now());
  // Tested before the page is made: it has no parent, so without a host to take it nothing would
  // ever delete it.
  if (!deps_.pushPage) co_return;
  // The server's own tips of the business day: no date picking, no page actions.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("myTipsPage"));
  ui::setRole(page, "page");
  page->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new AppBar(QStringLiteral("My Tips - ") + shownName(), false, page);
  bar->showBackButton();
  // The page lives on the host's stack and does not belong to this screen. Its handlers therefore
  // capture copies, such as this callback and the clock pointer below, and not this.
  auto pop = deps_.popPage;
  connect(bar, &AppBar::backRequested, page, [pop] {
    if (pop) pop();
  });
  column->addWidget(bar);
  auto* snacks = new SnackBarHost(page);
  reports::ReportContext context;
  context.storeId = storeId_;
  context.store = deps_.store;
  context.printerTransport = deps_.printerTransport;
  Clock* clock = deps_.clock;
  context.now = [clock] { return (clock ? *clock : systemClock()).now(); };
  context.snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  column->addWidget(new reports::TipTransactionsReport(std::move(context), day, {}, {}, *_userId, false), 1);
  deps_.pushPage(page);
  co_return;
}

QCoro::Task<> TimecardHome::openMyReport() {
  if (!_userId || !deps_.pushPage) co_return;
  MyReportPageDeps page;
  page.store = deps_.store;
  page.session = deps_.session;
  page.clock = deps_.clock;
  page.timers = deps_.timers;
  page.actions = deps_.actions;
  page.back = deps_.popPage;
  page.pushPage = deps_.pushPage;
  page.go = deps_.go;
  page.printerTransport = deps_.printerTransport;
  page.readFacts = deps_.myFactsRead;
  if (deps_.store) page.l10n = l10n::localizationsForCode(deps_.store->locale());
  // The surrounding store boundary supplies what the dependencies do not carry. A reader that was
  // passed in wins; otherwise one is built over the boundary's backend client, and without such a
  // client readFacts stays empty.
  if (StoreBoundary* boundary = StoreBoundary::above(this)) {
    if (boundary->session()) page.tasks = &boundary->session()->tasks();
    if (!page.readFacts && boundary->providers())
      if (auto* client = boundary->providers()->read<supabase::SupabaseClient>())
        page.readFacts = makeSupabaseMyFactsRead(*client);
  }
  deps_.pushPage(new MyReportPage(storeId_, *_userId, shownName(), std::move(page)));
  co_return;
}

QCoro::Task<> TimecardHome::openAllTimeCard() {
  QPointer<TimecardHome> self(this);
  const bool allowed = co_await _requireReauth(QStringLiteral("time_card_all"));
  // The screen can close while the check is open, so self is tested before deps_ is read.
  if (!allowed || !self || !deps_.pushPage) co_return;
  AllTimecardPageDeps page;
  page.session = deps_.session;
  page.clock = deps_.clock;
  page.timers = deps_.timers;
  page.back = deps_.popPage;
  page.actions = deps_.actions;
  deps_.pushPage(new AllTimecardPage(std::move(page)));
}

// After the access check, builds a page around the batch report with its own app bar and snack
// host. The bar's Print button starts disabled and is connected to the report through a shared
// holder once the report registers its action.
QCoro::Task<> TimecardHome::openBatch() {
  QPointer<TimecardHome> self(this);
  const bool allowed = co_await _requireReauth(QStringLiteral("batch"));
  if (!allowed || !self) co_return;
  if (!deps_.pushPage) co_return;
  // The batch close under an app bar with its print action; the history stays on the
  // reports page.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("timecardBatchPage"));
  ui::setRole(page, "page");
  page->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new AppBar(QStringLiteral("Batch Close"), false, page);
  bar->showBackButton();
  makeWindowDragArea(bar);
  auto pop = deps_.popPage;
  connect(bar, &AppBar::backRequested, page, [pop] {
    if (pop) pop();
  });
  auto* snacks = new SnackBarHost(page);
  reports::BatchReportDeps batch;
  batch.store = deps_.store;
  batch.printerTransport = deps_.printerTransport;
  // Without an injected clock the field is left empty. The lambda holds the clock pointer itself
  // and so does not depend on this screen.
  if (deps_.clock) {
    Clock* clock = deps_.clock;
    batch.clock = [clock] { return clock->now(); };
  }
  // The report may hold this callback longer than the snack host lives, so a late message is
  // dropped instead of reaching a deleted widget.
  QPointer<SnackBarHost> toast(snacks);
  batch.snack = [toast](const QString& text, int ms) {
    if (!toast) return;
    SnackBar s;
    s.message = text;
    s.durationMs = ms;
    toast->showSnackBar(s);
  };
  // Fills in only what is still empty, so dependencies set above keep their values. The boundary
  // is searched from the report when this runs, as the page has no parent yet and gets its place
  // in the widget tree through pushPage(). Without a boundary or its providers nothing is changed.
  batch.complete = [](QWidget* report, reports::BatchReportDeps& d) {
    StoreBoundary* boundary = StoreBoundary::above(report);
    if (!boundary || !boundary->providers()) return;
    reports::BatchReportDeps found = reports::BatchReportDeps::fromStore(
        *boundary->providers(), boundary->session() ? &boundary->session()->tasks() : nullptr);
    if (!d.messenger) d.messenger = found.messenger;
    if (!d.insertRow) d.insertRow = std::move(found.insertRow);
    if (!d.loadResults) d.loadResults = std::move(found.loadResults);
    if (!d.tasks) d.tasks = found.tasks;
    if (!d.orders) d.orders = found.orders;
    if (!d.recorder) d.recorder = found.recorder;
  };
  auto* print = new QToolButton(bar);
  print->setObjectName(QStringLiteral("timecardBatchPrint"));
  ui::setRole(print, "icon");
  print->setText(iconGlyph(QStringLiteral("print")));
  print->setToolTip(QStringLiteral("Print"));
  // The report hands its print action over as it starts; Print waits for it. The
  // history action stays with the reports page.
  print->setEnabled(false);
  // Shared by the registration callback and the click handler, so the action can arrive after the
  // button was connected, and neither side has to outlive the other.
  auto printAction = std::make_shared<std::function<void()>>();
  QPointer<QToolButton> printButton(print);
  // Uses only the last of the three arguments; the object and the other function are ignored.
  auto registration = [printAction, printButton](QObject*, std::function<void()>, std::function<void()> action) {
    // Kept after the current frame, as the report may still be under construction.
    QTimer::singleShot(0, printButton, [printAction, printButton, action = std::move(action)] {
      if (!printButton) return;
      *printAction = action;
      // Registering an empty function turns the button off again.
      printButton->setEnabled(static_cast<bool>(action));
    });
  };
  auto* report = new reports::BatchReport(storeId_, std::move(batch), std::move(registration), page);
  connect(print, &QToolButton::clicked, page, [printAction] {
    // The holder exists from the start, but the function in it is empty until the report registers
    // one, and calling an empty std::function throws.
    if (*printAction) (*printAction)();
  });
  bar->addAction(print);
  bar->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar, deps_.actions));
  bar->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar, deps_.actions));
  column->addWidget(bar);
  column->addWidget(report, 1);
  deps_.pushPage(page);
}

// snacks_ belongs to this screen, so a coroutine must have tested self after its last wait before
// it calls this.
void TimecardHome::snack(const QString& text) {
  SnackBar bar;
  bar.message = text;
  snacks_->showSnackBar(bar);
}

}  // namespace kestrio
