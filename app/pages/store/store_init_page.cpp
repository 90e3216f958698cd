/*
 * Shows an open store's home screen and carries out what its buttons ask for. Change signals from
 * the store context, its documents, the theme, the texts and the sessions are folded into one
 * queued rebuild(), which takes a snapshot, derives figures_ from it and refreshes the header,
 * status bar, drawer button and tiles. Taps run the other way, as coroutines that ask through
 * deps_.prompts, write to the StoreContext and navigate with deps_.go. The page can be destroyed
 * while such a coroutine waits, so those that touch it after a wait hold a QPointer and test it
 * first.
 */
#include "app/pages/store/store_init_page.h"

#include <qcoro/qcorosignal.h>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/extensions/store_tile_l10n_ext.h"
#include "app/guards/auth_session_source.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/store/cash_drawer_button.h"
#include "app/pages/store/home_badges.h"
#include "app/pages/store/home_order_source.h"
#include "app/pages/store/home_store_sources.h"
#include "app/pages/store/home_tile_grid.h"
#include "app/pages/store/home_tile_keys.h"
#include "app/pages/store/store_home_header.h"
#include "app/pages/store/store_status_bar.h"
#include "app/platform/preferences.h"
#include "app/router/app_paths.h"
#include "app/services/access/store_access.h"
#include "app/services/events/store_events_service.h"
#include "app/shell/app_window_handle.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/station_session_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store_settings_session.h"
#include "app/state/users_settings_session.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_notifier.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"
#include "app/widgets/exit_store_auth_dialog.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/menu_tile.h"
#include "app/widgets/pinpad_auth.h"
#include "app/widgets/toggle_rules.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("StoreInitPage");
constexpr int kSnackGap = 16;  // between the page's snacks and what they sit above

// A document that was never loaded reads as missing.
bool loaded(const SettingSession& session) { return session.curr({"data"}).is_object(); }

// Both matchers come from the same users document, the flag choosing between typed codes (false)
// and cards (true). The texts follow the context's locale, not the shell's catalogue. otp may be
// null, as it is for the server pad.
PinPadAccess padAccess(const StoreContext& context, OneTimeCodeClient* otp) {
  const Json& users = context.documents().users().curr();
  PinPadAccess access;
  access.usersData = jsonField(users, "data");
  access.codeMatch = cachedStoreMatcher(users, false);
  access.cardMatch = cachedStoreMatcher(users, true);
  access.otpClient = otp;
  access.texts = l10n::localizationsForCode(context.locale());
  return access;
}

// With key "togo" the route ends in "/orders/new?kind=togo". The key is appended without URL
// encoding, which suits the four fixed kinds onTileTap() sends here.
QString orderKindDestination(const QString& storeId, const QString& key) {
  return R::store(storeId) + QStringLiteral("/orders/new?kind=") + key;
}

}  // namespace

// Gives code outside this unit access to padAccess(), which is local to the unnamed namespace.
PinPadAccess storePinPadAccess(const StoreContext& context, OneTimeCodeClient* otp) { return padAccess(context, otp); }

// Members initialize in the order the class declares them, not the order of this list. body_ must
// stay declared ahead of scroll_ and moreBelow_, and grid_ ahead of gridLayout_, because each is
// passed on as a parent.
StoreInitPage::StoreInitPage(StoreHomeDeps deps, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      header_(new StoreHomeHeader),
      body_(new QWidget),
      scroll_(new QScrollArea(body_)),
      moreBelow_(new QToolButton(body_)),
      grid_(new QWidget),
      gridLayout_(new QGridLayout(grid_)),
      statusBar_(new StoreStatusBar) {
  // Both pointers are dereferenced all over the page with no further null check, so a page without
  // them must not come into being.
  if (!deps_.shell || !deps_.context) throw std::logic_error("store home built without its store");
  setObjectName(QStringLiteral("storeInitPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);

  // Adding the three widgets also makes the page their parent. The stretch of 1 gives body_ the
  // spare height, while the header and status bar keep their own.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  layout->addWidget(body_, 1);
  layout->addWidget(statusBar_);

  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // This policy only hides the bar. Its range and value still work, and the "more" button and
  // placeMoreBelow() depend on them.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // layoutGrid() sizes grid_ itself, often taller than the box around it. A resizable scroll area
  // would take over that size.
  scroll_->setWidgetResizable(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll_->setWidget(grid_);
  // The scroll bar stays hidden, so the home says when tiles lie below the ones shown.
  moreBelow_->setObjectName(QStringLiteral("homeMoreBelow"));
  moreBelow_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  moreBelow_->setCursor(Qt::PointingHandCursor);
  moreBelow_->setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(0,0,0,150); color: white; border: none;"
                     " border-radius: 14px; padding: 4px 14px; font-weight: bold; }"));
  moreBelow_->hide();
  // Scrolls by one visible page. QScrollBar clamps the value to its range, so the last tap simply
  // stops at the end.
  connect(moreBelow_, &QToolButton::clicked, this, [this] {
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep());
  });
  // The button's visibility depends on both the value and the maximum: scrolling moves the first,
  // resizing the grid or its box moves the second.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeMoreBelow(); });
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeMoreBelow(); });
  gridLayout_->setContentsMargins(int(HomeTileGrid::margin), int(HomeTileGrid::margin), int(HomeTileGrid::margin),
                                  int(HomeTileGrid::margin));
  gridLayout_->setSpacing(int(HomeTileGrid::spacing));
  // A short list fills the box from the top left rather than spreading out.
  gridLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // ownSnacks_ stays null when the caller supplies a sink, and placeOverStatusBar() then leaves
  // the message position alone.
  if (!deps_.snacks) {
    ownSnacks_ = new SnackBarHost(this);
    deps_.snacks = ownSnacks_;
  }

  // Each prompt the caller left empty gets the page's own dialog, so the handlers below can call
  // their prompts without testing them.
  if (!deps_.prompts.accessPad) {
    deps_.prompts.accessPad = [this](QString key) -> QCoro::Task<std::optional<QString>> {
      // The access data is built anew for each call, so the pad works with the users document and
      // language of that moment.
      co_return co_await showPinPadDialog(this, std::move(key), padAccess(*deps_.context, deps_.otp));
    };
  }
  if (!deps_.prompts.serverPad) {
    deps_.prompts.serverPad = [this]() -> QCoro::Task<std::optional<QString>> {
      // No one-time-code client is passed on here, unlike the access pad above.
      co_return co_await showServerPinDialog(this, padAccess(*deps_.context, nullptr));
    };
  }
  if (!deps_.prompts.clockInRequired) {
    deps_.prompts.clockInRequired = [this]() -> QCoro::Task<bool> {
      QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Clock-in required"),
                                                  QStringLiteral("Please clock in first before using this app."),
                                                  QMessageBox::NoButton, window());
      box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
      QPushButton* timeCard = box->addButton(QStringLiteral("Time Card"), QMessageBox::AcceptRole);
      // Deleted once the answer is read: the resumption is queued to the box, and a box
      // deleted on close would take it along unrun.
      box->open();
      co_await qCoro(box.data(), &QMessageBox::finished);
      // The box belongs to the window and can vanish with it during the wait. That counts as not
      // choosing the time card.
      if (!box) co_return false;
      // Read while the box still exists; closing it in a way other than "Time Card" gives false.
      const bool toTimeCard = box->clickedButton() == timeCard;
      box->deleteLater();
      co_return toTimeCard;
    };
  }
  if (!deps_.prompts.station) {
    deps_.prompts.station = [this](QStringList ids, QString current,
                                   bool required) -> QCoro::Task<std::optional<StationChoice>> {
      co_return co_await showStationSelectDialog(this, std::move(ids), std::move(current),
                                                 deps_.context->documents().users().curr(), required);
    };
  }
  if (!deps_.prompts.exitStore) {
    deps_.prompts.exitStore = [this]() -> QCoro::Task<ExitStoreResult> {
      co_return co_await showExitStoreAuthDialog(this, deps_.otp, deps_.shell->localizations());
    };
  }

  connect(header_, &StoreHomeHeader::titleTapped, this, [this] { onStationTap(); });
  connect(header_, &StoreHomeHeader::languageRequested, this, [this] { onLanguage(); });
  connect(header_, &StoreHomeHeader::themeRequested, this, [this] { deps_.shell->themeNotifier().toggleTheme(); });
  connect(header_, &StoreHomeHeader::pinRequested, this, [this] { onPinPressed(); });
  connect(header_, &StoreHomeHeader::adminRequested, this, [this] { onTileTap(QStringLiteral("admin")); });
  connect(statusBar_, &StoreStatusBar::powerChosen, this, [this](const QString& value) { onPower(value); });
  connectSources();
  // Comes last because it needs the layout, the snack sink and the prompts in place. It fills the
  // page before the constructor returns and may already schedule the station prompt.
  rebuild();
}

StoreInitPage::~StoreInitPage() = default;

void StoreInitPage::connectSources() {
  // Every source's notification rebuilds the page once, after the current event.
  auto queue = [this] {
    // Three documents changing within one event cost one rebuild, not three. The delay also keeps
    // rebuildTiles() from deleting a tile whose own tap caused the change while that tile's
    // handler is still running.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // With the page as context object, Qt drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
      // Cleared ahead of the rebuild, so a change signalled while it runs queues another pass
      // instead of being lost.
      rebuildQueued_ = false;
      rebuild();
    });
  };
  StoreContext& ctx = *deps_.context;
  connect(&ctx, &StoreContext::changed, this, queue);
  connect(&ctx.documents().users(), &SettingSession::changed, this, queue);
  connect(&ctx.documents().store(), &SettingSession::changed, this, queue);
  connect(&ctx.documents().scanAndOrderAdmin(), &SettingSession::changed, this, queue);
  connect(&deps_.shell->themeNotifier(), &ThemeNotifier::changed, this, queue);
  connect(deps_.shell, &StoreShell::localizationsChanged, this, queue);
  watchOrderSession(deps_.providers, this, queue);
  watchStoreSessions(deps_.providers, this, queue);
}

// Gathers the input for homeFigures(). Whatever belongs to a document that is not loaded keeps the
// snapshot's default.
HomeSnapshot StoreInitPage::snapshot() const {
  HomeSnapshot s;
  const StoreContext& ctx = *deps_.context;
  readOrderSession(deps_.providers, s);
  readStoreSessions(deps_.providers, s);
  const SettingSession& scan = ctx.documents().scanAndOrderAdmin();
  // Points into the session's document instead of copying it, so a snapshot must not be kept
  // across a change. rebuild() passes it straight to homeFigures().
  if (loaded(scan)) s.scanAndOrderDocument = &scan.curr();
  s.station = ctx.station();
  const UsersSettingsSession& users = ctx.documents().users();
  if (s.station && loaded(users)) {
    // Reads data, then the station's id, then release_order. Only a JSON true switches it on; a
    // number 1 or the string "true" does not.
    s.releaseOrder =
        jsonField(jsonField(users.curr({"data"}), s.station->toStdString()), "release_order") == Json(true);
  }
  return s;
}

// Measures the whole window, not this widget: 599 is narrow, 600 is not.
bool StoreInitPage::narrow() const { return window()->width() < 600; }

// Safe to repeat at any time, as it derives everything from current state. Only the station prompt
// remembers earlier runs.
void StoreInitPage::rebuild() {
  const StoreContext& ctx = *deps_.context;
  const l10n::AppLocalizations& l10n = deps_.shell->localizations();
  // Computed once, ahead of its readers: the status bar's hold display and the tile badges in
  // rebuildTiles() must show the same figures.
  figures_ = homeFigures(snapshot());

  HomeHeaderContent head;
  // Station "S1" in store "Cafe" reads "S1@Cafe"; with no station chosen it reads "Select
  // Station@Cafe".
  head.title = ctx.station().value_or(QStringLiteral("Select Station")) + QStringLiteral("@") + ctx.storeName();
  head.pinnedServer = ctx.pinnedServer().value_or(QString());
  head.narrow = narrow();
  head.switchLanguage = l10n.text(QStringLiteral("btn_switch_language"));
  head.toggleTheme = l10n.text(QStringLiteral("btn_toggle_theme"));
  head.pinServer = l10n.text(QStringLiteral("pin_server"));
  head.pin = l10n.text(QStringLiteral("home_pin"));
  head.admin = l10n.text(QStringLiteral("admin"));
  header_->setContent(head);

  statusBar_->setHold(figures_.releaseOrder, figures_.holdTimerRunning, figures_.heldOrders);
  StoreEventsService* events = nullptr;
  // The cast yields null when the provider is absent or of another type, and the status bar is
  // then given null, just as it is without providers.
  if (deps_.providers) events = dynamic_cast<StoreEventsService*>(deps_.providers->read<StoreEventsPart>());
  statusBar_->setEventsService(events);

  const UsersSettingsSession& users = ctx.documents().users();
  // The order of the tests matters: the station is dereferenced only once it is known to be set.
  // Without a station or a loaded users document there is no drawer button.
  const bool drawer = ctx.station() && loaded(users) && users.isStationCashDrawerEnabled(ctx.station()->toStdString());
  // The store's language as it is now: the shell's texts follow the switch only after
  // this rebuild.
  const l10n::AppLocalizations shown = l10n::localizationsForCode(ctx.locale());
  if (drawer && !cashDrawer_) {
    // A child of the page but in no layout, so it can float over the status bar;
    // placeOverStatusBar() gives it its position.
    cashDrawer_ = new CashDrawerButton(tileLabel(shown, QStringLiteral("cash_drawer")), narrow(), this);
    connect(cashDrawer_, &QPushButton::clicked, this, [this] { onTileTap(QStringLiteral("cash_drawer")); });
    // A child created under an already visible parent stays hidden until it is shown explicitly.
    cashDrawer_->show();
  } else if (!drawer && cashDrawer_) {
    delete cashDrawer_;
    // placeOverStatusBar() and cashDrawerButton() take null to mean that there is no drawer.
    cashDrawer_ = nullptr;
  }
  if (cashDrawer_) {
    cashDrawer_->setLabel(tileLabel(shown, QStringLiteral("cash_drawer")));
    cashDrawer_->setNarrow(narrow());
  }
  moreBelow_->setText(QStringLiteral("\u2304  ") + shown.text(QStringLiteral("home_more")));
  // Follows the label and narrow updates, since the drawer's size, and with it the snack inset,
  // depends on them.
  placeOverStatusBar();

  rebuildTiles();
  checkStationSelection();
}

// Replaces all tiles instead of updating them in place, so pointers taken from tiles() do not
// survive a rebuild.
void StoreInitPage::rebuildTiles() {
  const StoreContext& ctx = *deps_.context;
  const l10n::AppLocalizations& l10n = deps_.shell->localizations();
  // Stays nullopt when no station is chosen or the users document is not loaded, which
  // resolveHomeTiles() can tell apart from a station whose list is empty.
  std::optional<std::vector<std::string>> stationList;
  const UsersSettingsSession& users = ctx.documents().users();
  if (ctx.station() && loaded(users)) stationList = users.get_station_init_page(ctx.station()->toStdString());
  std::vector<std::string> storeList;
  const StoreSettingsSession& store = ctx.documents().store();
  if (loaded(store)) storeList = store.get_store_init_page();

  // Deleting a tile also detaches it from grid_ and its layout. The vector must be cleared right
  // after, or layoutGrid() would use dead pointers.
  for (MenuTile* tile : tiles_) delete tile;
  tiles_.clear();
  const ui::Palette& palette = ui::paletteOf(this);
  for (const StoreTile& t : resolveHomeTiles(stationList, storeList)) {
    const TileBadges badges = tileBadges(t.key, figures_);
    TileSpec spec;
    spec.label = tileLabel(l10n, t.key);
    spec.icon = iconGlyph(t.icon);
    // The tap handler outlives this loop and the list it walks, so it captures its own copy of the
    // key.
    const QString key = t.key;
    spec.onTap = [this, key] { onTileTap(key); };
    // Recall's two top chips sit 4 px apart, as do the time-card chips; status chips 2 px.
    spec.topRightBadge = makeTileBadge(badges.topRight, 4, palette);
    spec.bottomLeftBadge = makeTileBadge(badges.bottomLeft, 2, palette);
    if (t.color) spec.color = QColor::fromRgba(*t.color);
    auto* tile = new MenuTile(std::move(spec), grid_);
    tile->setProperty("tileKey", key);
    tiles_.push_back(tile);
  }
  layoutGrid();
}

// Places the existing tiles for the current body size. The layout is emptied first because the
// column count may have changed; deleting a taken layout item frees only the item, not its tile.
void StoreInitPage::layoutGrid() {
  const HomeTileGrid g = homeTileGrid(QSizeF(body_->size()));
  while (gridLayout_->count() > 0) delete gridLayout_->takeAt(0);
  const int side = int(g.side);
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    tiles_[i]->setFixedSize(side, side);
    // Fills row by row: with 4 columns, tile 5 (the sixth) lands in row 1, column 1.
    gridLayout_->addWidget(tiles_[i], int(i) / g.columns, int(i) % g.columns);
  }
  const int m = int(HomeTileGrid::margin);
  // Division rounded up: 9 tiles in 4 columns give (9 + 3) / 4 = 3 rows. It needs at least one
  // column from homeTileGrid().
  const int rowsAll = tiles_.empty() ? 0 : (int(tiles_.size()) + g.columns - 1) / g.columns;
  const int spacing = int(HomeTileGrid::spacing);
  // Four columns take four sides, three gaps and two margins. The height below is worked out the
  // same way from the rows visible at once.
  const int boxW = g.columns * side + (g.columns - 1) * spacing + 2 * m;
  const int boxH = g.rows * side + (g.rows - 1) * spacing + 2 * m;
  // The grid is as tall as all its rows, the box only as tall as g.rows. With 5 rows of tiles and
  // 3 visible, the other 2 are reached by scrolling.
  grid_->setFixedSize(boxW, std::max(rowsAll * side + std::max(rowsAll - 1, 0) * spacing + 2 * m, 0));
  // Capped at the body's height, so the box never reaches over the header or status bar.
  scroll_->setFixedSize(boxW, std::min(boxH, body_->height()));
  scroll_->move((body_->width() - boxW) / 2, (body_->height() - scroll_->height()) / 2);
  // Called directly as well as by the scroll bar's signals: the box can move while the scroll
  // range stays the same, and then no signal fires.
  placeMoreBelow();
}

void StoreInitPage::placeMoreBelow() {
  const QScrollBar* bar = scroll_->verticalScrollBar();
  // Hidden when all tiles fit, and again once the list is scrolled to its end.
  const bool more = grid_->height() > scroll_->height() && bar->value() < bar->maximum();
  moreBelow_->setVisible(more);
  if (!more) return;
  // The text changes with the language, so the width must be settled before the button is centred
  // on it.
  moreBelow_->adjustSize();
  const QRect box = scroll_->geometry();
  // Both widgets are children of body_, so the box's geometry needs no mapping. The button ends up
  // centred, about 8 px above the box's lower edge.
  moreBelow_->move(box.center().x() - moreBelow_->width() / 2, box.bottom() - moreBelow_->height() - 8);
  moreBelow_->raise();
}

// Reads the status bar's geometry as the layout last set it, so a pending layout must be applied
// before this is called.
void StoreInitPage::placeOverStatusBar() {
  const QRect bar = statusBar_->geometry();
  int top = bar.top();
  if (cashDrawer_) {
    cashDrawer_->adjustSize();
    // Docked in the middle of the bar, riding half over its top edge.
    cashDrawer_->move((width() - cashDrawer_->width()) / 2, bar.top() - cashDrawer_->height() / 2);
    cashDrawer_->raise();
    top = cashDrawer_->y();
  }
  // Clear of the bar and the drawer, so neither hides a message nor is hidden by one.
  if (ownSnacks_) ownSnacks_->setBottomInset(height() - top + kSnackGap);
}

void StoreInitPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Applies the new child sizes at once. Otherwise layoutGrid() and placeOverStatusBar() would
  // work from the sizes before the resize.
  layout()->activate();
  // The header holds the mode of the last rebuild, so comparing with it detects a crossing of the
  // width limit. A rebuild includes both placement steps; within the same mode these alone are
  // enough and the tiles survive.
  const bool wasNarrow = header_->content().narrow;
  if (wasNarrow != narrow()) {
    rebuild();
  } else {
    layoutGrid();
    placeOverStatusBar();
  }
}

// The constructor's build ran before the page had its real size, so the placement is repeated
// here.
void StoreInitPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutGrid();
  placeOverStatusBar();
}

void StoreInitPage::snack(const QString& message, int durationMs) {
  lastSnack_ = message;
  SnackOptions options;
  options.durationMs = durationMs;
  showSnack(*deps_.snacks, &deps_.context->documents().store(), message, options);
}

// Runs in a fixed order: clear the server, check access, check the clock-in, set the server,
// navigate. Stopping at any check leaves no server set. The key is taken by value because a
// reference might not outlive the waits.
QCoro::Task<> StoreInitPage::onTileTap(QString key) {
  // Touch feedback is the platform's; a desktop station has none to give.
  QPointer<StoreInitPage> self(this);
  StoreContext& ctx = *deps_.context;
  // Done before any check, so that a refused or abandoned tap cannot leave the previous person
  // active.
  co_await ctx.setServer(std::nullopt);
  if (!self) co_return;
  // These two keys skip the pad and the clock-in check, and so go on with no server set.
  if (key != u"time_card" && key != u"dinein") {
    // A pad closed with its × is the person changing their mind, not a refusal.
    auto closed = std::make_shared<bool>(false);
    PinPadPrompt pad;
    if (deps_.prompts.accessPad)
      pad = [closed, ask = deps_.prompts.accessPad](QString app) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> answer = co_await ask(std::move(app));
        if (!answer) *closed = true;
        co_return answer;
      };
    const auto access = co_await requestStoreAccess(ctx, key, std::move(pad));
    if (!self) co_return;
    if (!access.ok() || !access.value().granted) {
      // A refusal is announced only if the pad was not closed; closing it ends the tap silently.
      if (!*closed) snack(l10n::localizationsForCode(deps_.context->locale()).text(QStringLiteral("not_authorized")));
      co_return;
    }
    const std::optional<QString> server = access.value().employeeId;
    // Access can be granted without naming an employee; there is then nobody whose clock-in could
    // be checked.
    if (server && !server->isEmpty()) {
      const bool mayGoOn = co_await ensureClockedIn(*server);
      if (!self || !mayGoOn) co_return;
    }
    // Set only after the clock-in check has passed, and before navigating, so the next screen
    // finds the server in place.
    co_await ctx.setServer(server);
    if (!self) co_return;
  }
  const QString storeId = ctx.storeId();
  // Order kinds share one route and differ in its query, while "cash_drawer" acts without leaving
  // the page. A key not named here, such as "time_card", opens "/app/time_card".
  if (key == u"dinein" || key == u"togo" || key == u"pickup" || key == u"delivery") {
    deps_.go(orderKindDestination(storeId, key));
  } else if (key == u"admin") {
    deps_.go(R::store(storeId) + QStringLiteral("/admin"));
  } else if (key == u"cash_drawer") {
    co_await openCashDrawer();
  } else if (key == u"kestrio_online") {
    deps_.go(R::scanOrder(storeId));
  } else {
    deps_.go(R::store(storeId) + QStringLiteral("/app/") + key);
  }
}

QCoro::Task<> StoreInitPage::onOrderCode(QString code) {
  if (!deps_.goWithExtra) co_return;
  auto snackHere = [this](const QString& message) { snack(message); };
  co_await scanOrderCode(deps_.providers, deps_.context->storeId(), this, deps_.goWithExtra, snackHere,
                         std::move(code));
}

// True means the tap may go on. Choosing "Time Card" still returns false: the page goes to the
// time card and the original tap is dropped.
QCoro::Task<bool> StoreInitPage::ensureClockedIn(QString serverId) {
  const StoreContext& ctx = *deps_.context;
  const Json& workflow = ctx.documents().workflow().curr({"data"});
  // Anything but a JSON true waives the requirement.
  if (jsonField(workflow, "clockin_required") != Json(true)) co_return true;
  // Admins pass without being clocked in, so they are never sent to the time card.
  if (ctx.documents().users().isAdmin(serverId.toStdString())) co_return true;
  if (providedClockedIn(deps_.providers, serverId)) co_return true;
  QPointer<StoreInitPage> self(this);
  const bool toTimeCard = co_await deps_.prompts.clockInRequired();
  if (self && toTimeCard) deps_.go(R::store(deps_.context->storeId()) + QStringLiteral("/app/time_card"));
  co_return false;
}

QCoro::Task<> StoreInitPage::openCashDrawer() {
  QPointer<StoreInitPage> self(this);
  logd(kTag, QStringLiteral("Cash Drawer opened"));
  if (!deps_.openDrawer) {
    // TODO(receipts issue): send the kick to the resolved printer. Until then the message
    // says what is true: whether a receipt printer is set, and that the kick is not sent.
    const auto station = deps_.context->station();
    const bool printer =
        station && !deps_.context->documents().printers().receiptPrinterForStation(station->toStdString()).is_null();
    if (!printer) {
      snack(l10n::localizationsForCode(deps_.context->locale()).text(QStringLiteral("giftcard_no_printer")));
      co_return;
    }
    const QString error = QStringLiteral("the drawer kick is not available in this build");
    logd(kTag, QStringLiteral("Cash drawer error: %1").arg(error));
    snack(l10n::localizationsForCode(deps_.context->locale())
              .text(QStringLiteral("hw_drawer_open_failed"))
              .replace(QStringLiteral("{}"), error));
    co_return;
  }
  const DrawerResult result = co_await deps_.openDrawer();
  if (!self) co_return;
  if (result.ok()) co_return;
  // A missing printer has its own text. Other failures put the result's message in place of the
  // "{}" in the translated sentence.
  if (result.outcome() == DrawerOutcome::noPrinter) {
    snack(l10n::localizationsForCode(deps_.context->locale()).text(QStringLiteral("giftcard_no_printer")));
    co_return;
  }
  const QString error = QString::fromStdString(result.message());
  logd(kTag, QStringLiteral("Cash drawer error: %1").arg(error));
  snack(l10n::localizationsForCode(deps_.context->locale())
            .text(QStringLiteral("hw_drawer_open_failed"))
            .replace(QStringLiteral("{}"), error));
}

// One button works both ways: with a server pinned it unpins without asking, otherwise it opens
// the server pad.
QCoro::Task<> StoreInitPage::onPinPressed() {
  QPointer<StoreInitPage> self(this);
  StoreContext& ctx = *deps_.context;
  if (ctx.pinnedServer()) {
    co_await ctx.clearPinnedServer();
    if (self) snack(l10n::localizationsForCode(deps_.context->locale()).text(QStringLiteral("home_server_unpinned")));
    co_return;
  }
  const std::optional<QString> id = co_await deps_.prompts.serverPad();
  // A pad closed without an answer leaves the store unpinned and shows no message.
  if (!self || !id) co_return;
  co_await ctx.setPinnedServer(id);
  if (self) snack(l10n::localizationsForCode(deps_.context->locale()).text(QStringLiteral("home_server_pinned")));
}

QCoro::Task<> StoreInitPage::onStationTap() {
  QPointer<StoreInitPage> self(this);
  StoreContext& ctx = *deps_.context;
  QStringList ids;
  for (const std::string& id : ctx.documents().users().station_ids()) ids << QString::fromStdString(id);
  if (ids.isEmpty()) {
    snack(QStringLiteral("No stations configured"));
    co_return;
  }
  const QString current = ctx.station().value_or(QString());
  const auto choice = co_await deps_.prompts.station(ids, current, false);
  // Picking the current station again changes nothing and shows no message, the same as
  // cancelling.
  if (!self || !choice || choice->station == current) co_return;
  co_await ctx.setStation(choice->station);
  if (self) snack(QStringLiteral("Station changed to %1").arg(choice->station));
}

// Called by every rebuild, but the flag is never cleared, so an unanswered prompt does not return.
// Tapping the title still offers the stations. The zero timer lets the rebuild, possibly the
// constructor's own, finish before a dialog opens.
void StoreInitPage::checkStationSelection() {
  if (stationPromptScheduled_ || deps_.context->station()) return;
  stationPromptScheduled_ = true;
  QTimer::singleShot(0, this, [this] { showStationSelectionRequired(); });
}

QCoro::Task<> StoreInitPage::showStationSelectionRequired() {
  QPointer<StoreInitPage> self(this);
  StoreContext& ctx = *deps_.context;
  QStringList ids;
  for (const std::string& id : ctx.documents().users().station_ids()) ids << QString::fromStdString(id);
  if (ids.isEmpty()) {
    snack(QStringLiteral("No stations configured. Please configure stations in Admin."));
    co_return;
  }
  // A store may name the station a machine takes on its first open (the demo store
  // does), so a new user lands on a home that is ready to use.
  const Json& first = ctx.documents().store().curr({"data", "first_open_station"});
  // The type test comes first because get<std::string>() throws on other types. A name that is not
  // among the station ids falls through to the dialog.
  if (first.is_string() && ids.contains(QString::fromStdString(first.get<std::string>()))) {
    const QString station = QString::fromStdString(first.get<std::string>());
    co_await ctx.setStation(station);
    if (self) snack(deps_.shell->localizations().text(QStringLiteral("home_station_set")).replace(QStringLiteral("{}"), station));
    co_return;
  }
  // An empty current station and required = true set this apart from the title's voluntary choice.
  const auto choice = co_await deps_.prompts.station(ids, QString(), true);
  if (!self || !choice) co_return;
  co_await ctx.setStation(choice->station);
  if (self) snack(deps_.shell->localizations().text(QStringLiteral("home_station_set")).replace(QStringLiteral("{}"), choice->station));
}

// The returned actions may outlive the page. Those that need it go through self and do nothing
// once it is gone; the locale actions hold the context directly, which must outlive them.
AppBarActions StoreInitPage::appBarActions() {
  AppBarActions a;
  StoreContext* context = deps_.context;
  QPointer<StoreInitPage> self(this);
  a.storeId = context->storeId();
  a.toggleLocale = [context]() -> QCoro::Task<> { co_await context->toggleLocale(); };
  a.locale = [context] { return context->locale(); };
  // Takes its text from the locale passed in, so it does not wait for the shell's catalogue to
  // change.
  a.switchedLabel = [](const QString& locale) {
    return l10n::localizationsForCode(locale).text(QStringLiteral("language_switched"));
  };
  a.toggleTheme = [self] {
    if (self) self->deps_.shell->themeNotifier().toggleTheme();
  };
  a.snack = [self](const QString& text, int ms) {
    if (self) self->snack(text, ms);
  };
  return a;
}

QCoro::Task<> StoreInitPage::onLanguage() { co_await switchStoreLanguage(appBarActions()); }

// Values other than these four are ignored. Minimizing shows no message, as the window is leaving
// the screen.
QCoro::Task<> StoreInitPage::onPower(QString value) {
  AppWindowHandle& window = appWindowHandle();
  if (value == u"fullscreen") {
    window.setFullScreen(true);
    snack(QStringLiteral("Entering fullscreen mode"));
  } else if (value == u"windowed") {
    // Full screen is left first, so that maximize() starts from an ordinary window.
    if (window.isFullScreen()) window.setFullScreen(false);
    window.maximize();
    snack(QStringLiteral("Window maximized"));
  } else if (value == u"minimize") {
    window.minimize();
  } else if (value == u"back_to_stores") {
    co_await exitStore();
  }
}

QCoro::Task<> StoreInitPage::exitStore() {
  QPointer<StoreInitPage> self(this);
  const ExitStoreResult result = co_await deps_.prompts.exitStore();
  // Cancelling returns before anything is stored, so the store reopens as before.
  if (!self || result == ExitStoreResult::cancelled) co_return;
  Preferences& prefs = deps_.preferences ? *deps_.preferences : preferences();
  StationSessionService& lastStore = deps_.lastStore ? *deps_.lastStore : StationSessionService::I();
  // The store list must not reopen this store by itself.
  prefs.setBool(QStringLiteral("suppress_store_auto_nav"), true);
  co_await lastStore.clearLastStore();
  if (!self) co_return;
  // A verified exit goes to the store login and keeps the account signed in; the remaining outcome
  // goes to the landing page and signs out.
  if (result == ExitStoreResult::verified) {
    deps_.go(QStringLiteral("/store/login"));
    co_return;
  }
  // Copied out because go() may destroy the page, and deps_ with it, before the sign-out below
  // runs.
  AuthSessionSource* auth = deps_.auth;
  deps_.go(QStringLiteral("/landing"));
  if (auth) co_await auth->signOut();
}

}  // namespace kestrio
