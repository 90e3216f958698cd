/*
 * Lays out the tableside order page and redraws it from the shared order state. Taps and cart
 * callbacks go to that state or to the base screen, and renderScreen() then rebuilds the chips,
 * the grid content and the cart pane from what the state holds. The cart column is permanent and
 * only its width moves, while the pane inside it is made anew on each render. Because the grid's
 * column count allows for the open cart even when it is closed, sliding the cart changes tile
 * widths but not the tile order.
 */
#include "app/apps/tableside/screens/tableside_order_page.h"

#include "app/apps/tableside/screens/tableside_cover_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "app/apps/kiosk/order/self_service_screen_rules.h"
#include "app/apps/kiosk/screens/self_service_screen_parts.h"
#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/kiosk/widgets/self_service_payment.h"
#include "app/apps/kiosk/widgets/self_service_text.h"
#include "app/apps/tableside/order/table_side_binding.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/utils/string_utils.h"

namespace kestrio {

namespace ss = self_service;

namespace {
constexpr int kMenuSide = 12;  // the menu area's margin at each side
constexpr int kGridGap = 4;    // between the grid's entries
}  // namespace

TableSideOrderPage::TableSideOrderPage(OrderPageEnv env, QString storeId, QWidget* parent)
    : SelfServiceOrderScreen(std::move(env), ss::SelfServiceApp::tableside, std::move(storeId), parent) {
  setObjectName(QStringLiteral("tableSideOrderPage"));
  binding_ = new TableSideBinding(*state_);
  // Parenting the binding to the page lets Qt delete it with the page.
  binding_->setParent(this);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new AppBar(QString(), true, this);
  makeWindowDragArea(bar_);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] { back(); });
  std::shared_ptr<const AppBarActions> actions = state_->env().actions;
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, actions));
  cartButton_ = new SelfServiceCartButton(28, bar_, true);
  connect(cartButton_, &QToolButton::clicked, this, [this] { state_->_toggleCart(); });
  bar_->addAction(cartButton_);
  root->addWidget(bar_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("tableSideOrderBody"));
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  menuArea_ = new QWidget(body_);
  auto* column = new QVBoxLayout(menuArea_);
  column->setContentsMargins(kMenuSide, 8, kMenuSide, 8);
  column->setSpacing(0);
  chips_ = new QScrollArea(menuArea_);
  chips_->setObjectName(QStringLiteral("tableSideChipRow"));
  chips_->setFixedHeight(60);
  chips_->setFrameShape(QFrame::NoFrame);
  chips_->setWidgetResizable(true);
  chips_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always shown, and it can be dragged.
  chips_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  chips_->viewport()->setAutoFillBackground(false);
  column->addWidget(chips_);
  column->addSpacing(12);
  buildContent(column);
  // Only the chip row drags with any pointer; the grid scrolls the ordinary way.
  TouchMouseScrollBehavior::exclude(grid_);
  row->addWidget(menuArea_, 1);
  cartColumn_ = new QWidget(body_);
  cartColumn_->setObjectName(QStringLiteral("tableSideCartColumn"));
  // Starts closed. The column stays in the row at zero width, so opening it needs no change to the
  // layout.
  cartColumn_->setFixedWidth(0);
  // Constructing the layout on the column installs it; renderScreen() later adds the pane through
  // layout().
  new QVBoxLayout(cartColumn_);
  cartColumn_->layout()->setContentsMargins(0, 0, 0, 0);
  row->addWidget(cartColumn_);
  root->addWidget(body_, 1);

  slide_ = new QVariantAnimation(this);
  slide_->setDuration(200);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  // setFixedWidth() sets minimum and maximum together, so at each step the row gives the menu
  // area, its only stretching item, whatever the cart leaves.
  connect(slide_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { cartColumn_->setFixedWidth(value.toInt()); });
  // Comes last because renderScreen() uses the bar, chip row, cart column, binding and animation
  // created above.
  render();
}

void TableSideOrderPage::showEvent(QShowEvent* event) {
  SelfServiceOrderScreen::showEvent(event);
  // A widget can be shown many times; the flag limits the binding's first notification to the
  // first show.
  if (bound_) return;
  bound_ = true;
  binding_->didChangeDependencies();
}

void TableSideOrderPage::resizeEvent(QResizeEvent* event) {
  SelfServiceOrderScreen::resizeEvent(event);
  // The column count and the cart's width follow the body's width.
  if (shownColumns() != builtColumns_) scheduleRender();
  // Covers the step between the two open widths, 360 and 420. While the slide runs it sets the
  // width itself, and a second writer would make the column jump.
  if (state_->cartOpen() && slide_->state() != QAbstractAnimation::Running) cartColumn_->setFixedWidth(cartTargetWidth());
}

int TableSideOrderPage::gridColumns() const {
  const Json* data = state_->env().settingsData("table_side_admin");
  const Json* value = nullptr;
  if (data && data->is_object()) {
    const auto it = data->find("num_of_column");
    if (it != data->end()) value = &*it;
  }
  // value stays null when the settings are absent, are no object or lack the key, and the rule
  // then has only the page width to go by.
  return ss::tableSideGridColumns(value, width());
}

int TableSideOrderPage::shownColumns() const {
  // The open width is taken off even while the cart is closed. On a 1000 px page whose cart opens
  // to 360, the tiles must fit in 1000 - 360 - 2 * 12 = 616 px.
  return columnsThatFit(gridColumns(), width() - openCartWidth() - 2 * kMenuSide, kGridGap);
}

// The width the cart would have if open, whatever its present state; cartTargetWidth() is the one
// that turns to 0 when it is closed.
int TableSideOrderPage::openCartWidth() const { return width() >= ss::kTableSideWideBody ? 420 : 360; }

int TableSideOrderPage::cartTargetWidth() const { return state_->cartOpen() ? openCartWidth() : 0; }

void TableSideOrderPage::renderChips() {
  const ui::Palette& pal = ui::paletteOf(this);
  // The strip is replaced as a whole, so the scroll position is saved here and put back at the
  // end; otherwise a tap on a far chip would throw the row back to its start.
  const int keep = chips_->horizontalScrollBar()->value();
  auto* strip = new QWidget;
  strip->setAutoFillBackground(false);
  auto* line = new QHBoxLayout(strip);
  line->setContentsMargins(0, 8, 0, 4);
  line->setSpacing(12);
  for (const ss::MenuCategory& c : state_->categories()) {
    const std::string id = c.id;
    const bool selected = state_->selectedCatId() == id;
    // The chip with its count on the top right corner.
    auto* holder = new QWidget(strip);
    auto* chip = new QPushButton(literalButtonText(QString::fromStdString(c.name)), holder);
    chip->setObjectName(QStringLiteral("tableSideCategoryChip"));
    chip->setProperty("categoryId", QString::fromStdString(id));
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    selfServiceTextStyle(chip, 15, selected ? 700 : 500, selected ? pal.onPrimaryContainer : pal.onSurface,
                         QStringLiteral(" background: %1; border: 1px solid %2; border-radius: 8px; padding: 6px 14px;")
                             .arg(ui::css(selected ? pal.primaryContainer : pal.surface))
                             .arg(ui::css(selected ? pal.primary : ui::withAlpha(pal.outline, 0.5))));
    chip->adjustSize();
    chip->move(0, 6);
    QLabel* badge = selfServiceBadge(catCount(id), holder);
    const int badgeWidth = badge ? badge->width() / 2 : 0;
    // The holder is half a badge wider and 6 px taller than the chip, so the badge straddles the
    // corner without being clipped. A chip of 80 x 36 with a 20 px badge gets a holder of 90 x 42;
    // the badge starts at x = 70 and is centred on the chip's right edge at 80. Without a badge no
    // width is added.
    holder->setFixedSize(chip->width() + badgeWidth, chip->height() + 6);
    if (badge) {
      badge->move(holder->width() - badge->width(), 0);
      badge->raise();
    }
    connect(chip, &QPushButton::clicked, this, [this, id, chip, selected] {
      // A checkable button flips itself on a click. Setting it back keeps the chip matching the
      // selection it was drawn for until a render shows the new one, also when the tapped category
      // was already selected.
      chip->setChecked(selected);
      tapCategory(id);
    });
    line->addWidget(holder, 0, Qt::AlignVCenter);
  }
  line->addStretch(1);
  delete chips_->takeWidget();
  chips_->setWidget(strip);
  chips_->horizontalScrollBar()->setValue(keep);
}

void TableSideOrderPage::renderScreen() {
  const l10n::AppLocalizations t = texts();
  const auto& binding = binding_->binding();
  const QString title = binding && !binding->tableName.empty()
                            ? tableSideTitle(t, binding->tableName)
                            : storeName();
  bar_->setTitle(QStringLiteral("🍽  ") + title);
  const bool open = state_->cartOpen();
  cartButton_->setToolTip(t.text(open ? QStringLiteral("hide_cart") : QStringLiteral("view_cart")));
  cartButton_->setState(cartCount_, open);
  chips_->setVisible(!state_->categories().empty());
  renderChips();
  // Recorded at each render, as resizeEvent() compares against it.
  builtColumns_ = shownColumns();
  renderContent(builtColumns_, 148, kGridGap);

  // The old pane goes first, whether the cart is open or not, so nothing kept inside a pane
  // outlives a render. On closing, the column therefore slides shut empty.
  delete pane_;
  pane_ = nullptr;
  if (open) {
    SelfServiceCartInputs in;
    in.orderId = state_->draftOrderId();
    // True only while a draft task exists and has not finished; having no task counts as not
    // creating.
    in.creatingDraft = state_->draftTask() != nullptr && !state_->draftTask()->done;
    in.placing = state_->placing();
    in.paying = state_->paying();
    in.staffNeeded = state_->staffNeeded();
    // The callbacks capture the order state and not the page. Clearing the ticket returns its task
    // to the pane, which can wait for it, while the other actions are handed to start() under a
    // name.
    in.onPay = [pay = state_] { pay->start(QStringLiteral("self-service pay"), _handlePayment(pay)); };
    in.creditPay = state_->env().flag("table_side_admin", "credit_pay");
    SelfServiceOrderState* state = state_;
    in.onClearTicket = [state]() -> QCoro::Task<> { return state->_clearTicket(); };
    in.onPlaceOrder = [state] { state->start(QStringLiteral("tableside place order"), state->_placeOrder()); };
    in.onChangeQty = [state](std::string line, int delta) {
      state->start(QStringLiteral("self-service step"), state->_changeDetailQty(std::move(line), delta));
    };
    in.onOpenEditor = [state](std::string line) {
      state->start(QStringLiteral("self-service editor"), state->_openItemEditor(std::move(line)));
    };
    pane_ = new SelfServiceCartPane(state_->env().orders, state_->env().store, std::move(in), state_->variant(),
                                    cartColumn_);
    pane_->setObjectName(QStringLiteral("tableSideCartPane"));
    cartColumn_->layout()->addWidget(pane_);
  }
  slideCart();
}

void TableSideOrderPage::slideCart() {
  const int target = cartTargetWidth();
  const int now = cartColumn_->width();
  // Renders can come during a slide. One already heading for the same width is left alone, since
  // restarting it would stretch the move with every render.
  if (slide_->state() == QAbstractAnimation::Running && slide_->endValue().toInt() == target) return;
  slide_->stop();
  // width() may lag behind a new fixed width until the layout has run, so both it and the minimum
  // must equal the target before the slide is skipped.
  if (now == target && cartColumn_->minimumWidth() == target) return;
  // The minimum is the width last set, so a reversed slide goes on from where it stopped: closing
  // at 200 px of 360 runs from 200 to 0.
  slide_->setStartValue(cartColumn_->minimumWidth());
  slide_->setEndValue(target);
  slide_->start();
}

}  // namespace kestrio
