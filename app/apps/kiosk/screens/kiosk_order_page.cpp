/*
 * Lays out the kiosk's ordering screen once in the constructor and refills it on each render. The
 * bar, category panel and menu grid live in layouts, while the floating cart button, the scrim and
 * the cart panel are placed by hand over the body. Taps call into the order state; its changed
 * signal queues a render in the base class, which refreshes the draft counts and then calls
 * renderScreen(). An open cart gets a newly built pane each time.
 */
#include "app/apps/kiosk/screens/kiosk_order_page.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/apps/kiosk/order/self_service_screen_rules.h"
#include "app/apps/kiosk/screens/self_service_screen_parts.h"
#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/kiosk/widgets/self_service_payment.h"
#include "app/apps/kiosk/widgets/self_service_text.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {

namespace ss = self_service;

namespace {

// The black layer at half strength behind the open cart; a tap on it closes the cart.
class KioskOrderScrim : public QWidget {
 public:
  KioskOrderScrim(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("kioskCartScrim"));
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 128)); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// One category of the side panel: the name on up to two lines and its line count.
QWidget* kioskCategoryRow(const ss::MenuCategory& category, bool selected, int count, const ss::SelfServiceSizes& sizes,
                          std::function<void()> onTap, QWidget* parent) {
  const ui::Palette& pal = ui::paletteOf(parent);
  auto* row = new QPushButton(parent);
  row->setObjectName(QStringLiteral("kioskCategoryRow"));
  row->setProperty("categoryId", QString::fromStdString(category.id));
  row->setCursor(Qt::PointingHandCursor);
  row->setStyleSheet(QStringLiteral("QPushButton#kioskCategoryRow { background: %1; border: none; border-radius: 10px; }")
                         .arg(selected ? ui::css(pal.primaryContainer) : QStringLiteral("transparent")));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 4, 8, 4);
  auto* name = new QLabel(QString::fromStdString(category.name), row);
  name->setObjectName(QStringLiteral("kioskCategoryName"));
  name->setWordWrap(true);
  // Room for two wrapped lines, taking each as the font size plus 6: a rowPt of 16 gives 2 * (16 +
  // 6) = 44.
  name->setMaximumHeight(2 * (sizes.rowPt + 6));
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  selfServiceTextStyle(name, sizes.rowPt, selected ? 700 : 400, selected ? pal.onPrimaryContainer : pal.onSurface);
  layout->addWidget(name, 1);
  if (QLabel* badge = selfServiceBadge(count, row)) layout->addWidget(badge, 0, Qt::AlignVCenter);
  QObject::connect(row, &QPushButton::clicked, row, std::move(onTap));
  return row;
}

}  // namespace

// Creates the widgets renderScreen() works on, so they must all exist before the render() at the
// end. buildContent() likewise has to make the grid before grid() gets its event filter.
KioskOrderPage::KioskOrderPage(OrderPageEnv env, QString storeId, QWidget* parent)
    : SelfServiceOrderScreen(std::move(env), ss::SelfServiceApp::kiosk, std::move(storeId), parent) {
  setObjectName(QStringLiteral("kioskOrderPage"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new AppBar(QString(), true, this);
  makeWindowDragArea(bar_);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] { back(); });
  cartButton_ = new SelfServiceCartButton(32, bar_, true);
  connect(cartButton_, &QToolButton::clicked, this, [this] { state_->_toggleCart(); });
  bar_->addAction(cartButton_);
  std::shared_ptr<const AppBarActions> actions = state_->env().actions;
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, actions));
  root->addWidget(bar_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("kioskOrderBody"));
  body_->installEventFilter(this);
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* side = new QFrame(body_);
  side->setObjectName(QStringLiteral("kioskCategoryPanel"));
  side->setFixedWidth(200);
  auto* sideColumn = new QVBoxLayout(side);
  sideColumn->setContentsMargins(8, 16, 8, 8);
  sideColumn->setSpacing(8);
  auto* title = new QLabel(side);
  title->setObjectName(QStringLiteral("kioskCategoriesTitle"));
  sideColumn->addWidget(title);
  auto* rule = new QFrame(side);
  ui::setRole(rule, "divider");
  rule->setFixedHeight(1);
  sideColumn->addWidget(rule);
  categories_ = new SelfServiceLazyGrid(side);
  sideColumn->addWidget(categories_, 1);
  row->addWidget(side);
  auto* content = new QWidget(body_);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  buildContent(column);
  row->addWidget(content, 1);
  root->addWidget(body_, 1);

  // The button is parented to the body but joins no layout, so only placeOverlays() positions it.
  // The same holds for the scrim and the cart panel.
  fab_ = new SelfServiceCartButton(36, body_);
  fab_->setObjectName(QStringLiteral("kioskFloatingCart"));
  fab_->setFixedSize(72, 72);
  connect(fab_, &QToolButton::clicked, this, [this] { state_->_toggleCart(); });
  grid()->installEventFilter(this);
  scrim_ = new KioskOrderScrim([this] { state_->_dismissCart(); }, body_);
  cartPanel_ = new QFrame(body_);
  cartPanel_->setObjectName(QStringLiteral("kioskCartPanel"));
  auto* shadow = new QGraphicsDropShadowEffect(cartPanel_);
  shadow->setBlurRadius(24);
  shadow->setOffset(0, 6);
  shadow->setColor(QColor(0, 0, 0, 90));
  cartPanel_->setGraphicsEffect(shadow);
  new QVBoxLayout(cartPanel_);
  cartPanel_->layout()->setContentsMargins(0, 0, 0, 0);
  // The base constructor connects signals but renders nothing, as renderScreen() is virtual and
  // its widgets exist only from here on.
  render();
}

// Looks up num_of_column in the kiosk_admin settings and leaves its interpretation to
// kioskGridColumns(). Missing settings, a non-object value or an absent key all reach that
// function as null.
int KioskOrderPage::gridColumns() const {
  const Json* data = state_->env().settingsData("kiosk_admin");
  const Json* value = nullptr;
  if (data && data->is_object()) {
    const auto it = data->find("num_of_column");
    if (it != data->end()) value = &*it;
  }
  return ss::kioskGridColumns(value);
}

void KioskOrderPage::renderScreen() {
  const ui::Palette& pal = ui::paletteOf(this);
  const l10n::AppLocalizations t = texts();
  const auto& sizes = state_->variant().sizes;
  bar_->setTitle(QStringLiteral("💰  ") + storeName());
  cartButton_->setToolTip(t.text(QStringLiteral("cart")));
  cartButton_->setState(cartCount_, state_->cartOpen());
  if (auto* title = findChild<QLabel*>(QStringLiteral("kioskCategoriesTitle"))) {
    title->setText(t.text(QStringLiteral("categories")));
    selfServiceTextStyle(title, sizes.headPt, 700, pal.primary);
  }
  const auto& cats = state_->categories();
  // One column of rows 56 high with gaps of 4. The id is copied because the tap handler outlives
  // the builder's reference to the category.
  categories_->setEntries(static_cast<int>(cats.size()), 1, 56, 4, [this](int i, QWidget* parent) {
    const auto& sizes = state_->variant().sizes;
    const ss::MenuCategory& c = state_->categories()[static_cast<std::size_t>(i)];
    const std::string id = c.id;
    return kioskCategoryRow(c, state_->selectedCatId() == id, catCount(id), sizes, [this, id] { tapCategory(id); },
                            parent);
  });
  renderContent(gridColumns(), 200, 12);

  const bool open = state_->cartOpen();
  fab_->setState(cartCount_, false);
  fab_->setStyleSheet(QStringLiteral("QToolButton#kioskFloatingCart { background: %1; border: none; border-radius: 20px; }")
                          .arg(ui::css(pal.primaryContainer)));
  fab_->setVisible(!open);
  scrim_->setVisible(open);
  cartPanel_->setVisible(open);
  // The pane is rebuilt, not updated. The delete is immediate, which suits a render run from a
  // zero timer; run directly from one of the pane's own signals it would destroy the sender.
  delete pane_;
  pane_ = nullptr;
  if (open) {
    SelfServiceCartInputs in;
    in.orderId = state_->draftOrderId();
    in.creatingDraft = state_->draftTask() != nullptr && !state_->draftTask()->done;
    // The callbacks hold the state and not the pane, since the pane is replaced at the next render
    // while the state belongs to the page.
    SelfServiceOrderState* state = state_;
    // This lambda returns the state's task without being a coroutine itself, so its capture need
    // not live until the task ends.
    in.onClearTicket = [state]() -> QCoro::Task<> { return state->_clearTicket(); };
    in.onChangeQty = [state](std::string line, int delta) {
      state->start(QStringLiteral("self-service step"), state->_changeDetailQty(std::move(line), delta));
    };
    in.onOpenEditor = [state](std::string line) {
      state->start(QStringLiteral("self-service editor"), state->_openItemEditor(std::move(line)));
    };
    in.paying = state_->paying();
    in.staffNeeded = state_->staffNeeded();
    in.onPay = [pay = state_] { pay->start(QStringLiteral("self-service pay"), _handlePayment(pay)); };
    in.onClose = [state] { state->_dismissCart(); };
    pane_ = new SelfServiceCartPane(state_->env().orders, state_->env().store, std::move(in), state_->variant(),
                                    cartPanel_);
    pane_->setObjectName(QStringLiteral("kioskCartPane"));
    pane_->setStyleSheet(QStringLiteral("#kioskCartPane { background: %1; border-radius: 24px; }").arg(ui::css(pal.surface)));
    pane_->setAttribute(Qt::WA_StyledBackground);
    cartPanel_->layout()->addWidget(pane_);
  }
  placeOverlays();
}

// Measures in the body's coordinates how far the grid reaches below the button's top, plus 8 of
// air. In a body 800 high the 72-high button sits at 800 - 72 - 24 = 704; a grid ending at 784
// then gets 784 - 704 + 8 = 88. The button must already be in place, so placeOverlays() moves it
// first.
void KioskOrderPage::clearFloatingCart() {
  const int gridFoot = grid()->mapTo(body_, QPoint(0, grid()->height())).y();
  grid()->setFootClearance(gridFoot - fab_->y() + 8);
}

// Only observes: both cases do their work and the event still goes on to the base class. The grid
// is watched as well because a layout change can shift it while the body keeps its size.
bool KioskOrderPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::Resize) placeOverlays();
  if (watched == grid() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) clearFloatingCart();
  return SelfServiceOrderScreen::eventFilter(watched, event);
}

// The order of the raise() calls sets the stack: button, then scrim, then cart panel on top. With
// the scrim above the panel, taps meant for the cart would close it.
void KioskOrderPage::placeOverlays() {
  const QRect area = body_->rect();
  fab_->move(area.width() - fab_->width() - 24, area.height() - fab_->height() - 24);
  fab_->raise();
  // The floating cart sits 24 above the body's foot: the grid ends above it, so no
  // tile's "+" is ever under it.
  clearFloatingCart();
  scrim_->setGeometry(area);
  scrim_->raise();
  // 420 wide, 16 from the right, centred, at most 85 % of the window's height.
  const int windowHeight = window() ? window()->height() : area.height();
  // With a window 800 high and a body of 740, the height is min(680, 724) = 680 and the top lands
  // at (740 - 680) / 2 = 30. In a low body the second term wins and leaves 8 above and below.
  const int height = std::min(static_cast<int>(windowHeight * 0.85), area.height() - 16);
  cartPanel_->setGeometry(area.width() - 420 - 16, (area.height() - height) / 2, 420, std::max(0, height));
  cartPanel_->raise();
}

}  // namespace kestrio
