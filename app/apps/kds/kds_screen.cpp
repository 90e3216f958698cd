/*
 * Draws the order board and turns taps into session calls. The manager's changed signal and a new
 * filter both lead to rebuild, which regroups the active jobs and then either shows a single state
 * page or passes the groups to updateTiles. Tiles are kept by order id and updated in place, and
 * their contents are built only near the visible part of the row. Button and item taps start
 * coroutines that can still be waiting when the screen goes away, so those that touch it after a
 * wait hold a QPointer. One armed item, armed_, is shared by the whole board.
 */
#include "app/apps/kds/kds_screen.h"
#include "app/utils/json_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/kds/kds_board.h"
#include "app/services/kds/kds_session.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/shell/app_bar.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {
namespace {

const QColor kOrange(0xF5, 0x7C, 0x00);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kAmber(0xFF, 0x8F, 0x00);
const QColor kRed(0xD3, 0x2F, 0x2F);

// Any status other than these two, "pending" included, falls through to grey.
QColor statusColor(const QString& status) {
  if (status == "preparing") return kOrange;
  if (status == "ready") return kGreen;
  return kGrey;
}

// Writes a colour as a style sheet value: kOrange with alpha 0.15 becomes "rgba(245,124,0,0.15)".
QString rgba(const QColor& c, double alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel* label(const QString& text, const QString& style = {}, QWidget* parent = nullptr) {
  auto* l = new QLabel(text, parent);
  // Names and notes come from order data, so plain text keeps Qt from reading characters such as <
  // as markup.
  l->setTextFormat(Qt::PlainText);
  if (!style.isEmpty()) l->setStyleSheet(style);
  return l;
}


// Two decimals at all times: 2.5 becomes "$2.50".
QString money(double v) { return "$" + QString::number(v, 'f', 2); }

// An item row: a frame that sizes to its lines and reports a tap.
class TapRow : public QFrame {
 public:
  // May be left empty, in which case a release does nothing.
  std::function<void()> onTap;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    // A press that is dragged off the row and released elsewhere is not a tap.
    if (onTap && rect().contains(event->position().toPoint())) onTap();
  }
};

// Drag scrolling with touch and mouse alike.
void dragScroll(QScrollArea* area) {
  // The page's background shows through, in every theme.
  area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
  QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
}

// Tiles stand this wide in the row, this far apart.
constexpr int kKdsTileWidth = 300;
// buildTilesInView adds this to the tile width to get a pitch of 310 pixels, so the row's layout
// spacing and the tiles' fixed width must keep using these constants.
constexpr int kKdsTileSpacing = 10;

// Styles are set only when they change: each new style sheet restyles the widget.
void restyleKds(QWidget* widget, const QString& style) {
  if (widget->styleSheet() != style) widget->setStyleSheet(style);
}

// Out of the tree at once, deleted later: a tapped button may still be on the stack.
void retireKdsWidget(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace

// One order's tile. Its frame stands in the row from the start; the header, job list
// and actions are made when it first comes into view and then updated in place, so a
// scrolled job list or a drag in progress survives a change to another order.
class KdsOrderTile : public QFrame {
 public:
  KdsOrderTile(KdsScreen* screen, QString key, QWidget* parent)
      : QFrame(parent), screen_(screen), key_(std::move(key)) {
    setObjectName(QStringLiteral("kdsTile"));
    setFixedWidth(kKdsTileWidth);
  }

  const QString& key() const { return key_; }
  bool built() const { return built_; }

  // Takes over the new data. The frame colour and the orderSeq property are set even on a tile
  // that is not built yet; the rest waits in group_ until build calls refresh.
  void setGroup(kds::OrderGroup group, const std::optional<QString>& armed) {
    group_ = std::move(group);
    // Only an armed item of this order concerns the tile.
    armed_.reset();
    // The colon is part of the prefix so that ids cannot be confused: armed "j10:0" starts with
    // "j1" but not with "j1:".
    if (armed)
      for (const Json& job : group_.jobs)
        if (armed->startsWith(kds::jobId(job) + QLatin1Char(':'))) armed_ = armed;
    if (property("orderSeq").toString() != group_.dailySeq) setProperty("orderSeq", group_.dailySeq);
    const QString status = group_.status();
    // frameStatus_ starts out null, which equals no real status, so the first call styles the
    // frame.
    if (status != frameStatus_) {
      frameStatus_ = status;
      setStyleSheet(
          QStringLiteral("QFrame#kdsTile{border:2px solid %1;border-radius:10px;}").arg(statusColor(status).name()));
    }
    if (built_) refresh();
  }

  // Makes the child widgets once and has refresh fill them in; further calls return at once.
  // setGroup must have run before, because refresh reads group_.
  void build() {
    if (built_) return;
    built_ = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("kdsTileHeader"));
    // Makes Qt paint the style sheet's background on this plain QWidget.
    header_->setAttribute(Qt::WA_StyledBackground);
    auto* h = new QVBoxLayout(header_);
    h->setContentsMargins(10, 8, 10, 8);
    auto* first = new QHBoxLayout;
    seq_ = label(QString(), QStringLiteral("font-size:20px;font-weight:bold;"));
    first->addWidget(seq_);
    status_ = label(QString());
    first->addWidget(status_);
    first->addStretch();
    badge_ = label(QString());
    badge_->setObjectName(QStringLiteral("kdsElapsed"));
    first->addWidget(badge_);
    h->addLayout(first);
    auto* second = new QHBoxLayout;
    type_ = label(QString());
    type_->setObjectName(QStringLiteral("kdsOrderType"));
    second->addWidget(type_);
    table_ = label(QString());
    second->addWidget(table_);
    second->addStretch();
    h->addLayout(second);
    guest_ = label(QString());
    h->addWidget(guest_);
    layout->addWidget(header_);

    jobsArea_ = new QScrollArea(this);
    jobsArea_->setWidgetResizable(true);
    jobsArea_->setFrameShape(QFrame::NoFrame);
    jobsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    jobsLayout_ = new QVBoxLayout(list);
    jobsLayout_->setContentsMargins(6, 6, 6, 6);
    // The stretch keeps the sections at the top. It stays the last entry in the layout, and
    // refresh counts on that when it clears the list.
    jobsLayout_->addStretch();
    jobsArea_->setWidget(list);
    dragScroll(jobsArea_);
    layout->addWidget(jobsArea_, 1);

    actions_ = new QHBoxLayout;
    actions_->setContentsMargins(8, 4, 8, 0);
    layout->addLayout(actions_);
    refresh();
  }

 private:
  // Brings the built widgets in line with group_. Cheap texts are written on every call, while job
  // sections and buttons are remade only when what they show has changed, so an update elsewhere
  // on the board does not replace a row under a finger.
  void refresh() {
    const QString status = group_.status();
    const QColor color = statusColor(status);
    // shownStatus_ still holds the previous status here; it is updated at the end of the method,
    // because the action buttons depend on the same comparison.
    if (status != shownStatus_) {
      restyleKds(header_,
                 QStringLiteral("#kdsTileHeader{background:%1;border-top-left-radius:8px;border-top-right-radius:8px;}")
                     .arg(rgba(color, 0.15)));
      status_->setText(status.toUpper());
      restyleKds(status_, QStringLiteral("color:%1;font-weight:bold;").arg(color.name()));
    }
    seq_->setText("#" + group_.dailySeq);
    // The badge is worked out from the screen's clock at this moment, so it moves on only when
    // refresh runs. An order made ten minutes ago reads "10:00" and takes the orange level.
    const QString elapsed = kds::elapsedTime(group_.createdAt, screen_->now());
    badge_->setText(elapsed);
    restyleKds(badge_, QStringLiteral("background:%1;color:white;border-radius:8px;padding:2px 8px;font-weight:bold;")
                           .arg(kds::elapsedColor(kds::elapsedLevel(elapsed)).name()));
    const kds::OrderTypeLook look = kds::orderTypeLook(group_.orderType);
    type_->setText(group_.orderType.toUpper());
    restyleKds(type_, QStringLiteral("background:%1;color:%2;border-radius:8px;padding:2px 8px;")
                          .arg(rgba(look.color, 0.18), look.color.name()));
    // An empty table number is treated like a missing one, and the label is hidden so that it
    // takes no room.
    const bool hasTable = group_.tableNo && !group_.tableNo->isEmpty();
    table_->setText(hasTable ? "🍽 " + *group_.tableNo : QString());
    table_->setVisible(hasTable);
    const bool hasGuest = group_.guestName && !group_.guestName->isEmpty();
    guest_->setText(hasGuest ? *group_.guestName : QString());
    guest_->setVisible(hasGuest);

    // The jobs are compared as whole values, so a change in any field remakes the sections. The
    // armed item is compared separately because arming a row changes its look but not the job
    // data.
    if (group_.jobs != shownJobs_ || armed_ != shownArmed_) {
      // The list widget stays, so its scroll position does; only the sections change.
      while (jobsLayout_->count() > 1) {
        // Taking from the front until one entry is left spares the trailing stretch. takeAt hands
        // over the layout item but not its widget, so the two are disposed of separately.
        QLayoutItem* item = jobsLayout_->takeAt(0);
        if (QWidget* old = item->widget()) retireKdsWidget(old);
        delete item;
      }
      // Each section goes in at its job's index, which places it before the stretch and keeps the
      // session's job order.
      for (size_t i = 0; i < group_.jobs.size(); ++i)
        jobsLayout_->insertWidget(static_cast<int>(i), screen_->buildJobSection(group_.jobs[i], static_cast<int>(i)));
      shownJobs_ = group_.jobs;
      shownArmed_ = armed_;
    }
    // Comes last so that the header block above could still see the old status.
    if (status != shownStatus_) {
      shownStatus_ = status;
      rebuildActions(status);
    }
  }

  // Replaces the buttons to suit the status: "preparing" offers ready and cancel, "ready" offers
  // served and back.
  void rebuildActions(const QString& status) {
    while (actions_->count() > 0) {
      QLayoutItem* item = actions_->takeAt(0);
      if (QWidget* old = item->widget()) retireKdsWidget(old);
      delete item;
    }
    // A pending order gets no buttons, and the ones from its earlier status are already removed
    // above.
    if (status != "preparing" && status != "ready") return;
    const bool preparing = status == "preparing";
    auto* main = new QPushButton(preparing ? QStringLiteral("✔✔ READY") : QStringLiteral("✔ SERVED"), this);
    main->setObjectName(preparing ? QStringLiteral("kdsReady") : QStringLiteral("kdsServed"));
    main->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;padding:8px;border-radius:6px;}")
            .arg((preparing ? kGreen : kBlue).name()));
    auto* side = new QToolButton(this);
    side->setObjectName(preparing ? QStringLiteral("kdsCancel") : QStringLiteral("kdsBack"));
    side->setText(preparing ? QStringLiteral("✕") : QStringLiteral("↶"));
    side->setToolTip(preparing ? QStringLiteral("Cancel") : QStringLiteral("Back to Preparing"));
    side->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:6px;padding:4px "
                                       "8px;font-size:16px;color:%1;background:transparent;}")
                            .arg((preparing ? kRed : kBlue).name()));
    // The tile's place in the row is looked up at the tap: other orders come and go.
    KdsScreen* screen = screen_;
    const QString key = key_;
    // The handlers copy the screen and the key instead of capturing the tile, since the action can
    // end in a rebuild that retires this tile. The returned task is dropped; the coroutine carries
    // on without it.
    connect(main, &QPushButton::clicked, screen, [screen, key, preparing] {
      const int tile = screen->tileIndex(key);
      preparing ? (void)screen->markAllReady(tile) : (void)screen->markAllServed(tile);
    });
    connect(side, &QToolButton::clicked, screen, [screen, key, preparing] {
      const int tile = screen->tileIndex(key);
      preparing ? (void)screen->confirmCancelOrder(tile) : (void)screen->markAllPreparing(tile);
    });
    actions_->addWidget(main, 1);
    actions_->addWidget(side);
  }

  KdsScreen* screen_;
  // The order id that updateTiles uses to find this tile again; it does not change during the
  // tile's life.
  QString key_;
  kds::OrderGroup group_;
  // Set only while the armed item belongs to one of this tile's jobs, so arming an item in another
  // order leaves this tile's sections alone.
  std::optional<QString> armed_;
  // Kept apart from shownStatus_ because the frame is styled before the tile is built, while
  // shownStatus_ tracks the header and buttons.
  QString frameStatus_;
  // The widget pointers below stay null until build sets this.
  bool built_ = false;
  QWidget* header_ = nullptr;
  QLabel* seq_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* type_ = nullptr;
  QLabel* table_ = nullptr;
  QLabel* guest_ = nullptr;
  QScrollArea* jobsArea_ = nullptr;
  QVBoxLayout* jobsLayout_ = nullptr;
  QHBoxLayout* actions_ = nullptr;
  // What the sections on screen were made from, compared with group_ to decide whether they must
  // be made again.
  std::vector<Json> shownJobs_;
  std::optional<QString> shownArmed_;
  QString shownStatus_;
};

KdsScreen::KdsScreen(QString storeId, Deps deps, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("kdsScreen"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(8, 8, 8, 8);
  root_->addWidget(body_, 1);
  // From here on the manager's signal drives the board. The manager may be null, and rebuild then
  // shows the unavailable page.
  if (deps_.manager) connect(deps_.manager, &KdsSessionManager::changed, this, &KdsScreen::rebuild);
  rebuild();
}

KdsScreen::~KdsScreen() = default;

// A supplied clock replaces the system time, which makes grouping and elapsed times repeatable.
QDateTime KdsScreen::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

KdsSession* KdsScreen::session() const { return deps_.manager ? deps_.manager->session() : nullptr; }

// Repeats the grouping and filtering of rebuild, so that an index into the shown tiles leads to
// the same order here. It does not look at the loading or error state.
std::vector<kds::OrderGroup> KdsScreen::visibleTiles() const {
  KdsSession* s = session();
  if (!s) return {};
  return kds::filtered(kds::groupJobsByOrder(s->activeJobs(), now()), filter_);
}

void KdsScreen::setStatusFilter(const QString& filter) {
  // Without a change there is nothing to rebuild, so the tiles and the state page stay as they
  // are.
  if (filter == filter_) return;
  filter_ = filter;
  rebuild();
}

// Chooses what the body shows, in a fixed order of precedence: no manager or session, loading,
// error, no matching orders, tiles. A session that is loading therefore shows the progress bar
// even if it also holds an error.
void KdsScreen::rebuild() {
  updateBar();
  KdsSession* s = session();
  if (!deps_.manager || !s) {
    if (filterBar_) filterBar_->hide();
    updateTiles({});
    showState(deps_.manager ? BodyState::notEnabled : BodyState::unavailable);
    return;
  }
  std::vector<kds::OrderGroup> all = kds::groupJobsByOrder(s->activeJobs(), now());
  // The chips count the orders before filtering, so this has to come before the list is moved into
  // filtered below.
  updateFilter(all);
  if (s->isLoading()) {
    updateTiles({});
    showState(BodyState::loading);
    return;
  }
  if (s->error()) {
    updateTiles({});
    showState(BodyState::failed);
    return;
  }
  std::vector<kds::OrderGroup> tiles = kds::filtered(std::move(all), filter_);
  if (tiles.empty()) {
    updateTiles({});
    showState(BodyState::empty);
    return;
  }
  // showState goes first here because it creates the tile row on first use, and updateTiles gives
  // new tiles that row's widget as their parent. The other branches pass no groups and do not need
  // the row.
  showState(BodyState::tiles);
  updateTiles(std::move(tiles));
}

// Keeps the present bar unless its title changes or a session appears or goes, since the refresh
// button exists only with a session.
void KdsScreen::updateBar() {
  const QString station = deps_.stationId ? deps_.stationId() : QString();
  KdsSession* s = session();
  const QString title = s ? deps_.label + " - " + station : deps_.label;
  if (bar_ && title == barTitle_ && barHasRefresh_ == (s != nullptr)) return;
  if (bar_) retireKdsWidget(bar_);
  barTitle_ = title;
  barHasRefresh_ = s != nullptr;
  bar_ = new AppBar(title, false, this);
  bar_->setObjectName(QStringLiteral("kdsAppBar"));
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.exit) deps_.exit();
  });
  if (s) {
    auto* refresh = new QToolButton(bar_);
    refresh->setObjectName(QStringLiteral("kdsRefresh"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Refresh jobs"));
    connect(refresh, &QToolButton::clicked, this, [this] {
      // Looks the session up at the click, because the bar can outlast the session it was made for
      // when the title stays the same.
      if (KdsSession* current = session()) current->refresh();
    });
    bar_->addAction(refresh);
  }
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_));
  // Index 0 keeps a remade bar above the body.
  root_->insertWidget(0, bar_);
}

QWidget* KdsScreen::buildStatusFilter() {
  auto* bar = new QWidget(body_);
  bar->setObjectName(QStringLiteral("kdsFilter"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 8);
  for (const char* value : {"all", "preparing", "ready"}) {
    auto* chip = new QPushButton(bar);
    chip->setObjectName(QStringLiteral("kdsChip_") + QString::fromLatin1(value));
    chip->setCheckable(true);
    const QString filter = QString::fromLatin1(value);
    connect(chip, &QPushButton::clicked, this, [this, filter] {
      // Tapping the current filter makes setStatusFilter return early, after Qt has already
      // unchecked the chip; the updateFilter call below checks it again.
      setStatusFilter(filter);
      // A checkable chip toggles itself; the filter decides.
      updateFilter(kds::groupJobsByOrder(session() ? session()->activeJobs() : std::vector<Json>{}, now()));
    });
    row->addWidget(chip);
    // updateFilter finds the chips by these same values, so the two lists must match.
    chips_[filter] = chip;
  }
  row->addStretch();
  orderCount_ = label(QString(), {}, bar);
  orderCount_->setObjectName(QStringLiteral("kdsOrderCount"));
  row->addWidget(orderCount_);
  return bar;
}

// Makes the filter bar on first use, then updates its texts and checked states. The counts cover
// the whole board whatever the filter is: with three orders, two preparing and one ready, the
// chips read "All (3)", "Preparing (2)" and "Ready (1)".
void KdsScreen::updateFilter(const std::vector<kds::OrderGroup>& all) {
  if (!filterBar_) {
    filterBar_ = buildStatusFilter();
    // Index 0 puts the bar above the tile area or state page, whichever was added to the body
    // first.
    static_cast<QBoxLayout*>(body_->layout())->insertWidget(0, filterBar_);
  }
  filterBar_->show();
  const kds::FilterCounts counts = kds::countByStatus(all);
  const std::pair<const char*, std::pair<const char*, int>> chips[] = {
      {"all", {"All", counts.all}}, {"preparing", {"Preparing", counts.preparing}}, {"ready", {"Ready", counts.ready}}};
  for (const auto& [value, shown] : chips) {
    QPushButton* chip = chips_[QString::fromLatin1(value)];
    chip->setText(QString::fromLatin1(shown.first) + " (" + QString::number(shown.second) + ")");
    const bool checked = filter_ == QLatin1String(value);
    chip->setChecked(checked);
    restyleKds(chip, checked
                         ? QStringLiteral("QPushButton{border-radius:14px;padding:6px 14px;background:%1;color:white;}")
                               .arg(kBlue.name())
                         : QStringLiteral("QPushButton{border-radius:14px;padding:6px 14px;border:1px solid grey;}"));
  }
  orderCount_->setText(QString::number(counts.all) + " orders");
}

void KdsScreen::showState(BodyState state) {
  // The state pages are small and their texts can change (an error's), so they are made again.
  if (stateBody_) {
    retireKdsWidget(stateBody_);
    stateBody_ = nullptr;
  }
  state_ = state;
  // The tile area is only hidden on the other pages, so the same scroll area and its connections
  // serve again when orders return.
  if (tileArea_) tileArea_->setVisible(state == BodyState::tiles);
  if (state == BodyState::tiles) {
    if (!tileArea_) {
      tileArea_ = buildTileRow();
      body_->layout()->addWidget(tileArea_);
      static_cast<QBoxLayout*>(body_->layout())->setStretchFactor(tileArea_, 1);
    }
    return;
  }
  stateBody_ = buildStateBody(state);
  body_->layout()->addWidget(stateBody_);
  // Gives the page all the height that the filter bar leaves.
  static_cast<QBoxLayout*>(body_->layout())->setStretchFactor(stateBody_, 1);
}

QWidget* KdsScreen::buildStateBody(BodyState state) {
  auto* box = new QWidget(body_);
  auto* layout = new QVBoxLayout(box);
  auto addState = [&](QLabel* text) {
    text->setObjectName(QStringLiteral("kdsState"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text, 0, Qt::AlignCenter);
  };
  // Together with the stretch at the end, this centres the page's content vertically.
  layout->addStretch();
  switch (state) {
    case BodyState::unavailable:
      addState(label(QStringLiteral("KDS not available")));
      break;
    case BodyState::notEnabled: {
      const QString station = deps_.stationId ? deps_.stationId() : QString();
      auto* icon = label(QStringLiteral("🍳"), QStringLiteral("font-size: 48px;"));
      icon->setAlignment(Qt::AlignCenter);
      layout->addWidget(icon);
      addState(label("KDS not enabled for station: " + station, QStringLiteral("font-size: 18px;")));
      auto* hint = label(QStringLiteral("Enable KDS in Hardware Settings"), QStringLiteral("color: grey;"));
      hint->setAlignment(Qt::AlignCenter);
      layout->addWidget(hint);
      break;
    }
    case BodyState::loading: {
      auto* progress = new QProgressBar;
      // A range of zero to zero makes Qt show a busy indicator in place of a percentage.
      progress->setRange(0, 0);
      progress->setObjectName(QStringLiteral("kdsLoading"));
      layout->addWidget(progress, 0, Qt::AlignCenter);
      break;
    }
    case BodyState::failed: {
      KdsSession* s = session();
      addState(
          label("Error: " + (s && s->error() ? *s->error() : QString()), QStringLiteral("color:%1;").arg(kRed.name())));
      auto* retry = new QPushButton(QStringLiteral("⟳ Retry"));
      connect(retry, &QPushButton::clicked, this, [this] {
        if (KdsSession* current = session()) current->refresh();
      });
      layout->addWidget(retry, 0, Qt::AlignCenter);
      break;
    }
    case BodyState::empty:
      addState(label((filter_ == "all" ? QStringLiteral("✓ ") : QString()) + kds::emptyText(filter_),
                     QStringLiteral("font-size:18px;color:grey;")));
      break;
    // showState returns before asking for this page; the case keeps the switch complete.
    case BodyState::tiles:
      break;
  }
  layout->addStretch();
  return box;
}

// Makes the scrolling strip and sets tileRow_, which updateTiles needs before it can create a
// tile. Scrolling and resizing both lead to buildTilesInView, as either can bring unbuilt tiles
// into view.
QScrollArea* KdsScreen::buildTileRow() {
  auto* area = new QScrollArea(body_);
  area->setObjectName(QStringLiteral("kdsTiles"));
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* strip = new QWidget;
  tileRow_ = new QHBoxLayout(strip);
  tileRow_->setContentsMargins(0, 0, 0, 0);
  tileRow_->setSpacing(kKdsTileSpacing);
  // Keeps the tiles packed to the left when they do not fill the row; they are inserted in front
  // of it.
  tileRow_->addStretch();
  area->setWidget(strip);
  dragScroll(area);
  connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &KdsScreen::buildTilesInView);
  area->viewport()->installEventFilter(this);
  return area;
}

// Matches the new groups with the existing tiles. A tile that is found moves from tiles_ to kept,
// a missing one is created, and what remains in tiles_ belongs to orders that are gone or filtered
// out and is retired.
void KdsScreen::updateTiles(std::vector<kds::OrderGroup> groups) {
  std::vector<KdsOrderTile*> order;
  std::map<QString, KdsOrderTile*> kept;
  for (kds::OrderGroup& group : groups) {
    // The key has to be read before the group is moved into the tile. The first job can stand for
    // the tile, since grouping puts jobs with the same order id together.
    const QString key = group.jobs.empty() ? group.dailySeq : jsonText(jsonField(group.jobs.front(), "order_id"));
    auto it = tiles_.find(key);
    KdsOrderTile* tile = nullptr;
    if (it != tiles_.end()) {
      tile = it->second;
      tiles_.erase(it);
    } else {
      tile = new KdsOrderTile(this, key, tileRow_->parentWidget());
    }
    tile->setGroup(std::move(group), armed_);
    kept[key] = tile;
    order.push_back(tile);
  }
  for (auto& [key, gone] : tiles_) retireKdsWidget(gone);
  tiles_ = std::move(kept);
  // An unchanged order skips the layout work. If a tile was retired the lists differ, so order_ is
  // replaced and keeps no pointer to it.
  if (order != order_) {
    // All tiles leave the layout before any is put back, so that each insert index below matches
    // the final position.
    for (KdsOrderTile* tile : order) tileRow_->removeWidget(tile);
    for (size_t i = 0; i < order.size(); ++i) {
      tileRow_->insertWidget(static_cast<int>(i), order[i]);
      // Children in row order, so a walk over the tiles meets them as they stand.
      order[i]->raise();
      order[i]->show();
    }
    order_ = std::move(order);
  }
  // Needed even when the scroll position is the same, because a new or moved tile may now stand in
  // view unbuilt.
  buildTilesInView();
}

// Works out from the scroll position which tiles are near the view and builds those. With a pitch
// of 310, an offset of 700 and a width of 900, first is 700/310 - 1 = 1 and last is 1600/310 + 1 =
// 6, or the last tile if there are fewer. Tiles built earlier stay built.
void KdsScreen::buildTilesInView() {
  if (!tileArea_ || order_.empty()) return;
  const int pitch = kKdsTileWidth + kKdsTileSpacing;
  const int x = tileArea_->horizontalScrollBar()->value();
  // Taking the larger width can only build more tiles, so a viewport narrower than its area does
  // not leave frames empty.
  const int width = std::max(tileArea_->viewport()->width(), tileArea_->width());
  // One tile either side of the view, so a drag does not show an empty frame.
  const int first = std::max(0, x / pitch - 1);
  const int last = std::min(static_cast<int>(order_.size()) - 1, (x + width) / pitch + 1);
  for (int i = first; i <= last; ++i) order_[static_cast<size_t>(i)]->build();
}

bool KdsScreen::eventFilter(QObject* watched, QEvent* event) {
  // A wider view uncovers tiles without any scrolling. The tileArea_ check matters because the
  // filter is installed before buildTileRow has returned the area.
  if (tileArea_ && watched == tileArea_->viewport() && event->type() == QEvent::Resize) buildTilesInView();
  return QWidget::eventFilter(watched, event);
}

// The index counts places in order_, and tileJobs applies it to visibleTiles, so both must follow
// the same order. The result is -1 when no shown tile has the key.
int KdsScreen::tileIndex(const QString& orderKey) const {
  for (size_t i = 0; i < order_.size(); ++i)
    if (order_[i]->key() == orderKey) return static_cast<int>(i);
  return -1;
}

QWidget* KdsScreen::buildJobSection(const Json& job, int position) {
  static const double tints[] = {0.0, 0.04, 0.08};
  auto* section = new QFrame;
  section->setObjectName(QStringLiteral("kdsJob"));
  // The background cycles through three tints to set neighbouring jobs apart: position 4 gives 4 %
  // 3 = 1, so alpha 0.04.
  section->setStyleSheet(QStringLiteral("QFrame#kdsJob{background:%1;border-radius:6px;}").arg(rgba(kGrey, tints[position % 3])));
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(6, 4, 6, 4);
  auto* header = new QHBoxLayout;
  header->addWidget(label("🕒 " + kds::formatTime(jsonText(job.value("created_at", Json()))), QStringLiteral("color:grey;")));
  header->addStretch();
  const QString id = kds::jobId(job);
  if (jsonText(job.value("status", Json())) == "preparing") {
    auto* allReady = new QPushButton(QStringLiteral("ALL READY"), section);
    allReady->setObjectName(QStringLiteral("kdsJobReady"));
    allReady->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-size:11px;padding:2px 8px;border-radius:4px;}")
                                .arg(kGreen.name()));
    // Captures the id by value, because the job reference is valid only during this call. The
    // button acts on this one job and not on the rest of the order.
    connect(allReady, &QPushButton::clicked, this, [this, id] {
      if (KdsSession* s = session()) s->markAsReady(id);
    });
    header->addWidget(allReady);
  } else {
    header->addWidget(label(QStringLiteral("READY"), QStringLiteral("background:%1;color:white;border-radius:4px;padding:1px 6px;font-size:11px;")
                                                         .arg(kGreen.name())));
  }
  layout->addLayout(header);
  // A job without items yields a null value here, which fails the array test and leaves the
  // section with just its header.
  const Json& items = job.contains("items") ? job["items"] : Json();
  if (items.is_array())
    for (size_t i = 0; i < items.size(); ++i) layout->addWidget(buildItemRow(job, items[i], static_cast<int>(i)));
  return section;
}

// Builds one line of a job. The index is the item's place in the stored array with separators and
// notes counted, since onItemTap looks the item up by it: in a dish, a note and a dish, the second
// dish has index 2 and, in job j1, the key "j1:2".
QWidget* KdsScreen::buildItemRow(const Json& job, const Json& item, int index) {
  const QString kind = jsonText(item.is_object() ? item.value("kind", Json()) : Json());
  const QString name = jsonText(item.is_object() ? item.value("name", Json()) : Json());
  // Separators and notes return early as plain widgets, so they can be neither armed nor marked
  // done.
  if (kind == "SEPARATOR") {
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    return rule;
  }
  if (kind == "NOTE") {
    return label("📝 " + name, QStringLiteral("font-style:italic;color:%1;").arg(kAmber.name()));
  }
  const QString key = kds::itemKey(job, index);
  const bool done = kds::isDone(item);
  // Done takes precedence, so an item that was finished elsewhere while armed here is drawn as
  // done.
  const bool armed = !done && armed_ == key;
  auto* row = new TapRow;
  row->setObjectName(QStringLiteral("kdsItem"));
  row->setCursor(Qt::PointingHandCursor);
  row->setProperty("itemKey", key);
  row->setProperty("itemState", done ? "done" : armed ? "armed" : "open");
  row->setStyleSheet(done    ? QStringLiteral("QFrame#kdsItem{background:rgba(46,125,50,0.12);border:1px solid %1;border-radius:6px;}").arg(kGreen.name())
                     : armed ? QStringLiteral("QFrame#kdsItem{background:rgba(25,118,210,0.12);border:1px solid %1;border-radius:6px;}").arg(kBlue.name())
                             : QStringLiteral("QFrame#kdsItem{border:1px solid transparent;border-radius:6px;}"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(6, 4, 6, 4);
  auto* badge = label(done ? QStringLiteral("✓") : kds::countText(item));
  badge->setFixedSize(26, 26);
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet(done    ? QStringLiteral("background:%1;color:white;border-radius:4px;font-weight:bold;").arg(kGreen.name())
                       : armed ? QStringLiteral("background:%1;color:white;border-radius:4px;font-weight:bold;").arg(kBlue.name())
                               : QStringLiteral("background:rgba(255,143,0,0.2);color:%1;border-radius:4px;font-weight:bold;").arg(kAmber.darker(130).name()));
  layout->addWidget(badge, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  const QString strike = done ? QStringLiteral("color:grey;text-decoration:line-through;") : QString();
  auto* top = new QHBoxLayout;
  top->addWidget(label(name, QStringLiteral("font-weight:bold;") + strike), 1);
  const double price = kds::priceOf(item.value("unit_price", Json()));
  // priceOf gives 0 for a value it cannot read, so a missing or unreadable price shows nothing
  // instead of "$0.00".
  if (price > 0) top->addWidget(label(money(price), strike));
  text->addLayout(top);
  const Json& subs = item.contains("subs") ? item["subs"] : Json();
  if (subs.is_array()) {
    for (const Json& sub : subs) {
      const QString subName = jsonText(sub.is_object() ? sub.value("name", Json()) : Json());
      auto* subRow = new QHBoxLayout;
      // A note under an item gets an arrow and no price; other entries get a plus sign and their
      // price if it is above zero.
      if (jsonText(sub.is_object() ? sub.value("kind", Json()) : Json()) == "NOTE") {
        subRow->addWidget(label("→ " + subName, QStringLiteral("font-style:italic;color:%1;").arg(kAmber.name()) + strike), 1);
      } else {
        subRow->addWidget(label("+ " + subName, strike), 1);
        const double subPrice = kds::priceOf(sub.is_object() ? sub.value("unit_price", Json()) : Json());
        if (subPrice > 0) subRow->addWidget(label(money(subPrice), strike));
      }
      text->addLayout(subRow);
    }
  }
  layout->addLayout(text, 1);
  const QString id = kds::jobId(job);
  // A retired row no longer has the screen as an ancestor and is deleted later, so the pointer is
  // checked at the tap.
  QPointer<KdsScreen> self(this);
  row->onTap = [self, id, index] {
    if (self) self->onItemTap(id, index);
  };
  return row;
}

// An open item takes two taps: the first arms it, the second marks it done. Tapping a done item
// reopens it and leaves it armed, so a single further tap finishes it again. Only one key is held,
// so arming another item disarms the previous one. The id is taken by value because the coroutine
// still needs it after the row is gone.
QCoro::Task<> KdsScreen::onItemTap(QString jobId, int index) {
  KdsSession* s = session();
  if (!s) co_return;
  const QString key = jobId + ":" + QString::number(index);
  bool done = false;
  // The done flag is read from the session's present jobs and not from the drawn row, which may be
  // out of date. A job or index that is not found counts as not done.
  for (const Json& job : s->activeJobs()) {
    if (kds::jobId(job) != jobId) continue;
    const Json& items = job.contains("items") ? job["items"] : Json();
    if (items.is_array() && index < static_cast<int>(items.size())) done = kds::isDone(items[static_cast<size_t>(index)]);
  }
  if (done) {
    s->markItemDone(jobId, index, false);
    armed_ = key;
    rebuild();
    co_return;
  }
  if (armed_ == key) {
    const bool complete = s->markItemDone(jobId, index, true);
    // Disarmed before the rebuild, so that the row is drawn without a leftover armed state.
    armed_.reset();
    rebuild();
    // Only when markItemDone returned true is the whole job moved on. Nothing after this wait
    // touches the screen, so no guard is needed.
    if (complete) co_await s->markAsReady(jobId);
    co_return;
  }
  armed_ = key;
  rebuild();
}

// Returns a copy of the tile's jobs, or none for an index outside the list, -1 included.
std::vector<Json> KdsScreen::tileJobs(int tile) const {
  const std::vector<kds::OrderGroup> tiles = visibleTiles();
  if (tile < 0 || tile >= static_cast<int>(tiles.size())) return {};
  return tiles[static_cast<size_t>(tile)].jobs;
}

// Applies one action to the jobs in turn, waiting for each call before the next. The list is taken
// by value so that it outlives the caller's data across the waits.
QCoro::Task<> KdsScreen::runOnJobs(std::vector<Json> jobs, JobAction action) {
  QPointer<KdsScreen> self(this);
  for (const Json& job : jobs) {
    // Checked again in every round, because the screen or the session may have gone during the
    // previous wait; the remaining jobs are then left alone.
    KdsSession* s = self ? session() : nullptr;
    if (!s) co_return;
    const QString id = kds::jobId(job);
    // This is the status from when the list was copied, not one read again after the waits.
    const QString status = jsonText(jsonField(job, "status"));
    if (id.isEmpty()) continue;
    switch (action) {
      case JobAction::ready:
        // Jobs that are ready or pending are passed over, whereas served and cancel below apply to
        // the jobs whatever their status.
        if (status == "preparing") co_await s->markAsReady(id);
        break;
      case JobAction::served:
        co_await s->updateJobStatus(id, QStringLiteral("served"));
        break;
      case JobAction::preparing:
        // Only ready jobs go back, so a job already in preparation causes no needless call.
        if (status == "ready") co_await s->updateJobStatus(id, QStringLiteral("preparing"));
        break;
      case JobAction::cancel:
        co_await s->cancelJob(id);
        break;
    }
  }
}

QCoro::Task<> KdsScreen::markAllReady(int tile) {
  // The jobs are copied before the first wait, because the index may point to another order once
  // the board has changed.
  const std::vector<Json> jobs = tileJobs(tile);
  QPointer<KdsScreen> self(this);
  co_await runOnJobs(jobs, JobAction::ready);
  // The wait may have outlasted the screen. The copied list is used again to drop the done marks
  // and arming of exactly these jobs.
  if (self) clearStateForOrder(jobs);
}

// Works like markAllReady, except that the jobs are sent on whatever their status.
QCoro::Task<> KdsScreen::markAllServed(int tile) {
  const std::vector<Json> jobs = tileJobs(tile);
  QPointer<KdsScreen> self(this);
  co_await runOnJobs(jobs, JobAction::served);
  if (self) clearStateForOrder(jobs);
}

// Sends ready jobs back without calling clearStateForOrder, so this step does not reset done marks
// or the armed item.
QCoro::Task<> KdsScreen::markAllPreparing(int tile) { co_await runOnJobs(tileJobs(tile), JobAction::preparing); }

QCoro::Task<> KdsScreen::confirmCancelOrder(int tile) {
  const std::vector<kds::OrderGroup> tiles = visibleTiles();
  if (tile >= static_cast<int>(tiles.size())) co_return;
  // A copy, because the dialog runs its own event loop and the board can change behind it. The
  // jobs cancelled are those counted in the question.
  const kds::OrderGroup group = tiles[static_cast<size_t>(tile)];
  const int n = static_cast<int>(group.jobs.size());
  bool yes = false;
  // A supplied callback answers in place of the dialog, with the order's number and its job count.
  if (deps_.confirmCancel) {
    yes = deps_.confirmCancel(group.dailySeq, n);
  } else {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Cancel Order"),
                    "Are you sure you want to cancel order #" + group.dailySeq + "?\nThis will remove " +
                        QString::number(n) + " job(s).",
                    QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Yes, Cancel"), QMessageBox::AcceptRole);
    cancel->setStyleSheet(QStringLiteral("color:%1;").arg(kRed.name()));
    box.exec();
    // Only the button for cancelling counts as yes; "No" or closing the box leaves the order
    // alone.
    yes = box.clickedButton() == cancel;
  }
  if (!yes) co_return;
  QPointer<KdsScreen> self(this);
  co_await runOnJobs(group.jobs, JobAction::cancel);
  if (self) clearStateForOrder(group.jobs);
}

// Drops the session's done marks for these jobs and disarms an item that belongs to one of them,
// then redraws. Without a session the disarming and the redraw still happen.
void KdsScreen::clearStateForOrder(const std::vector<Json>& jobs) {
  KdsSession* s = session();
  for (const Json& job : jobs) {
    if (s) s->clearItemsDone(kds::jobId(job));
    // The colon ends the id, so clearing job "j1" does not disarm an item of "j10".
    if (armed_ && armed_->startsWith(kds::jobId(job) + ":")) armed_.reset();
  }
  rebuild();
}

}  // namespace kestrio
