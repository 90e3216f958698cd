/*
 * Builds a page over a Qt list model whose rows are drawn by real widgets rather than by the
 * delegate. Store and order-session signals, and a queued theme change, lead to one rebuild that
 * copies the session's live orders into the model and makes a fresh tile for each row. The tiles
 * keep no link to the model, so model and tiles have to be renewed together. Clicks leave through
 * the callbacks in the deps struct, any of which may be empty. Refreshing runs as a coroutine
 * guarded by a loading flag, and the new orders reach the screen through the session's change
 * signal, not through the refresh itself.
 */
#include "app/apps/handheld_pay/handheld_pay_cover_page.h"

#include "app/widgets/pull_to_refresh.h"

#include <QDialog>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/handheld_pay/handheld_pay_rules.h"
#include "app/domain/orders/order_kinds.h"
#include "app/l10n/app_localizations.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

namespace hp = handheld_pay;

// Height shared by the delegate and so by each tile laid over its row. The tile's own margins take
// 8 above and 8 below, which leaves 60 of the 76 for its contents, enough for the 48 high colour
// bar.
constexpr int kHandheldCoverRowHeight = 76;

// Reads the id in whatever JSON type it comes: a string gives its bare text, a number its JSON
// form, so 15 becomes "15". A missing or null id gives an empty string, which then ends up in the
// route as it is.
QString handheldCoverOrderId(const Json& order) {
  const auto it = order.find("uuid");
  if (it == order.end() || it->is_null()) return {};
  return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// The string case is split off because dumping a JSON string would keep its quotes: "togo" has to
// compare as togo. Missing and null both read as empty, so callers need no check of their own.
QString handheldCoverText(const Json& order, const char* key) {
  const auto it = order.find(key);
  if (it == order.end() || it->is_null()) return {};
  return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Every row is one tile high; the tile is the row's widget.
class HandheldCoverRowDelegate : public QStyledItemDelegate {
 public:
  explicit HandheldCoverRowDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}
  // Spacing is applied on both sides of an item, so it is taken off twice: a 360 wide viewport
  // with a spacing of 3 gives rows of 354. The max keeps the width from going negative while the
  // view is still narrower than its spacing.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The viewport's width less the spacing on either side.
    return {std::max(0, view_->viewport()->width() - 2 * view_->spacing()), kHandheldCoverRowHeight};
  }
  QListView* view_;
  // Left empty on purpose of the index widget: the tile covers the whole row, and the default
  // painting would draw the display text "#12" underneath it.
  void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

// One line cut with an ellipsis to the width it is given.
class HandheldCoverElidedLabel : public QLabel {
 public:
  // The full text is kept apart from the shown one, because each resize cuts again from the full
  // text. Cutting the shown text would lose characters for good once the label had been narrow.
  // The tooltip carries the uncut line.
  HandheldCoverElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    setToolTip(full_);
    setText(full_);
  }
  const QString& full() const { return full_; }

 protected:
  // The text changes inside a resize, so the label must not let its text decide its width. The
  // tile gives it an Ignored horizontal policy for that reason; otherwise a shorter text would ask
  // for a new layout while one is under way.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

// An icon over its label.
QPushButton* handheldCoverActionBtn(const QString& glyph, const QString& label, bool highlighted, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  auto* layout = new QVBoxLayout(b);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->setSpacing(2);
  const PaletteTone tone = highlighted ? PaletteTone([](const ui::Palette& p) { return p.primary; })
                                       : PaletteTone([](const ui::Palette& p) { return p.onSurfaceVariant; });
  auto* icon = new GlyphIcon(glyph, 18, tone, b);
  // The icon and the label lie on top of the button. Without this attribute they would be the
  // widgets under the pointer, and a press on them would not go to the button directly.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  auto* text = new QLabel(label, b);
  text->setObjectName(QStringLiteral("actionLabel"));
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  const ui::Palette& pal = ui::paletteOf(parent);
  const QColor colour = highlighted ? pal.primary : pal.onSurfaceVariant;
  text->setStyleSheet(QStringLiteral("font-size: 10px; font-weight: 600; color: %1;").arg(ui::css(colour)));
  layout->addWidget(text, 0, Qt::AlignHCenter);
  b->setText(QString());
  b->setAccessibleName(label);
  // A push button sizes itself from its own text and icon, not from a layout placed in it. With an
  // empty text it could come out smaller than the icon and label, so the layout's hint is set as
  // its minimum.
  b->setMinimumSize(layout->sizeHint());
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }")
                       .arg(highlighted ? ui::css(ui::withAlpha(pal.primary, 0.12)) : QStringLiteral("transparent")));
  return b;
}

}  // namespace

// ---- The model ----

void HandheldOpenOrdersModel::setOrders(std::vector<Json> orders) {
  // The vector may change only between the begin and end calls; views that asked for rows in
  // between would see counts that do not match.
  beginResetModel();
  orders_ = std::move(orders);
  endResetModel();
}

int HandheldOpenOrdersModel::rowCount(const QModelIndex& parent) const {
  // A list has no children: a valid parent answers 0, and only the root index gives the number of
  // orders.
  return parent.isValid() ? 0 : static_cast<int>(orders_.size());
}

QVariant HandheldOpenOrdersModel::data(const QModelIndex& index, int role) const {
  // An index kept from before a reset may point past the new end, so the row is checked against
  // the present count before the vector is read.
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Json& order = orders_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) return QStringLiteral("#") + handheldCoverText(order, "daily_seq");
  if (role == OrderRole) return QString::fromStdString(order.dump());
  return {};
}

// ---- One row ----

HandheldOrderTile::HandheldOrderTile(const Json& order, const l10n::AppLocalizations& texts, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("handheldOrderTile"));
  // A QWidget subclass does not paint a style sheet background unless this attribute is set;
  // without it the rounded tile would be see-through.
  setAttribute(Qt::WA_StyledBackground);
  const ui::Palette& pal = ui::paletteOf(parent);
  setStyleSheet(QStringLiteral("#handheldOrderTile { background: %1; border-radius: 10px; }")
                    .arg(ui::css(pal.surfaceContainerLow)));
  const QString kind = handheldCoverText(order, "kind");
  // fromRgba keeps the alpha of the packed colour, which the plain QRgb constructor of QColor
  // would drop.
  kindColor_ = QColor::fromRgba(orderKindColor(kind.toStdString()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(10);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("kindBar"));
  bar->setFixedSize(6, 48);
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(ui::css(kindColor_)));
  row->addWidget(bar);

  auto* middle = new QVBoxLayout;
  middle->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  seq_ = new QLabel(QStringLiteral("#") + handheldCoverText(order, "daily_seq"), this);
  seq_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
  first->addWidget(seq_);
  kind_ = new QLabel(hp::kindLabel(kind, texts), this);
  kind_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px; font-size: 11px;")
                           .arg(ui::css(kindColor_), ui::css(ui::withAlpha(kindColor_, 0.15))));
  // The chip may shrink but not grow past its text, so the coloured background stays a pill; the
  // stretch after it takes the free width.
  kind_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  first->addWidget(kind_, 0, Qt::AlignVCenter);
  first->addStretch();
  // The row reads what the sale would charge: the rest still due, or that the order's
  // payments (online, at the table) cover it, with no Pay.
  const double due = hp::amountDue(order);
  // Due is compared with half a cent, so a floating-point rest such as 0.004 counts as settled.
  // The second test keeps an order whose own amount is zero from reading as paid: with 0 due and
  // an amount of 0 the tile shows the amount and keeps Pay. An order of 20.00 with 0 due shows the
  // tick instead.
  paid_ = due < 0.005 && hp::money(hp::tileAmount(order)).toDouble() >= 0.005;
  amount_ = new QLabel(paid_ ? QStringLiteral("✓ ") + texts.text(QStringLiteral("order_paid"))
                             : QStringLiteral("$") + hp::money(Json(due)),
                       this);
  amount_->setObjectName(QStringLiteral("tileAmount"));
  amount_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px; color: %1;").arg(ui::css(pal.primary)));
  first->addWidget(amount_);
  middle->addLayout(first);
  const QString second = hp::tileSecondLine(order, texts);
  if (!second.isEmpty()) {
    // Made only when there is something to show, so the member stays null for other rows and
    // secondLine() has to test it.
    second_ = new HandheldCoverElidedLabel(second, this);
    second_->setObjectName(QStringLiteral("secondLine"));
    second_->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(pal.onSurfaceVariant)));
    second_->setMinimumWidth(40);
    // Ignored lets the layout give the label whatever width is left, however long the text is,
    // down to the minimum of 40 set above. A long line is then cut with an ellipsis instead of
    // pushing the buttons out of the row.
    second_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    middle->addWidget(second_);
  }
  middle->addStretch();
  row->addLayout(middle, 1);
  edit_ = handheldCoverActionBtn(QStringLiteral("✎"), texts.text(QStringLiteral("edit")), false, this);
  edit_->setObjectName(QStringLiteral("editOrder"));
  row->addWidget(edit_);
  pay_ = handheldCoverActionBtn(QStringLiteral("💳"), texts.text(QStringLiteral("collect_pay")), true, this);
  pay_->setObjectName(QStringLiteral("collectPay"));
  pay_->setEnabled(!paid_);
  pay_->setVisible(!paid_);
  row->addWidget(pay_);
}

QString HandheldOrderTile::seqText() const { return seq_->text(); }
QString HandheldOrderTile::kindText() const { return kind_->text(); }
QString HandheldOrderTile::amountText() const { return amount_->text(); }
QString HandheldOrderTile::secondLine() const {
  // The cast holds because the constructor assigns no other type to this member. It returns the
  // uncut line, while text() would give the part that fits the present width.
  return second_ ? static_cast<HandheldCoverElidedLabel*>(second_)->full() : QString();
}

// ---- The page ----

HandheldPayCoverPage::HandheldPayCoverPage(QString storeId, HandheldPayCoverDeps deps, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("handheldPayCoverPage"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new AppBar(QString(), false, this);
  makeWindowDragArea(bar_);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    // The callback is read at the click, not when the page is built, and an empty one makes the
    // back button do nothing.
    if (deps_.exit) deps_.exit();
  });
  refresh_ = new QToolButton(bar_);
  refresh_->setObjectName(QStringLiteral("refreshOrders"));
  refresh_->setText(QStringLiteral("⟳"));
  refresh_->setToolTip(QStringLiteral("Refresh"));
  refresh_->setAutoRaise(true);
  refresh_->setCursor(Qt::PointingHandCursor);
  // The coroutine is started from a slot that cannot wait for it, so QCoro::connect ties its end
  // to this page. The continuation is empty because _refresh() restores the buttons itself.
  connect(refresh_, &QToolButton::clicked, this, [this] { QCoro::connect(_refresh(), this, [] {}); });
  bar_->addAction(refresh_);
  spinner_ = new QLabel(QStringLiteral("…"), bar_);
  spinner_->setObjectName(QStringLiteral("refreshing"));
  // The placeholder takes the width of the button it replaces, so the other bar actions stay in
  // place when showLoading() swaps the two.
  spinner_->setFixedWidth(refresh_->sizeHint().width());
  spinner_->setAlignment(Qt::AlignCenter);
  spinner_->hide();
  bar_->addAction(spinner_);
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root->addWidget(bar_);

  auto* headerRow = new QWidget(this);
  auto* headerLayout = new QHBoxLayout(headerRow);
  headerLayout->setContentsMargins(16, 12, 16, 12);
  headerLayout->setSpacing(8);
  headerLayout->addWidget(new GlyphIcon(QStringLiteral("🧾"), 18, [](const ui::Palette& p) { return p.primary; }, headerRow));
  header_ = new QLabel(headerRow);
  header_->setObjectName(QStringLiteral("openOrdersHeader"));
  header_->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
  headerLayout->addWidget(header_, 1);
  root->addWidget(headerRow);
  auto* divider = new QWidget(this);
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  root->addWidget(divider);

  body_ = new QStackedWidget(this);
  auto* empty = new QWidget(body_);
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->addStretch();
  emptyLayout->addWidget(
      new GlyphIcon(QStringLiteral("✓"), 56, [](const ui::Palette& p) { return p.outline; }, empty), 0, Qt::AlignHCenter);
  emptyText_ = new QLabel(empty);
  emptyText_->setObjectName(QStringLiteral("noOpenOrders"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(emptyText_);
  emptyLayout->addStretch();
  // The empty view must be added before the list: rebuild() and emptyShown() count on index 0 for
  // the empty view and 1 for the list.
  body_->addWidget(empty);
  model_ = new HandheldOpenOrdersModel(this);
  list_ = new QListView(body_);
  list_->setObjectName(QStringLiteral("openOrdersList"));
  list_->setModel(model_);
  list_->setItemDelegate(new HandheldCoverRowDelegate(list_));
  list_->setSpacing(3);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Holds only because the delegate gives the same height for each row. A row with a height of its
  // own would need this switched off.
  list_->setUniformItemSizes(true);
  // Lays the items out again when the view is resized, so that the row width, which the delegate
  // takes from the viewport, follows the window.
  list_->setResizeMode(QListView::Adjust);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  // A pull past the top of the list refreshes it; a refresh already running is left alone.
  connect(new PullToRefresh(list_), &PullToRefresh::refreshRequested, this,
          [this] { QCoro::connect(_refresh(), this, [] {}); });
  body_->addWidget(list_);
  root->addWidget(body_, 1);

  // The button is a child of the page but in no layout, so that it floats over the list;
  // resizeEvent() places it.
  add_ = new QPushButton(QStringLiteral("+"), this);
  add_->setObjectName(QStringLiteral("newOrder"));
  add_->setFixedSize(56, 56);
  add_->setCursor(Qt::PointingHandCursor);
  ui::setRole(add_, "filled");
  add_->setStyleSheet(QStringLiteral("QPushButton { border-radius: 16px; font-size: 26px; }"));
  connect(add_, &QPushButton::clicked, this, [this] { _showNewOrderSheet(); });

  // Both sources are optional. A missing one is not watched, and rebuild() has its own fallback
  // for it: English texts without a store, an empty list without orders.
  if (deps_.store) connect(deps_.store, &StoreContext::changed, this, [this] { rebuild(); });
  if (deps_.orders) connect(deps_.orders, &BaseOrderSession::ordersChanged, this, [this] { rebuild(); });
  rebuild();
}

QString HandheldPayCoverPage::storeIdNow() const {
  // The store's current id wins over the one the page was opened with, so links follow a change of
  // store. The constructor's id serves while the store is missing or its id is still empty.
  return deps_.store && !deps_.store->storeId().isEmpty() ? deps_.store->storeId() : storeId_;
}

void HandheldPayCoverPage::goTo(const QString& location, const QVariant& extra) {
  if (deps_.go) deps_.go(location, extra);
}

void HandheldPayCoverPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new theme draws the tiles again in its colours, once the style has settled.
  if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !rebuildQueued_) {
    const ui::Palette& pal = ui::paletteOf(this);
    // Style events also come when the colours have not changed. Comparing with the colours of the
    // last build avoids making all the tiles again for nothing.
    if (pal.surface == builtSurface_ && pal.primary == builtPrimary_) return;
    // A theme switch can send a palette event and a style event in a row; the flag folds them into
    // one rebuild. It is cleared before rebuild() runs, so a later change can queue the next. The
    // timer has the page as its context, so nothing runs after the page is gone.
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      rebuildQueued_ = false;
      rebuild();
    });
  }
}

// Renews everything that depends on language, theme or orders. The model comes first, because the
// header count, the tiles and the visible stack page are all read from its row count.
void HandheldPayCoverPage::rebuild() {
  // Noted at the start, so that changeEvent() compares later events with the colours these tiles
  // are made in.
  builtSurface_ = ui::paletteOf(this).surface;
  builtPrimary_ = ui::paletteOf(this).primary;
  const l10n::AppLocalizations texts =
      l10n::localizationsForCode(deps_.store ? deps_.store->locale() : QStringLiteral("en"));
  bar_->setTitle(texts.text(QStringLiteral("handheld_pay_title")));
  std::vector<Json> orders;
  if (deps_.orders) orders = hp::sortedByTicket(deps_.orders->todayLiveOrders());
  model_->setOrders(std::move(orders));
  header_->setText(texts.open_orders_count(QString::number(model_->rowCount())));
  emptyText_->setText(texts.text(QStringLiteral("no_open_orders")));
  for (int row = 0; row < model_->rowCount(); ++row) {
    // The reference points into the model's vector and is good only until the next setOrders().
    // The click handlers below therefore capture a copy of the id, not the order.
    const Json& order = model_->orders()[static_cast<std::size_t>(row)];
    auto* tile = new HandheldOrderTile(order, texts, list_->viewport());
    const QString id = handheldCoverOrderId(order);
    connect(tile->editButton(), &QPushButton::clicked, this,
            [this, id] { goTo(QStringLiteral("/s/%1/orders/%2").arg(storeIdNow(), id)); });
    connect(tile->payButton(), &QPushButton::clicked, this, [this, id] {
      QVariantMap payload;
      payload.insert(QStringLiteral("orderId"), id);
      goTo(QStringLiteral("/s/%1/app/handheld_pay_order").arg(storeIdNow()), payload);
    });
    // The view takes ownership of the tile and drops it at the next model reset, so the page keeps
    // no list of tiles; tiles() asks the view for them.
    list_->setIndexWidget(model_->index(row), tile);
  }
  body_->setCurrentIndex(model_->rowCount() == 0 ? 0 : 1);
  // Brings the button and the placeholder in line with the flag, since a rebuild may well come
  // while a refresh is still running.
  showLoading();
}

void HandheldPayCoverPage::showLoading() {
  refresh_->setVisible(!loading_);
  spinner_->setVisible(loading_);
}

std::vector<HandheldOrderTile*> HandheldPayCoverPage::tiles() const {
  std::vector<HandheldOrderTile*> out;
  for (int row = 0; row < model_->rowCount(); ++row)
    if (auto* t = dynamic_cast<HandheldOrderTile*>(list_->indexWidget(model_->index(row)))) out.push_back(t);
  return out;
}

QString HandheldPayCoverPage::headerText() const { return header_->text(); }

bool HandheldPayCoverPage::emptyShown() const { return body_->currentIndex() == 0; }

QCoro::Task<> HandheldPayCoverPage::_refresh() {
  // One refresh at a time: a click or a pull during a running one returns at once and starts no
  // second fetch.
  if (loading_) co_return;
  // The page can be destroyed during the wait below. Members may be touched again only after this
  // pointer has been tested, which is why the session pointer is also copied to a local first.
  QPointer<HandheldPayCoverPage> self(this);
  OrderSession* orders = deps_.orders;
  loading_ = true;
  showLoading();
  if (orders) {
    try {
      // A refresh that fails leaves the orders already shown; the live feed brings the rest.
      (void)co_await orders->fetchLiveOrders();
    } catch (const std::exception& e) {
      logw(QStringLiteral("HandheldPay"), QStringLiteral("Refresh: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  if (!self) co_return;
  loading_ = false;
  showLoading();
}

// Opens the sheet and returns at once with the dialog; the choice comes later through the row
// buttons. The caller must not delete the dialog, as it deletes itself on closing.
QDialog* HandheldPayCoverPage::_showNewOrderSheet() {
  const l10n::AppLocalizations texts =
      l10n::localizationsForCode(deps_.store ? deps_.store->locale() : QStringLiteral("en"));
  auto* sheet = new QDialog(window());
  sheet->setObjectName(QStringLiteral("handheldNewOrderSheet"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowFlag(Qt::FramelessWindowHint);
  sheet->setModal(true);
  const ui::Palette& pal = ui::paletteOf(this);
  sheet->setStyleSheet(QStringLiteral("QDialog { background: %1; border-top-left-radius: 20px; "
                                      "border-top-right-radius: 20px; }")
                           .arg(ui::css(pal.surfaceContainerLow)));
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 16, 0, 16);
  layout->setSpacing(0);
  auto* title = new QLabel(texts.text(QStringLiteral("new_order_label")), sheet);
  title->setObjectName(QStringLiteral("sheetTitle"));
  title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600; padding: 0 20px 12px 20px;"));
  layout->addWidget(title);
  auto* divider = new QWidget(sheet);
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  layout->addWidget(divider);
  struct Kind {
    const char* kind;
    const char* glyph;
  };
  const Kind kinds[] = {{"dinein", "🍽"}, {"togo", "🥡"}, {"pickup", "🛍"}, {"delivery", "🛵"}};
  QPointer<HandheldPayCoverPage> self(this);
  for (const Kind& k : kinds) {
    // The kinds are plain ASCII and go through Latin-1, while the glyphs further down are
    // multi-byte and need fromUtf8.
    const QString kind = QString::fromLatin1(k.kind);
    auto* row = new QPushButton(sheet);
    row->setObjectName(QStringLiteral("newOrder_") + kind);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(56);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; background: transparent; }"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(20, 6, 20, 6);
    rowLayout->setSpacing(16);
    const QColor colour = QColor::fromRgba(orderKindColor(k.kind));
    auto* icon = new QLabel(row);
    icon->setPixmap(tintedGlyph(QString::fromUtf8(k.glyph), 26, colour, devicePixelRatioF()));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(icon);
    auto* label = new QLabel(hp::kindLabel(kind, texts), row);
    label->setObjectName(QStringLiteral("kindLabel"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("font-size: 15px;"));
    rowLayout->addWidget(label, 1);
    auto* chevron = new QLabel(QStringLiteral("›"), row);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setStyleSheet(QStringLiteral("font-size: 20px; color: %1;").arg(ui::css(pal.onSurfaceVariant)));
    rowLayout->addWidget(chevron);
    // The sheet belongs to the window, not to the page, so it can outlive the page; hence the
    // guarded pointer. Accepting first closes the sheet before the route changes.
    connect(row, &QPushButton::clicked, sheet, [self, sheet, kind] {
      sheet->accept();
      if (self) self->goTo(QStringLiteral("/s/%1/orders/new?kind=%2").arg(self->storeId_, kind));
    });
    layout->addWidget(row);
  }
  // From the bottom edge, the page's width.
  const QWidget* over = window();
  // The width has to be fixed before adjustSize(), which works out the height for it, and the
  // height is needed for the move. With a window 800 high whose top is at y 50 and a sheet 300
  // high, the bottom edge is at 850 and the sheet's top goes to 550.
  sheet->setFixedWidth(over->width());
  sheet->adjustSize();
  const QPoint bottomLeft = over->mapToGlobal(QPoint(0, over->height()));
  sheet->move(bottomLeft.x(), bottomLeft.y() - sheet->height());
  sheet->open();
  return sheet;
}

void HandheldPayCoverPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps 20 pixels from the right and bottom edges: on a page of 400 by 800 the 56 wide button
  // lands at 324, 724. It is raised each time so that the list does not cover it.
  add_->move(width() - add_->width() - 20, height() - add_->height() - 20);
  add_->raise();
}

}  // namespace kestrio
