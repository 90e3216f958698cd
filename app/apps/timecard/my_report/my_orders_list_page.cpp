/*
 * Reads one server's orders and draws them as a grid of tiles under an app bar. _load() writes the
 * state (loading_, error_, tiles_) and rebuild() draws the body from it, so a change of state
 * shows only after a rebuild(). The constructor builds the bar, draws once and starts the first
 * load; Refresh and Retry run the same _load(). A resize redraws from the tiles already held,
 * without a new read, and only when the column count changes.
 */
#include "app/apps/timecard/my_report/my_orders_list_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/domain/orders/order_kinds.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

constexpr int kMyOrdersTileHeight = 160;

QLabel* myOrdersLabel(const QString& text, const char* name, const char* role = nullptr) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  // QLabel would otherwise guess the format, and an error text with angle brackets could be drawn
  // as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  if (role) ui::setRole(label, role);
  return label;
}

}  // namespace

MyOrdersListPage::MyOrdersListPage(QString storeId, QString serverId, QString serverName, QDate date,
                                   MyOrdersListFilter filter, MyOrdersListPageDeps deps, QWidget* parent)
    : QWidget(parent),
      storeId_(std::move(storeId)),
      serverId_(std::move(serverId)),
      serverName_(std::move(serverName)),
      date_(date),
      filter_(filter),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("myOrdersListPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  const QString kind =
      filter_ == MyOrdersListFilter::voided ? QStringLiteral("Voided Orders") : QStringLiteral("Open Orders");
  // The three-argument arg() fills the places in one pass, so a server name that contains "%3" is
  // left as it is.
  bar_ = new AppBar(QStringLiteral("%1 - %2 (%3)").arg(kind, serverName_, date_.toString(QStringLiteral("yyyy-MM-dd"))),
                    false, this);
  bar_->setObjectName(QStringLiteral("myOrdersAppBar"));
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  refresh_ = new QToolButton(bar_);
  refresh_->setObjectName(QStringLiteral("myOrdersRefresh"));
  ui::setRole(refresh_, "icon");
  refresh_->setText(iconGlyph(QStringLiteral("restore")));
  refresh_->setToolTip(QStringLiteral("Refresh"));
  QPointer<MyOrdersListPage> self(this);
  connect(refresh_, &QToolButton::clicked, this, [self] {
    if (self) runDetached(self->_load());
  });
  bar_->addAction(refresh_);
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root_->addWidget(bar_);
  // The page has not been laid out yet, so this is a provisional count that resizeEvent()
  // corrects. rebuild() uses columns_, refresh_ and root_, so all three must be set before it is
  // called.
  columns_ = my_orders::gridColumns(width());
  rebuild();
  runDetached(_load());
}

MyOrdersListPage::~MyOrdersListPage() = default;

void MyOrdersListPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = my_orders::gridColumns(event->size().width());
  // Dragging a window edge sends many resize events. Going from 519 to 520 pixels changes one
  // column to two and rebuilds; going from 520 to 600 does nothing.
  if (columns == columns_) return;
  columns_ = columns;
  rebuild();
}

QCoro::Task<> MyOrdersListPage::_load() {
  // The page can be deleted while the read is awaited. After the wait no member may be touched
  // before this pointer has been checked.
  QPointer<MyOrdersListPage> self(this);
  loading_ = true;
  error_.clear();
  rebuild();
  MyFactsResult result;
  if (deps_.readFacts) {
    result = co_await deps_.readFacts(QString::fromLatin1(my_orders::kMyOrdersColumns), storeId_, serverId_,
                                      date_.toString(QStringLiteral("yyyy-MM-dd")));
  } else {
    // With no reader the page takes the ordinary error path, so the text appears together with
    // Retry.
    result.error = QStringLiteral("No backend");
  }
  if (!self) co_return;
  if (result.ok) {
    // The new tiles are built aside and replace the old ones only after a good read. After a
    // failed one the old tiles stay in tiles_, but rebuild() looks at error_ first and does not
    // show them.
    std::vector<RecallTileData> tiles;
    for (const Json& order : my_orders::tileOrders(result.rows, filter_, serverName_))
      tiles.push_back(tileFromOrder(order));
    tiles_ = std::move(tiles);
  } else {
    error_ = result.error;
  }
  // Must come before rebuild(), which tests loading_ first and would draw the progress bar again.
  loading_ = false;
  rebuild();
}

// Throws the body away and draws one of four states, tested in this order: loading, error, no
// orders, tiles.
void MyOrdersListPage::rebuild() {
  // Out of the page at once, deleted later: Retry may still be in its click.
  if (body_) {
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  }
  // While a load runs, Refresh is disabled and the body has no Retry, so neither button can start
  // a second read on top of it.
  refresh_->setEnabled(!loading_);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("myOrdersBody"));
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(12, 12, 12, 12);
  if (loading_) {
    auto* busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("myOrdersLoading"));
    // An empty range turns the bar into a busy indicator without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    col->addStretch();
    col->addWidget(busy, 0, Qt::AlignCenter);
    col->addStretch();
  } else if (!error_.isEmpty()) {
    col->addStretch();
    col->addWidget(myOrdersLabel(iconGlyph(QStringLiteral("priority_high")), "myOrdersErrorIcon", "danger"));
    col->addWidget(myOrdersLabel(error_, "myOrdersError"));
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("myOrdersRetry"));
    ui::setRole(retry, "filled");
    QPointer<MyOrdersListPage> self(this);
    connect(retry, &QPushButton::clicked, this, [self] {
      if (self) runDetached(self->_load());
    });
    col->addWidget(retry, 0, Qt::AlignCenter);
    col->addStretch();
  } else if (tiles_.empty()) {
    col->addWidget(myOrdersLabel(QStringLiteral("No orders"), "myOrdersEmpty", "caption"), 1);
  } else {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(10);
    // Equal stretch keeps the columns the same width even when a row is not full: a single tile in
    // three columns takes a third of the width.
    for (int c = 0; c < columns_; ++c) cells->setColumnStretch(c, 1);
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
      const RecallTileData& data = tiles_[static_cast<size_t>(i)];
      auto* tile = new RecallOrderTile(data, QColor::fromRgba(orderKindColor(data.kind)), deps_.l10n);
      tile->setObjectName(QStringLiteral("myOrdersTile"));
      tile->setFixedHeight(kMyOrdersTileHeight);
      tile->setMinimumWidth(0);
      // Fills row by row: with three columns, tile 7 goes to row 2, column 1.
      cells->addWidget(tile, i / columns_, i % columns_);
    }
    // The count is rounded up to whole rows, which gives the first unused row, and that row takes
    // the spare height so the tiles stay at the top. Seven tiles in three columns fill rows 0 to
    // 2, and (7 + 2) / 3 = 3 gets the stretch.
    cells->setRowStretch(static_cast<int>(tiles_.size() + columns_ - 1) / columns_, 1);
    area->setWidget(grid);
    col->addWidget(area, 1);
  }
  root_->addWidget(body_, 1);
}

}  // namespace kestrio
