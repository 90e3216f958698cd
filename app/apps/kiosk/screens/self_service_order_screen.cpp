/*
 * Holds what the self-service order screens share: the order state, the counts taken from the
 * draft, and the heading, message and tile grid. A derived page calls buildContent() once while it
 * lays itself out and renderContent() from its renderScreen(). Changes in the state, the orders or
 * the store go through scheduleRender(), which merges those that come close together into one
 * render(). Tile callbacks pass back to the state, whose changed signal starts the next round.
 */
#include "app/apps/kiosk/screens/self_service_order_screen.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

#include "app/apps/kiosk/screens/self_service_screen_parts.h"
#include "app/apps/kiosk/widgets/self_service_text.h"
#include "app/apps/kiosk/widgets/self_service_tile.h"
#include "app/platform/haptic_feedback.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/widgets/glyph_icon.h"

namespace kestrio {

namespace ss = self_service;

// The state is a child of the screen and goes with it. Nothing is rendered here: the derived page
// must build its widgets first and then call render() itself.
SelfServiceOrderScreen::SelfServiceOrderScreen(OrderPageEnv env, ss::SelfServiceApp app, QString storeId,
                                               QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)) {
  state_ = new SelfServiceOrderState(env, app, this);
  connect(state_, &SelfServiceOrderState::changed, this, [this] { scheduleRender(); });
  if (env.orders) connect(env.orders, &BaseOrderSession::ordersChanged, this, [this] { scheduleRender(); });
  if (env.store) connect(env.store, &StoreContext::changed, this, [this] { scheduleRender(); });
}

void SelfServiceOrderScreen::scheduleRender() {
  if (renderQueued_) return;
  renderQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Reset before render(), so a change raised while rendering queues a further pass instead of
    // being lost.
    renderQueued_ = false;
    render();
  });
}

void SelfServiceOrderScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The views take their colours when built: a new theme builds them again.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    const ui::Palette& pal = ui::paletteOf(this);
    if (pal.primary != builtPrimary_ || pal.surface != builtSurface_) scheduleRender();
  }
}

// Takes one snapshot and derives all counts from it before renderScreen(), so badges, tiles and
// cart number agree with each other.
void SelfServiceOrderScreen::render() {
  const ui::Palette& pal = ui::paletteOf(this);
  builtPrimary_ = pal.primary;
  builtSurface_ = pal.surface;
  snapshot_ = state_->draftSnapshot();
  itemCounts_ = ss::itemCountsForDraft(snapshot_);
  sentCounts_ = ss::sentItemCountsForDraft(snapshot_);
  catCounts_ = ss::catCountsForDraft(snapshot_);
  cartCount_ = state_->variant().app == ss::SelfServiceApp::kiosk ? ss::totalCartItems(snapshot_)
                                                                   : ss::sumCounts(itemCounts_);
  renderScreen();
}

void SelfServiceOrderScreen::tapCategory(const std::string& id) {
  if (state_->selectedCatId() == id) return;
  haptic_feedback::selectionClick();
  state_->selectCategory(id);
}

void SelfServiceOrderScreen::back() {
  const QString cover = state_->variant().app == ss::SelfServiceApp::kiosk ? QStringLiteral("kiosk_cover")
                                                                           : QStringLiteral("table_side");
  if (state_->env().go) state_->env().go(QStringLiteral("/s/%1/app/%2").arg(storeId_, cover), QVariant());
}

int SelfServiceOrderScreen::catCount(const std::string& catId) const {
  const auto it = catCounts_.find(catId);
  return it == catCounts_.end() ? 0 : it->second;
}

QString SelfServiceOrderScreen::storeName() const {
  return state_->env().store ? state_->env().store->storeName() : QStringLiteral("Unnamed Store");
}

QString SelfServiceOrderScreen::headingText() const { return heading_ ? heading_->text() : QString(); }
QString SelfServiceOrderScreen::itemsCountText() const { return itemsCount_ ? itemsCount_->text() : QString(); }
// Tests isHidden() and not isVisible(), since a label counts as invisible while its window is not
// shown.
QString SelfServiceOrderScreen::messageText() const {
  return message_ && !message_->isHidden() ? message_->text() : QString();
}

// Lists the tile sizes from the variant's own, at index 0, down to the smallest, and is never
// empty. tileFormFor() relies on this order, and callers take back() as the narrowest.
std::vector<ss::SelfServiceSizes> SelfServiceOrderScreen::tileForms(const ss::SelfServiceVariant& variant) {
  std::vector<ss::SelfServiceSizes> forms{variant.sizes};
  // The kiosk's cart floats over its grid, so its tiles keep their width.
  if (variant.app == ss::SelfServiceApp::kiosk) return forms;
  struct Smaller {
    int picture, glyph, stepperIcon, addIcon, stepperRadius, headPt, chipPt;
  };
  for (const Smaller& s : {Smaller{72, 40, 16, 18, 18, 15, 12}, Smaller{56, 32, 14, 16, 16, 13, 11},
                           Smaller{44, 28, 12, 14, 14, 12, 10}}) {
    ss::SelfServiceSizes form = variant.sizes;
    form.tilePicture = s.picture;
    form.placeholderGlyph = s.glyph;
    form.stepperIcon = s.stepperIcon;
    form.addIcon = s.addIcon;
    form.stepperRadius = s.stepperRadius;
    form.headPt = s.headPt;
    form.chipPt = s.chipPt;
    forms.push_back(form);
  }
  return forms;
}

// Picks the first, and so largest, form that fits. With least widths of 200, 160, 130 and 110, an
// entry of 150 gets index 2. The loop leaves out the last form, which is the answer even when
// nothing fits, as for an entry of 90.
int SelfServiceOrderScreen::tileFormFor(const std::vector<ss::SelfServiceSizes>& forms, int entryWidth) {
  for (std::size_t i = 0; i + 1 < forms.size(); ++i)
    if (SelfServiceMenuItemTile::leastWidth(forms[i]) <= entryWidth) return static_cast<int>(i);
  return static_cast<int>(forms.size()) - 1;
}

int SelfServiceOrderScreen::columnsThatFit(int asked, int gridWidth, int gap) const {
  const int least = SelfServiceMenuItemTile::leastWidth(tileForms(state_->variant()).back());
  const int bar = grid_ ? grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar())
                        : 0;
  // A number n of columns needs n * least + (n - 1) * gap, hence the gap added to the width. For a
  // width of 620, a bar of 10, a gap of 12 and a least width of 140 this is 622 / 152 = 4. The
  // scroll bar is deducted whether or not it shows.
  const int fit = (gridWidth - bar + gap) / (least + gap);
  // The inner max keeps the upper bound at 1 or more, as std::clamp needs; asking for 3 where 4
  // fit gives 3.
  return std::clamp(fit, 1, std::max(1, asked));
}

void SelfServiceOrderScreen::buildContent(QVBoxLayout* column) {
  head_ = new QWidget(this);
  auto* row = new QHBoxLayout(head_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new GlyphIcon(QStringLiteral("🍴"), 22, [](const ui::Palette& p) { return p.primary; }, head_));
  heading_ = new SelfServiceElidedLabel(head_);
  heading_->setObjectName(QStringLiteral("selfServiceHeading"));
  row->addWidget(heading_, 1);
  itemsCount_ = new QLabel(head_);
  itemsCount_->setObjectName(QStringLiteral("selfServiceItemsCount"));
  row->addWidget(itemsCount_);
  column->addWidget(head_);
  column->addSpacing(16);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("selfServiceMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  column->addWidget(message_, 1);
  // Message and grid have the same stretch and share one place: renderContent() shows one and
  // hides the other.
  grid_ = new SelfServiceLazyGrid(this);
  column->addWidget(grid_, 1);
}

void SelfServiceOrderScreen::renderContent(int columns, int rowHeight, int gap) {
  const ui::Palette& pal = ui::paletteOf(this);
  const l10n::AppLocalizations t = texts();
  const auto& sizes = state_->variant().sizes;
  selfServiceTextStyle(message_, sizes.headPt, 400, pal.onSurfaceVariant);
  selfServiceTextStyle(heading_, sizes.titlePt, 700, pal.primary);
  selfServiceTextStyle(itemsCount_, sizes.rowPt, 400, pal.onSurfaceVariant);
  // Emptying the grid as well as hiding it leaves no entries of an earlier category in it.
  auto showMessage = [&](const QString& key) {
    grid_->hide();
    grid_->setEntries(0, 1, 0, 0, {});
    message_->setText(t.text(key));
    message_->show();
  };
  head_->setVisible(!state_->categories().empty());
  if (state_->categories().empty()) return showMessage(QStringLiteral("no_menu_categories"));
  QString name;
  for (const auto& c : state_->categories())
    if (state_->selectedCatId() == c.id) {
      name = QString::fromStdString(c.name);
      break;
    }
  heading_->setText(name);
  itemsCount_->setText(t.count(QStringLiteral("items_count"), static_cast<int>(state_->items().size())));
  // The order of these checks picks the message: without a selection the items may be empty too,
  // and the guest is then asked to choose a category.
  if (!state_->selectedCatId()) return showMessage(QStringLiteral("select_category_view"));
  if (state_->items().empty()) return showMessage(QStringLiteral("no_items_category"));
  message_->hide();
  grid_->show();
  const bool kiosk = state_->variant().app == ss::SelfServiceApp::kiosk;
  // A narrower entry takes a smaller tile before the grid gives up a column.
  std::vector<ss::SelfServiceSizes> forms = tileForms(state_->variant());
  grid_->setLeastEntryWidth(SelfServiceMenuItemTile::leastWidth(forms.back()));
  // The forms are captured by value because the grid uses the function after this method returns.
  grid_->setEntryForm([forms](int width) { return tileFormFor(forms, width); });
  grid_->setEntries(static_cast<int>(state_->items().size()), columns, rowHeight, gap,
                    [this, kiosk, forms](int index, QWidget* parent) -> QWidget* {
                      const Json& record = state_->items()[static_cast<std::size_t>(index)];
                      const std::string id = ss::textOf(record.value("id", Json()));
                      const auto count = itemCounts_.find(id);
                      SelfServiceTileData d =
                          SelfServiceTileData::fromRecord(record, count == itemCounts_.end() ? 0 : count->second);
                      const auto sent = sentCounts_.find(id);
                      d.sentQuantity = sent == sentCounts_.end() ? 0 : sent->second;
                      const std::string name = ss::textOf(record.value("name", Json()));
                      SelfServiceOrderState* state = state_;
                      d.onQuickAdd = [state, id, name] {
                        state->start(QStringLiteral("self-service add"), state->_addItemToCart(id, name));
                      };
                      // Only units not yet sent can be taken back: with 3 in the cart and 2 sent
                      // there is one, with 2 and 2 the tile gets no remove callback. The detail
                      // line is chosen now, from the snapshot.
                      if (d.quantityInCart > d.sentQuantity)
                        if (auto line = ss::findAnyDetailIdForItem(snapshot_, id))
                          d.onRemoveOne = [state, line = *line] {
                            state->start(QStringLiteral("self-service step"), state->_changeDetailQty(line, -1));
                          };
                      // Only a JSON true counts; a missing field, null or the number 1 leaves this
                      // false.
                      const bool hasMods = kiosk && record.value("has_mods", Json()) == Json(true);
                      // Copies of the record and of the tile's data go into the closure, since the
                      // items may be replaced before the tap and d is moved away below.
                      d.onOpenDetail = [state, record, gallery = d.galleryUrls, options = d.priceOptions,
                                        multi = d.multiPrice, hasMods] {
                        state->_showItemDetail(record, gallery, options, multi, hasMods);
                      };
                      // The tile keeps its own height and stands in the middle of its entry.
                      auto* cell = new QWidget(parent);
                      auto* box = new QVBoxLayout(cell);
                      box->setContentsMargins(0, 0, 0, 0);
                      box->addStretch(1);
                      ss::SelfServiceVariant look = state_->variant();
                      // Applies the same rule as the grid's entry form to the current entry width,
                      // on a copy of the variant so other tiles keep their sizes.
                      look.sizes = forms[static_cast<std::size_t>(tileFormFor(forms, grid_->entryWidth()))];
                      box->addWidget(new SelfServiceMenuItemTile(std::move(d), look, cell));
                      box->addStretch(1);
                      return cell;
                    });
}

}  // namespace kestrio
