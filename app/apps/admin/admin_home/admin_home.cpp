/*
 * Shows the admin areas as a scrolling grid of square tiles and opens an area only once the
 * shell's access check grants it. The constructor sets up the app bar, the grid and the snack
 * host, then calls buildTiles, which runs again whenever the localizations change and ends in
 * layoutGrid; resizing and showing the page call layoutGrid too. A tap starts _onTileTap as a
 * detached coroutine, which waits for the verdict and then navigates through the context's go,
 * shows a message or does nothing.
 */
#include "app/apps/admin/admin_home/admin_home.h"

#include <QGridLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/app_utils.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/platform/haptic_feedback.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/menu_tile.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
constexpr int kAdminGridMargin = 16;
constexpr int kAdminGridSpacing = 12;
}  // namespace

// The cast drops the fraction: 439 / 220 becomes 1 and is raised to 2, while 660 / 220 gives 3.
int adminGridColumns(double width) { return std::max(2, static_cast<int>(width / 220)); }

AdminHome::AdminHome(AdminPageContext context, QWidget* parent)
    : AdminHome(std::move(context), adminTiles(), {}, parent) {}

AdminHome::AdminHome(AdminPageContext context, std::vector<StoreTile> tiles, std::function<void()> haptic,
                     QWidget* parent)
    : QWidget(parent), context_(std::move(context)), entries_(std::move(tiles)), haptic_(std::move(haptic)) {
  if (!context_.shell) throw std::logic_error("admin home built outside the store shell");
  if (!haptic_) haptic_ = haptic_feedback::selectionClick;
  setObjectName(QStringLiteral("adminHome"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  actions_ = adminAppBarActions(context_);
  // The toggle buttons share ownership of actions_, so it may live longer than this page; the
  // guarded pointer turns a late message into nothing.
  QPointer<AdminHome> self(this);
  actions_->snack = [self](const QString& text, int) {
    if (self) self->snack(text);
  };
  const ThemeData& theme = context_.shell->themeData();
  bar_ = new AppBar(context_.shell->localizations().text(QStringLiteral("admin_dashboard")),
                    theme.components && theme.components->appBarCenteredTitle, this);
  bar_->showBackButton();
  if (auto* back = bar_->findChild<QToolButton*>(QStringLiteral("appBarBack")))
    back->setToolTip(QStringLiteral("Back to Store"));
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (context_.go) context_.go(R::store(context_.storeId));
  });
  const QColor foreground = theme.appBarForeground();
  const l10n::AppLocalizations& texts = context_.shell->localizations();
  bar_->addAction(new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, actions_));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, actions_));
  makeWindowDragArea(bar_);
  column->addWidget(bar_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("adminGrid"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the grid widget follow the width of the scroll area, while its height comes from the rows
  // of tiles.
  scroll_->setWidgetResizable(true);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // The store frame drags the grid; it bounces at its ends even when it all fits.
  QScroller* scroller = QScroller::scroller(scroll_->viewport());
  QScrollerProperties bounce = scroller->scrollerProperties();
  bounce.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOn);
  bounce.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  scroller->setScrollerProperties(bounce);
  grid_ = new QWidget;
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(kAdminGridMargin, kAdminGridMargin, kAdminGridMargin, kAdminGridMargin);
  gridLayout_->setSpacing(kAdminGridSpacing);
  gridLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_->setWidget(grid_);
  column->addWidget(scroll_, 1);

  snacks_ = new SnackBarHost(this);
  // Comes after the grid and the snack host, since layoutGrid fills gridLayout_ and a refused tap
  // needs snacks_.
  buildTiles();
  // A tile's label is set when the tile is built, so a new language means new tiles.
  connect(context_.shell, &StoreShell::localizationsChanged, this, &AdminHome::buildTiles);
}

AdminHome::~AdminHome() = default;

void AdminHome::buildTiles() {
  // Deleting a widget also takes it out of its layout; the list is cleared next so that no
  // dangling pointer stays in it.
  for (MenuTile* tile : tiles_) delete tile;
  tiles_.clear();
  const l10n::AppLocalizations& l10n = context_.shell->localizations();
  for (const StoreTile& entry : entries_) {
    TileSpec spec;
    spec.label = tileLabel(l10n, entry.key);
    spec.icon = iconGlyph(entry.icon);
    // An entry without a colour leaves the TileSpec's default in place.
    if (entry.color) spec.color = QColor::fromRgba(*entry.color);
    const QString key = entry.key;
    spec.onTap = [this, key] { runDetached(_onTileTap(key)); };
    auto* tile = new MenuTile(std::move(spec), grid_);
    tile->setProperty("tileKey", key);
    tile->setProperty("tileIcon", entry.icon);
    tiles_.push_back(tile);
  }
  // layoutGrid never arrives at zero columns, so this forces it to place the new tiles even if the
  // column count is the same as before.
  columns_ = 0;
  layoutGrid();
}

void AdminHome::layoutGrid() {
  const int width = this->width();
  const int columns = adminGridColumns(width);
  // The side is what remains after both margins and the gaps, divided by the columns: at width 660
  // that is (660 - 32 - 24) / 3 = 201. A very narrow page would give a negative number, hence the
  // lower limit of 1.
  const int side = std::max(1, (width - 2 * kAdminGridMargin - (columns - 1) * kAdminGridSpacing) / columns);
  for (MenuTile* tile : tiles_) tile->setFixedSize(side, side);
  // The tile size follows each change of width, but the tiles are placed again only when the
  // column count changes.
  if (columns == columns_) return;
  columns_ = columns;
  while (gridLayout_->count() > 0) delete gridLayout_->takeAt(0);
  // The layout is empty now. Only its items were deleted; the tiles themselves are still children
  // of grid_ and are placed again row by row: with 3 columns, tile 7 goes to row 2, column 1.
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    gridLayout_->addWidget(tiles_[i], int(i) / columns, int(i) % columns);
  }
}

void AdminHome::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutGrid();
}

void AdminHome::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutGrid();
}

// The key is taken by value so that the coroutine has its own copy while it waits; a reference
// could outlive the caller's string.
QCoro::Task<> AdminHome::_onTileTap(QString key) {
  QPointer<AdminHome> self(this);
  haptic_();
  const StoreAccessVerdict verdict = co_await context_.shell->askAccess(key);
  // The page may have been destroyed during the wait, so this test must stand before any further
  // use of a member.
  if (!self) co_return;
  if (verdict != StoreAccessVerdict::granted) {
    // A pad closed with its × opens nothing and says nothing.
    if (verdict == StoreAccessVerdict::refused) snack(context_.shell->localizations().text(QStringLiteral("not_authorized")));
    co_return;
  }
  // Only a granted verdict gets this far; for "workflow" in store s1 the location is
  // /s/s1/admin/workflow.
  if (context_.go) context_.go(adminHomeLocation(context_.storeId) + QStringLiteral("/") + key);
}

void AdminHome::snack(const QString& message) {
  lastSnack_ = message;
  // Without an open store there are no settings to pass on, so showSnack gets a null pointer for
  // them.
  const StoreSettingsSession* store = context_.context ? &context_.context->documents().store() : nullptr;
  showSnack(*snacks_, store, message);
}

}  // namespace kestrio
