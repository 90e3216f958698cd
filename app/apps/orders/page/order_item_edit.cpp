/*
 * Shows and runs the pane that edits one order line's modifiers and sub price. rebuild() is the
 * hub: it reads the line from the order session, works out the modifier groups and brings the
 * widgets into step with them. The widgets are made anew only when a structure string changes;
 * otherwise tiles, badges and the quantity bar are updated in place. Tile, action and quantity
 * taps run as coroutines that write to the session, then set the local counts and rebuild if the
 * pane still lives. Change signals from the session and the store lead to rebuild() too, which
 * takes the counts from the line again.
 */
#include "app/apps/orders/page/order_item_edit.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/apps/orders/page/count_badge.h"
#include "app/domain/orders/line_edits.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/l10n/app_localizations.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kOrderItemEditTag = QStringLiteral("OrderItemEdit");

using ticket_read::textOf;

// Only a JSON boolean true counts: a missing key, the text "true" or the number 1 all give false.
bool orderItemEditIsTrue(const Json& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

// The fallback is used when node is no object, the key is missing or its text does not parse.
// `found` tells the caller which case it was, so paintEvent can treat a tile with its own
// background differently.
QColor argbOr(const Json& node, const char* key, const QColor& fallback, bool* found = nullptr) {
  const auto c = mod_rules::_parseHexColor(node.is_object() ? textOf(node.value(key, Json(""))) : "");
  if (found) *found = c.has_value();
  return c ? QColor::fromRgba(*c) : fallback;
}

// Moves each channel from a to b by t and returns an opaque colour. A red of 255 blended with a
// red of 33 at 0.35 gives about 177.
QColor orderItemEditBlend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, 1.0);
}

// A missing or non-positive size keeps the font's own size, and a fraction is cut off (13.9 gives
// 13). The weight is set in either case.
QFont sized(QFont f, std::optional<double> px, int weight) {
  if (px && *px > 0) f.setPixelSize(static_cast<int>(*px));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// The second rule matches the dynamic property "selected", which markSelected() sets.
const QString kChip = QStringLiteral(
    "QPushButton { border: 1px solid palette(mid); border-radius: 8px; padding: 6px 12px; font-weight: 500; }"
    "QPushButton[selected=\"true\"] { border: 2px solid palette(highlight); font-weight: bold;"
    " background: rgba(33, 150, 243, 45); }");

// The store's language, English without a store.
l10n::AppLocalizations paneTexts(const StoreContext* store) {
  return l10n::localizationsForCode(store ? store->locale() : QStringLiteral("en"));
}

// The modifier rules' refusals in the store's language.
mod_rules::ModRuleWords ruleWords(const StoreContext* store) {
  const l10n::AppLocalizations texts = paneTexts(store);
  const auto word = [&](const char* key) { return texts.text(QString::fromLatin1(key)).toStdString(); };
  // Filled by position, so the order must stay that of the fields of ModRuleWords.
  return {word("mod_rule_item_max"), word("mod_rule_only_one"), word("mod_pane_max_selections"),
          word("mod_rule_exactly_one"), word("mod_rule_at_least")};
}

// "Maximum 3 selections allowed for Toppings" in the store's language.
QString maxSelectionsText(const StoreContext* store, const mod_rules::ModGroup& group) {
  QString text = paneTexts(store).text(QStringLiteral("mod_pane_max_selections"));
  // Each pass fills the first "{}" still left, so the text must name the number before the group:
  // "{} ... {}" with 3 and Toppings takes 3 first. A text with a single "{}" gets just the number.
  for (const QString& value : {QString::number(group.max), QString::fromStdString(group.name)}) {
    const qsizetype at = text.indexOf(QLatin1String("{}"));
    if (at >= 0) text.replace(at, 2, value);
  }
  return text;
}

// Qt does not restyle a widget when a dynamic property changes, so the sheet is set again after
// the property to have the selector evaluated anew. This also wipes any extra rule added to the
// button's sheet since.
void markSelected(QPushButton* b, bool on) {
  b->setProperty("selected", on);
  b->setStyleSheet(kChip);
}

}  // namespace

// One modifier tile with its badge; keyed "mod-tile-<id>" and kept across rebuilds.
class _ModTile : public QWidget {
 public:
  _ModTile(const std::string& id, QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromStdString("mod-tile-" + id));
  }
  // Given anew by rebuild() on each pass; not called while the tile is out of stock or its grid is
  // disabled.
  std::function<void()> onTap;
  QString name, price;
  QString outTag;  // the out-of-stock tag in the store's language
  // The menu node the tile takes its colours from, and the id for the badge's object name. For a
  // new tile setLook() therefore has to run before setCount().
  Json node = Json::object();
  std::int64_t count = 0;
  bool outOfStock = false;
  // Pixel sizes; without a value the widget's own font size stays.
  std::optional<double> nameFont, priceFont;
  // Repaints only when what the tile draws moved: the pane is updated on every edit.
  void setLook(const Json& n, QString nm, QString pr, bool oos, QString tag, std::optional<double> nf,
               std::optional<double> pf) {
    if (n == node && nm == name && pr == price && oos == outOfStock && tag == outTag && nf == nameFont &&
        pf == priceFont)
      return;
    node = n;
    name = std::move(nm);
    price = std::move(pr);
    outOfStock = oos;
    outTag = std::move(tag);
    nameFont = nf;
    priceFont = pf;
    update();
  }
  void setCount(std::int64_t c, const QFont& badgeFont) {
    // Nothing to do when the count is unchanged and a badge exists exactly when the count is above
    // zero.
    if (c == count && (c > 0) == static_cast<bool>(badge_)) return;
    count = c;
    if (c > 0) {
      if (!badge_) {
        badge_ = new _AnimatedModBadge(c, badgeFont, this);
        badge_->setObjectName(QString::fromStdString("mod-badge-" + node.value("id", std::string())));
      } else {
        // A change from 2 to 3 goes to the badge already there; only a step to or from zero makes
        // or removes one.
        badge_->setInputs(c, QColor(0xE5, 0x39, 0x35), Qt::white, badgeFont);
      }
      // The new number may need another width, so the badge is sized first and then set against
      // the right edge with a gap of 2.
      badge_->resize(badge_->sizeHint());
      badge_->move(width() - badge_->width() - 2, 2);
      badge_->show();
    } else if (badge_) {
      // The widget lives on until the event loop deletes it, so the pointer is cleared by hand;
      // otherwise a count set before then would reuse a dying badge.
      badge_->deleteLater();
      badge_ = nullptr;
    }
    update();
  }
  // Null while the tile's count is zero.
  AnimatedCountBadge* badge() const { return badge_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (badge_) badge_->move(width() - badge_->width() - 2, 2);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release has to land inside the tile, so sliding off before letting go cancels the tap.
    if (!outOfStock && rect().contains(e->pos()) && onTap) onTap();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The window's colours: a pane laid over the menu after the theme was applied keeps
    // the application's.
    const QPalette pal = window()->palette();
    const QColor primary = pal.color(QPalette::Highlight);
    bool hasBg = false;
    const QColor bg = argbOr(node, "bg_color", pal.color(QPalette::Base), &hasBg);
    QColor fill = bg, border;
    double width = 1;
    QColor ink = argbOr(node, "text_color", pal.color(QPalette::Text));
    // Out of stock wins over selected and over the node's own colours: a tile with a count that
    // has run out is drawn grey, though its badge stays.
    if (outOfStock) {
      fill = QColor(0xE0, 0xE0, 0xE0);
      border = QColor(0x9E, 0x9E, 0x9E);
      ink = QColor(0x75, 0x75, 0x75);
    } else if (count > 0) {
      // A tile with its own background keeps a tint of it, mixed 35% towards the highlight. One
      // without gets the highlight at alpha 51 of 255, which is 20%.
      fill = hasBg ? orderItemEditBlend(bg, primary, 0.35) : QColor(primary.red(), primary.green(), primary.blue(), 51);
      border = primary;
      width = 2.5;
    } else {
      border = hasBg ? QColor(bg.red(), bg.green(), bg.blue(), 153) : pal.color(QPalette::Mid);
    }
    QPainterPath path;
    // The inset of 1.5 leaves room for the widest border: a pen of 2.5 reaches 1.25 past the path
    // and would be clipped at the widget's edge without it.
    path.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    p.fillPath(path, fill);
    p.setPen(QPen(border, width));
    p.drawPath(path);
    QFont nf = sized(font(), nameFont, QFont::Medium);
    nf.setStrikeOut(outOfStock);
    p.setFont(nf);
    p.setPen(ink);
    const QRectF inner = QRectF(rect()).adjusted(6, 4, -6, -4);
    // Without a price nothing is set aside, and the name is centred in the whole inner area.
    const double priceH = price.isEmpty() ? 0 : QFontMetricsF(sized(font(), priceFont, QFont::Normal)).height();
    // The name may wrap, so it is shortened at twice the inner width, about two lines of text,
    // rather than at one.
    p.drawText(inner.adjusted(0, 0, 0, -priceH), Qt::AlignCenter | Qt::TextWordWrap,
               QFontMetricsF(nf).elidedText(name, Qt::ElideRight, inner.width() * 2));
    if (!price.isEmpty()) {
      p.setFont(sized(font(), priceFont, QFont::Normal));
      p.drawText(QRectF(inner.left(), inner.bottom() - priceH, inner.width(), priceH), Qt::AlignCenter, price);
    }
    if (outOfStock) {
      QFont tf = font();
      tf.setPixelSize(9);
      tf.setBold(true);
      p.setFont(tf);
      // As wide as its word needs, never narrower than before.
      const QRectF tag(4, 4, std::max(26.0, QFontMetricsF(tf).horizontalAdvance(outTag) + 8), 13);
      p.fillRect(tag, QColor(0xD3, 0x2F, 0x2F));
      p.setPen(Qt::white);
      p.drawText(tag, Qt::AlignCenter, outTag);
    }
  }

 private:
  QPointer<AnimatedCountBadge> badge_;
};

// The tiles of one group, placed in rows, with the inline quantity bar under the row of
// the active tile.
class _ModItemGrid : public QWidget {
 public:
  explicit _ModItemGrid(QWidget* parent) : QWidget(parent) {}
  std::optional<int> settingCols;
  double tileHeight = 56;
  // Applied by place(), which also takes the veil off again when this goes back to false.
  bool locked = false;
  // The quantity bar's room is kept under the tiles while no bar shows, so opening,
  // closing or moving a bar leaves the groups below where they were.
  bool reserveBar = false;
  // The item ids in drawing order. place() looks up a tile for each of them, so rebuild() calls
  // keepOnly() and then tile() for the group's items before it calls place().
  std::vector<std::string> order;
  std::map<std::string, _ModTile*> tiles;
  QWidget* bar = nullptr;
  // The id of the tile the bar sits under. Empty means no bar: place() hides it and its buttons do
  // nothing.
  std::optional<std::string> barFor;
  std::vector<QPushButton*> barButtons;  // 1 to 5, then one more than the count
  // The active tile's count at the last rebuild, read by the sixth button when it is clicked.
  std::int64_t barCount = 0;

  // 8 above the bar, 40 of bar, 12 below it.
  static constexpr double kBarRoom = 8 + 40 + 12;

  int columns() const { return mod_rules::modItemColumns(width(), settingCols, static_cast<int>(order.size())); }
  // Makes the tile on first request and returns the same widget afterwards. A child added to a
  // visible parent stays hidden until show() is called, which rebuild() does.
  _ModTile* tile(const std::string& id) {
    auto it = tiles.find(id);
    if (it != tiles.end()) return it->second;
    auto* t = new _ModTile(id, this);
    tiles[id] = t;
    return t;
  }
  // Tiles whose id is still listed keep their widget and with it their badge; the others are
  // dropped.
  void keepOnly(const std::vector<std::string>& ids) {
    order = ids;
    for (auto it = tiles.begin(); it != tiles.end();) {
      if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
        // Deleted later, not at once: the rebuild may have been started by this very tile's mouse
        // release, which is still on the call stack.
        it->second->deleteLater();
        it = tiles.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Works in two passes: the first gives each tile its place as if there were no bar and finds the
  // active tile, the second moves the rows below that tile down and sets the geometry. The bar and
  // the grid's height follow from the same rectangles.
  void place() {
    const int c = std::max(1, columns());
    // The gaps of 4 come off before the width is shared out: 320 wide with 5 columns gives (320 -
    // 16) / 5 = 60.8 a tile.
    const double d = (width() - (c - 1) * 4.0) / c;
    double x = 0, y = 0;
    int barRowEnd = -1;
    std::optional<QRectF> activeRect;
    std::vector<QRectF> rects;
    for (size_t i = 0; i < order.size(); ++i) {
      // The 0.01 absorbs floating-point rounding. In the example of 320 the fifth tile starts at
      // 259.2 and ends at 320, and a tiny excess must not push it to the next row. The sixth would
      // start at 324 and does wrap.
      if (x > 0 && x + d > width() + 0.01) {
        x = 0;
        y += tileHeight + 4;
        if (activeRect && barRowEnd < 0) barRowEnd = static_cast<int>(i);
      }
      if (barRowEnd < 0 && activeRect && false) break;
      QRectF r(x, y, d, tileHeight);
      if (barFor && order[i] == *barFor) activeRect = r;
      rects.push_back(r);
      x += d + 4;
    }
    // Rows below the active one move down by the bar's height.
    const double barH = bar && activeRect ? kBarRoom : 0;
    for (size_t i = 0; i < order.size(); ++i) {
      QRectF r = rects[i];
      // Compares row tops, so tiles beside the active one stay where they are.
      if (activeRect && r.top() > activeRect->top()) r.translate(0, barH);
      tiles[order[i]]->setGeometry(r.toRect());
    }
    if (bar) {
      // Placed before it shows: shown first, it would draw over the tiles at its old place.
      if (activeRect) {
        // The bar is at most 320 wide, centred under its tile and kept inside the grid. In a grid
        // 600 wide, a tile centred at 30 would put the bar at -130, which is clamped to 0. In a
        // grid narrower than 320 the bar takes the full width.
        const double w = std::min<double>(width(), 320);
        const double left = std::clamp(activeRect->center().x() - w / 2, 0.0, width() - w);
        bar->setGeometry(QRectF(left, activeRect->bottom() + 8, w, 40).toRect());
      }
      bar->setVisible(activeRect.has_value());
    }
    // rects still holds the places without the shift, so the bar's room is added once here: at all
    // times with reserveBar, otherwise only while a bar shows.
    const double h = rects.empty() ? 0 : rects.back().bottom() + (reserveBar ? kBarRoom : barH);
    setFixedHeight(static_cast<int>(std::ceil(h)));
    // A locked grid shows at half opacity and ignores taps.
    if (locked && !graphicsEffect()) {
      // The grid owns the effect once it is set, and setting null below deletes it.
      auto* veil = new QGraphicsOpacityEffect(this);
      veil->setOpacity(0.5);
      setGraphicsEffect(veil);
    } else if (!locked && graphicsEffect()) {
      setGraphicsEffect(nullptr);
    }
    // Disabling the grid disables its children too, so neither the tiles nor the bar's buttons
    // receive mouse input.
    setEnabled(!locked);
  }

 protected:
  // Column count and tile width depend on the width alone. The height that place() sets is not
  // read back, so the resize it causes leads to the same layout.
  void resizeEvent(QResizeEvent*) override { place(); }
};

// The sub-price chips: floor(width / 128) a row (1 to the number of chips), 8 apart, 60 high.
class _SubPriceGrid : public QWidget {
 public:
  using QWidget::QWidget;
  std::vector<QPushButton*> chips;
  // With 7 chips in a width of 400: 400 / 128 gives 3 a row, each (400 - 16) / 3 = 128 wide, in 3
  // rows, so the height is 3 * 60 + 2 * 8 = 196. The 68 below is a chip's height plus the gap.
  void place() {
    const int n = static_cast<int>(chips.size());
    if (n == 0) return setFixedHeight(0);
    // Below 128 the division gives 0, and the lower bound keeps one chip a row, so the next line
    // does not divide by zero.
    const int perRow = std::clamp(width() / 128, 1, n);
    const double w = (width() - (perRow - 1) * 8.0) / perRow;
    for (int i = 0; i < n; ++i)
      chips[static_cast<size_t>(i)]->setGeometry(QRectF((i % perRow) * (w + 8), (i / perRow) * 68.0, w, 60).toRect());
    // Rounds up, so a part-filled last row counts as a row.
    const int rows = (n + perRow - 1) / perRow;
    setFixedHeight(rows * 60 + (rows - 1) * 8);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
};

// The order id, index and detail id together name the line, and they are passed on with each read
// and write. The callbacks may be empty.
OrderItemEditPane::OrderItemEditPane(OrderPageEnv env, std::string orderId, int idx, std::string detailId,
                                     std::function<void()> onDone, std::function<void()> onCancel,
                                     bool modButtonPressed, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      orderId_(std::move(orderId)),
      idx_(idx),
      detailId_(std::move(detailId)),
      onDone_(std::move(onDone)),
      onCancel_(std::move(onCancel)),
      modButtonPressed_(modButtonPressed) {
  setAttribute(Qt::WA_StyledBackground);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(12, 8, 12, 8);
  auto* header = new QHBoxLayout;
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setPixelSize(18);
  tf.setBold(true);
  title_->setFont(tf);
  header->addWidget(title_, 1);
  cancel_ = new QPushButton(this);
  cancel_->setFlat(true);
  // Cancel removes the whole line from the order, and it is not offered when the pane was opened
  // with modButtonPressed.
  cancel_->setVisible(!modButtonPressed_);
  connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
  ok_ = new QPushButton(this);
  ok_->setDefault(true);
  ok_->setStyleSheet(
      QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text);"
                     " border-radius: 8px; padding: 6px 18px; font-weight: bold; }"));
  connect(ok_, &QPushButton::clicked, this, [this] { ok(); });
  header->addWidget(cancel_);
  header->addWidget(ok_);
  col->addLayout(header);
  body_ = new QVBoxLayout;
  col->addLayout(body_, 1);

  // The settings are read once, here, while rebuild() reads the line, the modifier menu and the
  // texts anew on each pass. Anything but an object counts as no settings.
  const Json menuSettings = env_.menuData().value("settings", Json::object()).value("data", Json::object());
  settings_ = menuSettings.is_object() ? menuSettings : Json::object();
  _modItemCols = mod_rules::_read_int_setting(settings_);
  _modItemHeight = mod_rules::_read_double_setting(settings_, "mod_item_height");
  // With the pane as receiver, Qt drops both connections when it is destroyed. The signals may
  // come at any moment, also while a tap's write is being awaited, so rebuild() must be fit to run
  // then.
  if (env_.orders) connect(env_.orders, &OrderSession::ordersChanged, this, &OrderItemEditPane::rebuild);
  if (env_.store) connect(env_.store, &StoreContext::changed, this, &OrderItemEditPane::rebuild);
  // Last, because it needs the buttons, the body layout and the settings set up above.
  rebuild();
}

OrderItemEditPane::~OrderItemEditPane() = default;

void OrderItemEditPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An opaque fill keeps whatever the pane lies over from showing through.
  p.fillRect(rect(), window()->palette().color(QPalette::Window));
}

// The counts are replaced as a whole by those in the line's subs, so a modifier that has left the
// line loses its local count as well.
void OrderItemEditPane::_syncSelectedMods(const Json& subs) {
  mod_rules::SelectedMods fresh = mod_rules::_syncSelectedMods(subs);
  if (fresh != _selectedMods) _selectedMods = std::move(fresh);
}

// The pointer goes into groups_, which rebuild() replaces. A caller that awaits or rebuilds has to
// copy the group first, as the tap handlers do.
const mod_rules::ModGroup* OrderItemEditPane::groupById(const std::string& id) const {
  for (const auto& g : groups_)
    if (g.id == id) return &g;
  return nullptr;
}

// Empty both when the group has no entry and when its entry was emptied by a second tap on the
// action.
std::optional<std::string> OrderItemEditPane::chosenAction(const std::string& groupId) const {
  auto it = _chosenActions.find(groupId);
  return it == _chosenActions.end() ? std::nullopt : it->second;
}

// An unknown group counts as not locked.
bool OrderItemEditPane::gridLocked(const std::string& groupId) const {
  const mod_rules::ModGroup* g = groupById(groupId);
  return g && mod_rules::gridLocked(*g, chosenAction(groupId));
}

// 0 when the group has no grid, as with the groups of tabs that are not open.
int OrderItemEditPane::gridColumns(const std::string& groupId) const {
  auto it = grids_.find(groupId);
  return it != grids_.end() && it->second ? it->second->columns() : 0;
}

// Picks the action for groups that leave just one to choose. An emptied choice counts as none
// here, so a sole action that is tapped off is chosen again by the rebuild that follows.
void OrderItemEditPane::chooseSoleActions() {
  for (const auto& g : groups_) {
    if (chosenAction(g.id)) continue;
    if (auto only = mod_rules::soleChoosableAction(g)) _chosenActions[g.id] = *only;
  }
}

// The steps build on each other: the line's counts first, then the groups, the sole actions, the
// widgets if the structure moved, and last the tiles and the bar. It can be called at any time,
// and with an unchanged line it keeps the widgets.
void OrderItemEditPane::rebuild() {
  const Json line = env_.orders ? env_.orders->getDetail(orderId_, detailId_, idx_) : Json::object();
  const Json l = line.is_object() ? line : Json::object();
  _syncSelectedMods(l.value("subs", Json()));
  _selectedSubPriceId = textOf(l.value("sub_price_id", Json("")));
  const std::string lang = env_.store ? env_.store->locale().toStdString() : "en";
  const l10n::AppLocalizations texts = paneTexts(env_.store);
  for (const auto& [button, key] : {std::pair{cancel_, "mod_pane_cancel"}, std::pair{ok_, "mod_pane_ok"}}) {
    const QString text = texts.text(QString::fromLatin1(key));
    if (button->text() != text) button->setText(text);  // a tap's rebuild repaints nothing it keeps
  }
  // The base names come first, and the plain name stands in when the line has none.
  const std::string baseName = l.contains("base_name") ? textOf(l["base_name"]) : textOf(l.value("name", Json("")));
  const std::string baseLan2 = l.contains("base_lan2") ? textOf(l["base_lan2"]) : textOf(l.value("name", Json("")));
  title_->setText(QString::fromStdString(lang == "en" ? baseName : baseLan2));
  // Compared without regard to case. In this pane it locks the sub-price chips only; the modifier
  // tiles do not look at it.
  const bool placed = QString::fromStdString(textOf(l.value("status", Json("")))).toUpper() == "PLACED";
  _showAll = modButtonPressed_ && mod_rules::settingOn(settings_, "mod_show_all");
  const mod_rules::MenuReader menu = env_.modifierMenu();
  // The general groups serve a line not flagged has_mods, and any line under _showAll. Otherwise
  // the line's own mod_groups list decides, and entries that are not strings are skipped.
  if (!orderItemEditIsTrue(l, "has_mods") || _showAll) {
    groups_ = mod_rules::_extract_general_mod_groups(menu);
  } else {
    std::vector<std::string> ids;
    for (const Json& g : l.value("mod_groups", Json::array()))
      if (g.is_string()) ids.push_back(g.get<std::string>());
    groups_ = mod_rules::_extract_popup_groups(menu, ids);
  }
  chooseSoleActions();
  const bool tabbed = mod_rules::settingOn(settings_, "mod_tabbed_layout");
  // The number of groups may have shrunk since the tab was chosen, and the tabbed layout indexes
  // groups_ with this value unchecked.
  if (_tabIndex >= static_cast<int>(groups_.size())) _tabIndex = 0;

  // The structure: sub prices, groups and layout; tiles update in place within it.
  // The language too: the sub prices' names and the captions are drawn in it.
  std::string structure = lang + ":" + std::string(tabbed ? "tabs:" : "sections:") + std::to_string(_tabIndex) + ":" +
                          (orderItemEditIsTrue(l, "has_sub_prices") ? "sub:" : "") +
                          l.value("sub_prices", Json()).dump() + (placed ? ":placed" : "");
  for (const auto& g : groups_) {
    structure += "|" + g.id;
    for (const auto& i : g.items) structure += "," + i.id;
    for (const auto& a : g.actions) structure += ";" + a.id;
  }
  if (structure != structure_ || !content_) {
    structure_ = structure;
    // This rebuild may come from a click on a chip, tab or action inside the old content, so the
    // content must outlive the click.
    if (content_) content_->deleteLater();
    // Both hold plain pointers into the old content, so they are emptied before anything can reach
    // it through them.
    grids_.clear();
    subChips_.clear();
    content_ = new QWidget(this);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    if (orderItemEditIsTrue(l, "has_sub_prices")) {
      col->addWidget(new QLabel(texts.text(QStringLiteral("mod_pane_choose_option")), content_));
      auto* chipRow = new _SubPriceGrid(content_);
      for (const Json& sp : l.value("sub_prices", Json::array())) {
        if (!sp.is_object()) continue;
        const auto [name, lan2] = genFullName(Json(baseName), Json(baseLan2), sp);
        QString label = QString::fromStdString(lang == "en" ? name : lan2);
        // A chip shows its price on a second line, and a zero price adds none.
        if (!mod_rules::_isZeroPrice(sp.value("price", Json())))
          label += "\n" + QString::fromStdString(format_price_compact(sp.value("price", Json())).value_or(""));
        auto* b = new QPushButton(label, chipRow);
        b->setProperty("sub_price_id", QString::fromStdString(textOf(sp.value("id", Json("")))));
        // sp and placed are copied into the handler, since both are gone when the click comes.
        connect(b, &QPushButton::clicked, this, [this, sp, placed] {
          if (!placed) _applySubPrice(sp);
        });
        chipRow->chips.push_back(b);
        subChips_.push_back(b);
      }
      chipRow->place();
      col->addWidget(chipRow);
      auto* div = new QFrame(content_);
      div->setFrameShape(QFrame::HLine);
      col->addWidget(div);
    }
    col->addWidget(tabbed ? _buildTabbedModLayout() : _buildSectionModLayout(), 1);
    body_->addWidget(content_, 1);
  }
  // Runs on each pass, as the chosen sub price can change without a change of structure.
  for (QPushButton* b : subChips_) {
    const bool selected = b->property("sub_price_id").toString().toStdString() == _selectedSubPriceId;
    markSelected(b, selected);
    auto* effect = b;
    effect->setEnabled(!placed);
    // On a placed order the chips are disabled, and the ones not chosen turn grey. markSelected()
    // has just reset the sheet, so the grey rule is never added twice.
    if (placed && !selected) b->setStyleSheet(kChip + QStringLiteral("QPushButton { color: rgba(128,128,128,100); }"));
  }
  // Tiles: counts, looks, the active tile's bar.
  const QDateTime now = env_.clock ? env_.clock() : QDateTime::currentDateTime();
  const QString outTag = texts.text(QStringLiteral("mod_pane_out"));
  const bool prices = !env_.store || env_.store->showPrice();
  QFont badgeFont = font();
  badgeFont.setPixelSize(11);
  badgeFont.setBold(true);
  for (const auto& g : groups_) {
    auto it = grids_.find(g.id);
    // The tabbed layout builds a grid for the open tab alone; the other groups are skipped here.
    if (it == grids_.end() || !it->second) continue;
    _ModItemGrid* grid = it->second;
    grid->settingCols = _modItemCols;
    grid->tileHeight = _modItemHeight.value_or(56);
    grid->locked = mod_rules::gridLocked(g, chosenAction(g.id));
    grid->reserveBar = !mod_rules::settingOn(settings_, "mod_hide_qty_bar");
    const std::optional<std::string> chosen = chosenAction(g.id);
    const mod_rules::ModAction* action = nullptr;
    // The pointer goes into groups_, which stays put for the rest of this pass. A chosen action
    // with noPrice set hides the prices on the group's tiles.
    for (const auto& a : g.actions)
      if (chosen && a.id == *chosen) action = &a;
    grid->keepOnly(g.itemIds());
    for (const auto& item : g.items) {
      _ModTile* t = grid->tile(item.id);
      t->setLook(item.node, QString::fromStdString(item.name),
                 prices && !(action && action->noPrice)
                     ? QString::fromStdString(mod_rules::_modifier_price_label(item.node).value_or(""))
                     : QString(),
                 mod_rules::_isModItemOutOfStock(item.node, now), outTag,
                 mod_rules::_read_double_setting(settings_, "mod_item_font_size"),
                 mod_rules::_read_double_setting(settings_, "price_font_size"));
      auto c = _selectedMods.find(item.id);
      t->setCount(c == _selectedMods.end() ? 0 : c->second, badgeFont);
      // Copied for the handler, because g and item refer into groups_, which the next rebuild
      // replaces.
      const std::string gid = g.id, mid = item.id;
      t->onTap = [this, gid, mid] { runDetached(tapTile(gid, mid)); };
      t->show();
    }
    // The inline quantity bar of the active tile in this group.
    const bool active = _activeModId && _selectedMods.count(*_activeModId) && _selectedMods[*_activeModId] > 0 &&
                        std::find(grid->order.begin(), grid->order.end(), *_activeModId) != grid->order.end();
    // Kept while it shows and updated in place: made anew on every change, its styled
    // buttons cost more than the rest of the pane's update.
    const bool barShown = active && !mod_rules::settingOn(settings_, "mod_hide_qty_bar");
    if (!barShown && grid->bar) {
      grid->bar->deleteLater();
      grid->bar = nullptr;
      grid->barButtons.clear();
    }
    // Emptied on each pass and set again only if the bar shows. A late click on a bar that is
    // about to be deleted finds it empty and does nothing.
    grid->barFor.reset();
    if (barShown) {
      const std::int64_t k = _selectedMods[*_activeModId];
      if (!grid->bar) {
        auto* bar = new QWidget(grid);
        bar->setObjectName(QStringLiteral("qty-bar"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* cap = new QLabel(texts.text(QStringLiteral("mod_pane_qty")), bar);
        QFont cf = cap->font();
        cf.setBold(true);
        cap->setFont(cf);
        row->addWidget(cap);
        // With a count of 7 the buttons read 1 to 5 and "8+", and the last one sets 8.
        for (int i = 0; i < 6; ++i) {
          auto* b = new QPushButton(bar);
          b->setMinimumSize(44, 36);
          const std::string gid = g.id;
          // The bar's line and count are read at the click: the bar outlives changes.
          connect(b, &QPushButton::clicked, this, [this, grid, gid, i] {
            if (!grid->barFor) return;
            const std::int64_t qty = i < 5 ? i + 1 : grid->barCount + 1;
            runDetached(_setModQty(*grid->barFor, qty, gid));
          });
          row->addWidget(b);
          grid->barButtons.push_back(b);
        }
        grid->bar = bar;
      }
      for (int i = 0; i < 6; ++i) {
        QPushButton* b = grid->barButtons[static_cast<std::size_t>(i)];
        const std::int64_t n = i < 5 ? i + 1 : k + 1;
        const QString label = i < 5 ? QString::number(n) : QString::number(k + 1) + "+";
        if (b->text() != label) b->setText(label);
        // Highlights the button equal to the count. The sixth stands for one more than the count
        // and so is never highlighted, and above 5 none is.
        const QString style =
            n == k ? QStringLiteral(
                         "QPushButton { background: palette(highlight); color: "
                         "palette(highlighted-text); border-radius: 6px; }")
                   : QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 6px; }");
        if (b->styleSheet() != style) b->setStyleSheet(style);
      }
      grid->barCount = k;
      grid->barFor = *_activeModId;  // place() shows the bar there
    }
    // The grid draws nothing of its own; its tiles repaint when their look moves.
    grid->place();
  }
}

// Actions marked asMod are modifiers in their own right and take their dot from the line's counts;
// the others take their mark from the group's choice. The marks are fixed when the row is built,
// so tapAction() clears structure_ to have it built again.
QWidget* OrderItemEditPane::_buildActionRow(const mod_rules::ModGroup& group) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setFixedHeight(44);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (const auto& a : group.actions) {
    auto c = _selectedMods.find(a.id);
    const bool selected = a.asMod ? (c != _selectedMods.end() && c->second > 0) : chosenAction(group.id) == a.id;
    QString label = QString::fromStdString(a.name);
    if (a.asMod) label = (selected ? QStringLiteral("● ") : QStringLiteral("○ ")) + label;
    auto* b = new QPushButton(label, row);
    b->setObjectName(QString::fromStdString("action-" + a.id));
    b->setFont(sized(b->font(), mod_rules::_read_double_setting(settings_, "mod_action_font_size"),
                     selected ? QFont::Bold : QFont::Medium));
    markSelected(b, selected);
    const std::string gid = group.id, aid = a.id;
    connect(b, &QPushButton::clicked, this, [this, gid, aid] { runDetached(tapAction(gid, aid)); });
    layout->addWidget(b);
  }
  layout->addStretch();
  scroll->setWidget(row);
  return scroll;
}

QWidget* OrderItemEditPane::_buildGroupBody(const mod_rules::ModGroup& group) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  if (group.hasActions()) col->addWidget(_buildActionRow(group));
  auto* grid = new _ModItemGrid(box);
  // Registered empty; rebuild() finds the grid here and fills it with tiles right after the layout
  // is built.
  grids_[group.id] = grid;
  col->addWidget(grid);
  return box;
}

QWidget* OrderItemEditPane::_buildSectionModLayout() {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  for (const auto& g : groups_) {
    auto* name = new QLabel(QString::fromStdString(g.name), list);
    name->setFont(
        sized(name->font(), mod_rules::_read_double_setting(settings_, "mod_group_font_size"), QFont::DemiBold));
    col->addWidget(name);
    col->addWidget(_buildGroupBody(g));
  }
  col->addStretch();
  scroll->setWidget(list);
  return scroll;
}

QWidget* OrderItemEditPane::_buildTabbedModLayout() {
  auto* box = new QWidget;
  // Without groups there is no tab to index, so an empty box is returned.
  if (groups_.empty()) return box;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* tabs = new QHBoxLayout;
  tabs->setSpacing(6);
  for (int i = 0; i < static_cast<int>(groups_.size()); ++i) {
    const auto& g = groups_[static_cast<size_t>(i)];
    // Adds up the counts of the group's items, not its actions: 2 of one and 1 of another give
    // "(3)" after the name.
    std::int64_t sum = 0;
    for (const auto& item : g.items)
      if (auto c = _selectedMods.find(item.id); c != _selectedMods.end()) sum += c->second;
    QString label = QString::fromStdString(g.name);
    if (sum > 0) label += QStringLiteral("  (%1)").arg(sum);
    auto* b = new QPushButton(label, box);
    b->setFont(sized(b->font(), mod_rules::_read_double_setting(settings_, "mod_group_font_size"),
                     i == _tabIndex ? QFont::Bold : QFont::Normal));
    markSelected(b, i == _tabIndex);
    connect(b, &QPushButton::clicked, this, [this, i] { setTabIndex(i); });
    tabs->addWidget(b);
  }
  tabs->addStretch();
  col->addLayout(tabs);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Only the open tab gets a body and thus a grid.
  scroll->setWidget(_buildGroupBody(groups_[static_cast<size_t>(_tabIndex)]));
  col->addWidget(scroll, 1);
  return box;
}

// The index is part of the structure string, so the rebuild makes the content anew with the other
// tab's body.
void OrderItemEditPane::setTabIndex(int index) {
  _tabIndex = index;
  rebuild();
}

// group, item and action are a reference and pointers held across the await, so the caller must
// keep them alive until this completes. The tap handlers pass copies from their own coroutine
// frames. item and action may be null.
QCoro::Task<ModResult> OrderItemEditPane::_applyModifier(std::string modId, Json node, const mod_rules::ModGroup& group,
                                                         const mod_rules::ModItem* item,
                                                         const mod_rules::ModAction* action) {
  const Json entry = mod_rules::modifierEntry(node, action);
  const std::int64_t limit = mod_rules::modifierLimit(group, item);
  // Older workflow documents keep these two at their top level.
  const bool groupMods = env_.flagOrTopLevel("workflow", "group_mods");
  const bool insertMods = env_.flagOrTopLevel("workflow", "insert_mods");
  co_return co_await env_.orders->setDetailMods(detailId_, idx_, group.itemIds(), limit, modId, entry, orderId_,
                                                groupMods, insertMods);
}

// A tap either makes the tile active, which opens its bar, or writes a new count to the order. The
// ids come by value because the coroutine can outlive the handler that started it.
QCoro::Task<> OrderItemEditPane::tapTile(std::string groupId, std::string modId) {
  // The pane can be closed while the write runs. Nothing of it may be touched after an await until
  // this has been checked.
  QPointer<OrderItemEditPane> self(this);
  const mod_rules::ModGroup* found = groupById(groupId);
  if (!found) co_return;
  // A copy, since a rebuild during the await replaces groups_ and would leave the pointer
  // dangling.
  const mod_rules::ModGroup group = *found;
  const mod_rules::ModItem* itemPtr = nullptr;
  for (const auto& i : group.items)
    if (i.id == modId) itemPtr = &i;
  if (!itemPtr) co_return;
  const mod_rules::ModItem item = *itemPtr;
  // Asked again at the tap, because the item may have gone out of stock since the last rebuild.
  if (mod_rules::_isModItemOutOfStock(item.node, env_.clock ? env_.clock() : QDateTime::currentDateTime())) co_return;
  const std::int64_t k = _selectedMods.count(modId) ? _selectedMods[modId] : 0;
  const bool toggle = safeBool(item.node.value("toggle", Json()), true);
  const bool active = _activeModId == modId;
  const std::optional<std::int64_t> next = mod_rules::nextTileCount(k, toggle, active);
  // No next count means the tap only selects the tile for the bar; the order is not written.
  if (!next) {
    _activeModId = modId;
    _activeModItem = item;
    rebuild();
    co_return;
  }
  logd(kOrderItemEditTag,
       QString::fromStdString("Tile tap: item=" + item.name + ", itemMax=" + std::to_string(item.max) +
                              ", count=" + std::to_string(k) + ", nextCount=" + std::to_string(*next)));
  // Taking a modifier off is not put to the increase check.
  if (*next > 0) {
    if (auto refusal = mod_rules::_checkCanIncrease(group, modId, *next, &item, _showAll, _selectedMods,
                                                      ruleWords(env_.store))) {
      env_.snack(QString::fromStdString(*refusal));
      co_return;
    }
  }
  std::optional<mod_rules::ModAction> action;
  if (const auto chosen = chosenAction(groupId))
    for (const auto& a : group.actions)
      if (a.id == *chosen) action = a;
  const ModResult result = co_await _applyModifier(modId, item.node, group, &item, action ? &*action : nullptr);
  if (!self) co_return;
  // The session can refuse as well. The local counts and the active tile then stay as they were.
  if (result == ModResult::maxReached) {
    env_.snack(maxSelectionsText(env_.store, group));
    co_return;
  }
  _selectedMods[modId] = *next;
  // Taking the active tile to zero closes its bar. Taking another tile to zero leaves the bar
  // where it is.
  if (*next == 0 && active) {
    _activeModId.reset();
    _activeModItem.reset();
  } else if (*next > 0) {
    _activeModId = modId;
    _activeModItem = item;
  }
  rebuild();
}

// A plain action is a choice kept in the pane and not written to the order here. An asMod action
// is written to the line as a modifier.
QCoro::Task<> OrderItemEditPane::tapAction(std::string groupId, std::string actionId) {
  QPointer<OrderItemEditPane> self(this);
  const mod_rules::ModGroup* found = groupById(groupId);
  if (!found) co_return;
  const mod_rules::ModGroup group = *found;
  std::optional<mod_rules::ModAction> action;
  for (const auto& a : group.actions)
    if (a.id == actionId) action = a;
  if (!action) co_return;
  if (!action->asMod) {
    // Tapping the chosen action again takes the choice back; tapping another one replaces it, so a
    // group has one at most.
    _chosenActions[groupId] = chosenAction(groupId) == actionId ? std::nullopt : std::optional<std::string>(actionId);
    structure_.clear();  // the action row shows the choice
    rebuild();
    co_return;
  }
  const std::int64_t k = _selectedMods.count(actionId) ? _selectedMods[actionId] : 0;
  // On or off only: 0 becomes 1, and any count above that goes back to 0.
  const std::int64_t next = k == 0 ? 1 : 0;
  co_await _applyModifier(actionId, mod_rules::actionModEntry(*action, next == 1), group, nullptr, nullptr);
  if (!self) co_return;
  _selectedMods[actionId] = next;
  // The group's choice follows the modifier, which also matters for whether its grid is locked.
  _chosenActions[groupId] = next == 1 ? std::optional<std::string>(actionId) : std::nullopt;
  structure_.clear();
  rebuild();
}

// Sets the quantity outright instead of adding to it: with 3 on the line, button 5 makes it 5. The
// bar shows only under the active tile, so _activeModItem supplies the item's own limit.
QCoro::Task<> OrderItemEditPane::_setModQty(std::string modId, std::int64_t qty, std::string groupId) {
  QPointer<OrderItemEditPane> self(this);
  const mod_rules::ModGroup* found = groupById(groupId);
  if (!found) co_return;
  const mod_rules::ModGroup group = *found;
  const mod_rules::ModItem* item = _activeModItem ? &*_activeModItem : nullptr;
  logd(kOrderItemEditTag, QString::fromStdString("_setModQty: modId=" + modId + ", qty=" + std::to_string(qty) +
                                                 ", _activeModItem=" + (item ? item->name : std::string()) +
                                                 ", itemMax=" + std::to_string(item ? item->max : -1)));
  // Runs for any quantity, lower ones too, and a refusal leaves the order untouched.
  if (auto refusal = mod_rules::_checkCanIncrease(group, modId, qty, item, _showAll, _selectedMods, ruleWords(env_.store))) {
    env_.snack(QString::fromStdString(*refusal));
    co_return;
  }
  const std::int64_t limit = mod_rules::modifierLimit(group, item);
  const ModResult result =
      co_await env_.orders->updateModifierQty(orderId_, idx_, detailId_, modId, qty, group.itemIds(), limit);
  // The pane may have closed during the write, so the check comes before any member is used.
  if (!self) co_return;
  if (result == ModResult::maxReached) {
    env_.snack(maxSelectionsText(env_.store, group));
    co_return;
  }
  _selectedMods[modId] = qty;
  rebuild();
}

// The write is not awaited. The chips are restyled by the next rebuild(), which also takes the
// chosen id from the line again.
void OrderItemEditPane::_applySubPrice(const Json& subPrice) {
  _selectedSubPriceId = textOf(subPrice.value("id", Json("")));
  runDetached(env_.orders->setDetailSubPrice(detailId_, idx_, orderId_, subPrice));
}

std::optional<QString> OrderItemEditPane::unmetRequirement() const {
  // Under _showAll groups_ holds the general groups and not those the line names, so their
  // requirements are not asked for.
  if (_showAll) return std::nullopt;
  if (auto message = mod_rules::_checkGroupRequirements(groups_, _selectedMods, ruleWords(env_.store)))
    return QString::fromStdString(*message);
  return std::nullopt;
}

// True means the user was told and the pane has to stay open.
bool OrderItemEditPane::refuseIfUnmet() const {
  const std::optional<QString> message = unmetRequirement();
  if (message) env_.snack(*message, QColor(0xFB, 0x8C, 0x00));
  return message.has_value();
}

// Nothing is saved here: the taps have already written their changes to the order, so this only
// checks the groups' requirements and hands control back.
void OrderItemEditPane::ok() {
  if (refuseIfUnmet()) return;
  if (onDone_) onDone_();
}

// Removes the line itself rather than undoing single edits. The callback does not wait for the
// removal to finish, and no member is used after it.
void OrderItemEditPane::cancel() {
  runDetached(env_.orders->removeDetail(orderId_, idx_, detailId_));
  if (onCancel_) onCancel_();
}

}  // namespace kestrio
