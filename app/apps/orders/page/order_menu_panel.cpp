/*
 * Draws an order's menu as rows of group, category and item tiles, and turns taps into a selection
 * and item events. rebuild() is the full path: it resolves what is visible from the menu, the
 * ticket's kind and sel_, fills the three models and ends in layoutGrids(). orderChanged() is the
 * short path: it compares the ticket with what was last drawn and replaces the tiles that moved.
 * The grids paint from the models but do not listen to them, so a model change must be followed by
 * refresh(). Category and item taps are coroutines, since a tile outside its schedule first waits
 * for an override.
 */
#include "app/apps/orders/page/order_menu_panel.h"

#include <qcoro/qcorosignal.h>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "app/apps/orders/page/count_badge.h"
#include "app/apps/orders/page/menu_tile_model.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/domain/access/auth_utils.h"
#include "app/domain/orders/price_utils.h"
#include "app/l10n/app_localizations.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pinpad_dialog.h"

namespace kestrio {

// Declared ahead because allowOutsideSchedule() awaits it before its definition at the end.
QCoro::Task<bool> _showScheduleAuthDialog(QWidget* over, QString name, Json users);

namespace {
std::int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QColor argb(std::uint32_t v) { return QColor::fromRgba(v); }

// Mixes each colour channel linearly and keeps the alpha of `a`: t = 0 gives `a`, t = 1 gives `b`.
// A red of 0.8 going to 0.4 with t = 0.25 becomes 0.7.
QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF());
}
}  // namespace

// The tile badge: its pop is kept per tile id, so it survives rebuilds of the grid.
struct _AnimatedTileBadge {
  BadgePop pop;
  bool drawnPopping = false;  // the last tick drew it mid-pop
};

// One grid of tiles painted from its model; taps go to `onTap` with the row.
class _MenuTileGrid : public QWidget {
 public:
  // The timer is set up but not started: refresh() and paintEvent() start it when a badge pops,
  // and its own handler stops it once no pop is running. `itemLevel` turns on the tinted
  // background of a selected tile.
  _MenuTileGrid(MenuTileModel* model, bool itemLevel, QWidget* parent)
      : QWidget(parent), model_(model), itemLevel_(itemLevel), tick_(new QTimer(this)) {
    tick_->setInterval(16);
    connect(tick_, &QTimer::timeout, this, [this] {
      // Only the popping badges' tiles are drawn again; one more frame after a pop ends
      // leaves it at rest.
      const std::int64_t now = nowMs();
      bool running = false;
      const auto& tiles = model_->tiles();
      for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
        auto b = badges_.find(tiles[i].id);
        if (b == badges_.end()) continue;
        const bool popping = b->second.pop.running(now);
        if (popping || b->second.drawnPopping) update(paintRect(i));
        b->second.drawnPopping = popping;
        running = running || popping;
      }
      if (!running) tick_->stop();
    });
  }
  std::function<void(int row)> onTap;
  // Must be at least 1, since rows() and tileRect() divide by it. The panel sets it and tileHeight
  // before calling refresh().
  int cols = 1;
  double tileHeight = 60;
  // The out-of-stock tag in the store's language.
  void setOutTag(const QString& tag) {
    // Each rebuild passes the tag again, so an unchanged one must not cost a full repaint.
    if (tag == outTag_) return;
    outTag_ = tag;
    update();
  }

  // Brings badges, height and picture in line with the model. The badge map is built anew from
  // tiles with a count of 1 or more, so a tile that left the grid or fell to zero loses its pop
  // state and starts afresh when it returns.
  void refresh() {
    const std::int64_t now = nowMs();
    std::map<std::string, _AnimatedTileBadge> kept;
    bool popping = false;
    for (const MenuTileEntry& t : model_->tiles()) {
      if (t.count < 1) continue;
      // The old badge is carried over, so a pop under way goes on and setCount() can compare with
      // the count it had.
      _AnimatedTileBadge b = badges_.count(t.id) ? badges_[t.id] : _AnimatedTileBadge{};
      b.pop.setCount(t.count, now);
      popping = popping || b.pop.running(now);
      kept[t.id] = b;
    }
    badges_ = std::move(kept);
    setMinimumHeight(heightFor(width()));
    if (popping) tick_->start();
    // A tap changes a tile or two: only those are drawn again, unless the grid's shape
    // changed too.
    const auto& tiles = model_->tiles();
    // Holds the width and the column count, not a size in pixels: either one moves tiles to other
    // places.
    const QSize shape(width(), cols);
    if (tiles.size() != drawn_.size() || shape != drawnShape_ || tileHeight != drawnTileHeight_) {
      update();
    } else {
      // Compares by position, which is within bounds because the branch above has already taken
      // every difference in tile count.
      for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
        if (!sameTile(tiles[i], drawn_[i])) update(paintRect(i));
    }
    // Stored after the comparison; storing it earlier would make every tile look unchanged.
    drawn_ = tiles;
    drawnShape_ = shape;
    drawnTileHeight_ = tileHeight;
  }
  int rows() const {
    const int n = static_cast<int>(model_->tiles().size());
    // Rounds up, so a part-filled last row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    return n == 0 ? 0 : (n + cols - 1) / cols;
  }
  // The argument is ignored: the height follows from cols and tileHeight. Gaps lie only between
  // rows, so 3 rows of 60 take 180 plus two spacings.
  int heightFor(int) const {
    const int r = rows();
    return r == 0 ? 0 : static_cast<int>(r * tileHeight + (r - 1) * menu_panel::kSpacing);
  }
  // The columns share the width left after cols - 1 gaps. Painting, hit testing and partial
  // updates all use this geometry. With 3 columns, tile 7 lands in row 2, column 1, both counted
  // from 0.
  QRectF tileRect(int i) const {
    const double w = (width() - menu_panel::kSpacing * (cols - 1)) / cols;
    const int r = i / cols, c = i % cols;
    return QRectF(c * (w + menu_panel::kSpacing), r * (tileHeight + menu_panel::kSpacing), w, tileHeight);
  }
  // A tile's rectangle with its selection glow and popping badge.
  QRect paintRect(int i) const { return tileRect(i).adjusted(-4, -8, 4, 4).toAlignedRect(); }
  QSize sizeHint() const override { return QSize(width(), heightFor(width())); }

 protected:
  // The tile under the pointer at release is the one tapped. The loop ends with onTap() because
  // the handler may replace the tiles being walked.
  void mouseReleaseEvent(QMouseEvent* e) override {
    const auto& tiles = model_->tiles();
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
      if (tileRect(i).contains(e->position()) && tiles[i].tappable && onTap) return onTap(i);
  }
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Highlight);
    // The theme is judged by the window colour; a dark one needs a stronger tint for the selected
    // item to show.
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    const auto& tiles = model_->tiles();
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
      const MenuTileEntry& t = tiles[i];
      if (t.blank) continue;
      // Laying out a tile's text is the cost: tiles outside the region are skipped.
      if (!event->rect().intersects(paintRect(i))) continue;
      // The inset of 1.5 is half the 3 pixel selection border, which is centred on the path, so
      // the border stays inside the tile's rectangle. The wider glow spills over it, which
      // paintRect() allows for.
      const QRectF r = tileRect(i).adjusted(1.5, 1.5, -1.5, -1.5);
      QColor bg = argb(t.background), fg = argb(t.text);
      // Out of stock wins over the selection tint, though a selected tile still gets its glow and
      // border.
      if (t.outOfStock) {
        bg = QColor(0xE0, 0xE0, 0xE0);
        fg = QColor(0x61, 0x61, 0x61);
      } else if (t.selected && itemLevel_) {
        bg = blend(bg, primary, dark ? 0.25 : 0.08);
      }
      QPainterPath path;
      path.addRoundedRect(r, 8, 8);
      // Drawn before the fill, which then covers the inner half of the glow and leaves only its
      // outer edge.
      if (t.selected) {
        QColor glow = primary;
        glow.setAlphaF(0.45);
        p.setPen(QPen(glow, 5));
        p.drawPath(path);
      }
      p.fillPath(path, bg);
      if (t.selected)
        p.setPen(QPen(primary, 3));
      else
        p.setPen(QPen(Qt::transparent, 2));
      p.drawPath(path);

      const menu_panel::FontSizes sizes = menu_panel::defaultFontSizes(r.height());
      QFont label = font();
      label.setPixelSize(static_cast<int>(t.labelFont.value_or(sizes.label)));
      label.setWeight(QFont::DemiBold);
      label.setStrikeOut(t.outOfStock);
      const QRectF content = r.adjusted(6, 6, -6, -6);
      QFont price = font();
      price.setPixelSize(static_cast<int>(t.priceFont.value_or(sizes.price)));
      // Zero without a price, so that the label alone is centred in the tile.
      const double priceH = t.price.isEmpty() ? 0 : QFontMetricsF(price).height();
      p.setFont(label);
      p.setPen(fg);
      const QFontMetricsF lm(label);
      QString text = t.label;
      // Breaking a label measures it once per character; a tap repaints a tile or two
      // with the labels they had.
      const QString breakKey = text + QChar(0x1f) + QString::number(label.pixelSize()) + QChar(0x1f) +
                               QString::number(content.width(), 'f', 2);
      // On a miss the lambda breaks the label into at most two lines. If 10 characters of "Chicken
      // Noodle Soup" fit, the first line is cut at the space in "Chicken No" and reads "Chicken";
      // the remaining "Noodle Soup" has 11 characters, so the second line is elided.
      const auto knownBreak = lineBreaks_.find(breakKey);
      const QStringList lines = knownBreak != lineBreaks_.end() ? knownBreak->second : [&] {
        QStringList out;
        QString rest = text;
        for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
          // Ends as the longest prefix that fits, but never below 1, so even a very narrow tile
          // moves on through the text.
          int n = rest.size();
          while (n > 1 && lm.horizontalAdvance(rest.left(n)) > content.width()) --n;
          if (line == 1 && n < rest.size()) {
            out << lm.elidedText(rest, Qt::ElideRight, content.width());
            rest.clear();
          } else {
            // -1 means the rest fits whole or has no space to break at. Both cases fall back to n,
            // which takes the whole rest or splits inside a word.
            int cut = n < rest.size() ? rest.left(n).lastIndexOf(' ') : -1;
            if (cut <= 0) cut = n;
            out << rest.left(cut).trimmed();
            rest = rest.mid(cut).trimmed();
          }
        }
        // Each new width during a resize adds new keys, so the map is emptied once it has grown
        // past this size; labels are then simply measured again.
        if (lineBreaks_.size() > 4096) lineBreaks_.clear();
        lineBreaks_.emplace(breakKey, out);
        return out;
      }();
      // Label lines and price are centred vertically as one block, and y walks down through it.
      const double textH = lines.size() * lm.height() + priceH;
      double y = content.center().y() - textH / 2;
      for (const QString& l : lines) {
        p.drawText(QRectF(content.left(), y, content.width(), lm.height()), Qt::AlignCenter, l);
        y += lm.height();
      }
      if (!t.price.isEmpty()) {
        QColor pc = fg;
        pc.setAlphaF(0.9);
        p.setPen(pc);
        p.setFont(price);
        p.drawText(QRectF(content.left(), y, content.width(), priceH), Qt::AlignCenter, t.price);
      }
      QFont tag = font();
      tag.setPixelSize(10);
      tag.setWeight(QFont::DemiBold);
      p.setFont(tag);
      // The three marks share the top left corner, so only one is drawn: out of stock first, then
      // out of schedule, then the code.
      if (t.outOfStock) {
        // Bold is set before the width is measured, so the red box fits the text as drawn.
        tag.setBold(true);
        p.setFont(tag);
        const QRectF tr(r.left() + 3, r.top() + 3, QFontMetricsF(tag).horizontalAdvance(outTag_) + 8, 14);
        p.fillRect(tr, QColor(0xD3, 0x2F, 0x2F));
        p.setPen(Qt::white);
        p.drawText(tr, Qt::AlignCenter, outTag_);
      } else if (t.outOfSchedule) {
        // A small clock face: a circle with one hand up and one to the right.
        const QRectF tr(r.left() + 3, r.top() + 3, 16, 14);
        QPainterPath tp;
        tp.addRoundedRect(tr, 3, 3);
        p.fillPath(tp, QColor(0xFB, 0x8C, 0x00));
        p.setPen(QPen(Qt::white, 1.4));
        p.drawEllipse(tr.center(), 4.5, 4.5);
        p.drawLine(tr.center(), tr.center() + QPointF(0, -3));
        p.drawLine(tr.center(), tr.center() + QPointF(2.5, 0));
      } else if (!t.code.isEmpty()) {
        const QRectF tr(r.left() + 3, r.top() + 3, QFontMetricsF(tag).horizontalAdvance(t.code) + 8, 14);
        QColor tint = fg;
        tint.setAlphaF(0.15);
        QColor ink = fg;
        ink.setAlphaF(0.7);
        p.fillRect(tr, tint);
        p.setPen(ink);
        p.drawText(tr, Qt::AlignCenter, t.code);
      }
      if (t.count >= 1) {
        auto it = badges_.find(t.id);
        // A tile whose badge is not in the map is drawn at rest.
        double s = it == badges_.end() ? 1.0 : it->second.pop.scale(nowMs());
        // The pop's last hundredth is its rest: text drawn at a scale a hair from 1 lands
        // a subpixel apart from the same text at rest.
        if (std::abs(s - 1.0) < 0.01) s = 1.0;
        // Drawn mid-pop by any paint, not only a tick's: the next tick must draw it at rest,
        // even when the pop ended before that tick came (a busy station).
        if (it != badges_.end() && s != 1.0) {
          it->second.drawnPopping = true;
          if (!tick_->isActive()) tick_->start();
        }
        QFont bf = font();
        bf.setPixelSize(12);
        bf.setBold(true);
        const QString n = QString::number(t.count);
        const QFontMetricsF bm(bf);
        // The width is never less than the height, so a single digit does not get a badge narrower
        // than it is tall.
        const QSizeF bs(std::max(bm.horizontalAdvance(n) + 16, bm.height() + 4), bm.height() + 4);
        const QPointF c(r.right() - bs.width() / 2 - 2, r.top() + bs.height() / 2 + 2);
        p.save();
        // The origin moves to the badge's centre before scaling, so it grows around that point
        // rather than away from the tile's corner. restore() undoes both for the next tile.
        p.translate(c);
        p.scale(s, s);
        QPainterPath bp;
        const QRectF br(-bs.width() / 2, -bs.height() / 2, bs.width(), bs.height());
        bp.addRoundedRect(br, 10, 10);
        p.fillPath(bp, QColor(0xE5, 0x39, 0x35));
        p.setPen(Qt::white);
        p.setFont(bf);
        p.drawText(br, Qt::AlignCenter, n);
        p.restore();
      }
    }
  }

 private:
  // Decides which tiles refresh() repaints. Any field that paintEvent() draws from has to be
  // compared here, or a change to it alone would leave the old picture on screen.
  static bool sameTile(const MenuTileEntry& a, const MenuTileEntry& b) {
    return a.id == b.id && a.label == b.label && a.code == b.code && a.price == b.price &&
           a.background == b.background && a.text == b.text && a.selected == b.selected && a.count == b.count &&
           a.tappable == b.tappable && a.outOfStock == b.outOfStock && a.blank == b.blank &&
           a.outOfSchedule == b.outOfSchedule && a.labelFont == b.labelFont && a.priceFont == b.priceFont;
  }

  // The break key holds only the pixel size, so a change of family, say, would otherwise reuse
  // breaks measured with the old font.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::FontChange) lineBreaks_.clear();
    QWidget::changeEvent(e);
  }

  MenuTileModel* model_;
  bool itemLevel_;
  std::unordered_map<QString, QStringList> lineBreaks_;  // a label's two lines by font size and width
  QTimer* tick_;
  // By tile id rather than position, so a badge follows its tile when the order of tiles changes.
  std::map<std::string, _AnimatedTileBadge> badges_;
  std::vector<MenuTileEntry> drawn_;  // what the last refresh drew, to draw again only what changed
  QSize drawnShape_;
  QString outTag_;
  double drawnTileHeight_ = 0;
};

namespace {
QFrame* orderMenuPanelDivider(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFixedHeight(1);
  return f;
}
}  // namespace

// The models come first because the grids take pointers to them, and rebuild() comes last because
// it needs the grids, the scroll area and the hint.
OrderMenuPanel::OrderMenuPanel(OrderPageEnv env, std::string orderId, int idx, ItemCallback onItem, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      orderId_(std::move(orderId)),
      idx_(idx),
      onItem_(std::move(onItem)),
      groupModel_(new MenuTileModel(this)),
      catModel_(new MenuTileModel(this)),
      itemModel_(new MenuTileModel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);
  groupGrid_ = new _MenuTileGrid(groupModel_, false, this);
  groupDivider_ = orderMenuPanelDivider(this);
  catGrid_ = new _MenuTileGrid(catModel_, false, this);
  catDivider_ = orderMenuPanelDivider(this);
  // Only the items scroll; groups and categories take the height of all their rows above.
  itemScroll_ = new QScrollArea(this);
  itemScroll_->setFrameShape(QFrame::NoFrame);
  itemScroll_->setWidgetResizable(true);
  itemScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* itemHost = new QWidget;
  auto* itemLayout = new QVBoxLayout(itemHost);
  itemLayout->setContentsMargins(0, 0, 0, 0);
  itemGrid_ = new _MenuTileGrid(itemModel_, true, itemHost);
  itemLayout->addWidget(itemGrid_);
  // Takes up the spare height, so a few items stay at the top of the scroll area.
  itemLayout->addStretch();
  itemScroll_->setWidget(itemHost);
  selectHint_ = new QLabel(
      l10n::localizationsForCode(env_.store ? env_.store->locale() : QStringLiteral("en")).text(QStringLiteral("order_select_category")),
      this);
  selectHint_->setAlignment(Qt::AlignCenter);
  layout->addWidget(groupGrid_);
  layout->addWidget(groupDivider_);
  layout->addWidget(catGrid_);
  layout->addWidget(catDivider_);
  layout->addWidget(itemScroll_, 1);
  layout->addWidget(selectHint_, 1);

  groupGrid_->onTap = [this](int row) { tapGroup(groupModel_->tiles()[row].id); };
  // The id goes in by value: the coroutine may wait for an override while a rebuild replaces the
  // tile it came from.
  catGrid_->onTap = [this](int row) { runDetached(tapCategory(catModel_->tiles()[row].id)); };
  itemGrid_->onTap = [this](int row) { runDetached(tapItem(itemModel_->tiles()[row].id)); };

  // Order changes take the short path, while store and menu changes can alter any tile and rebuild
  // in full. The panel also works without an order session or a store.
  if (env_.orders) connect(env_.orders, &OrderSession::ordersChanged, this, &OrderMenuPanel::orderChanged);
  if (env_.store) {
    connect(env_.store, &StoreContext::changed, this, &OrderMenuPanel::rebuild);
    env_.onMenuChanged(this, [this] { rebuild(); });
  }
  rebuild();
}

OrderMenuPanel::~OrderMenuPanel() = default;

// Another ticket of the order can have its own kind and counts, so everything is resolved again.
void OrderMenuPanel::setTicketIndex(int idx) {
  if (idx == idx_) return;
  idx_ = idx;
  rebuild();
}

menu_panel::MenuTree OrderMenuPanel::tree() const { return env_.menuTree(); }

Json OrderMenuPanel::settings() const { return menu_panel::_menuSettings(env_.menuData()); }

void OrderMenuPanel::rebuild() {
  // Counts redraws on both paths; tapItem() reads it to tell whether its edit has already redrawn
  // the panel.
  ++rebuilds_;
  const menu_panel::MenuTree menu = tree();
  // Read in place: the panel rebuilds on every edit of the order.
  const Json* order = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  const Json* shown = order ? &BaseOrderSession::ticketDataFor(*order, idx_) : nullptr;
  const std::string kind = menu_panel::_getOrderKind(shown);
  if (first_) {
    // The first stored group and its first stored child, before the kind filter.
    const auto groups = menu.groupIds();
    if (!groups.empty()) sel_ = menu_panel::tapGroup(menu, groups.front());
    first_ = false;
  }
  // The result includes a selection that goes with what is visible for this kind; it replaces sel_
  // before any tile is marked as selected.
  const menu_panel::Visible visible = menu_panel::resolveVisible(menu, kind, sel_);
  sel_ = visible.selection;
  // Read before tileInputs() and layoutGrids(), which both use this copy. A later resize uses it
  // too, without going back to the menu data.
  settings_ = settings();
  const QString outTag = l10n::localizationsForCode(env_.store ? env_.store->locale() : QStringLiteral("en"))
                             .text(QStringLiteral("menu_tile_out"));
  for (_MenuTileGrid* grid : {groupGrid_, catGrid_, itemGrid_}) grid->setOutTag(outTag);

  MenuTileInputs in = tileInputs();
  in.selected = sel_.group;
  // Built before any counts are put in, so group tiles get none from the ticket.
  groupModel_->setTiles(buildMenuTiles(MenuLevel::group, visible.groups, in));
  auto [cats, items] = menu_panel::_lineCounts(shown);
  in.selected = sel_.category;
  in.counts = std::move(cats);
  catModel_->setTiles(buildMenuTiles(MenuLevel::category, visible.categories, in));
  // The counts are moved in for the build and back out here, without a copy, as the state the next
  // orderChanged() compares with.
  drawnCatCounts_ = std::move(in.counts);
  in.selected = sel_.item;
  in.counts = std::move(items);
  itemModel_->setTiles(buildMenuTiles(MenuLevel::item, visible.items, in));
  drawnItemCounts_ = std::move(in.counts);
  drawnKind_ = kind;
  drawnSel_ = sel_;
  layoutGrids();
}

// Fills in what all levels share; the caller adds `selected` and `counts`. The label function uses
// `this`, so the inputs must not outlive the panel.
MenuTileInputs OrderMenuPanel::tileInputs() const {
  MenuTileInputs in;
  in.node = [menu = tree()](const std::string& id) { return menu.node(id); };
  in.label = [this](const std::string& id) { return env_.menuName(id); };
  // An item without a price gets an empty text, which the grid paints as no price line.
  in.priceText = [](const Json& node) { return QString::fromStdString(priceSubtitleForItem(node).value_or("")); };
  in.settings = settings_;
  in.showPrice = env_.store ? env_.store->showPrice() : true;
  in.now = env_.clock ? env_.clock() : QDateTime::currentDateTime();
  return in;
}

namespace {
// The ids whose count differs between the two.
std::vector<std::string> countsMoved(const menu_panel::Counts& was, const menu_panel::Counts& now) {
  // From {a: 1, b: 2} to {b: 3, c: 1}, the first loop finds b as changed and c as new, and the
  // second finds a as gone. No id appears twice.
  std::vector<std::string> out;
  for (const auto& [id, n] : now) {
    auto it = was.find(id);
    if (it == was.end() || it->second != n) out.push_back(id);
  }
  for (const auto& [id, n] : was)
    if (!now.count(id)) out.push_back(id);
  return out;
}
}  // namespace

void OrderMenuPanel::retile(MenuTileModel& model, MenuLevel level, const std::vector<std::string>& ids,
                            const menu_panel::Counts& counts, const std::optional<std::string>& selected) {
  // Replaces only the given tiles in the model; the caller refreshes the grid afterwards.
  if (ids.empty()) return;
  MenuTileInputs in = tileInputs();
  in.counts = counts;
  in.selected = selected;
  for (const std::string& id : ids) {
    const int row = model.rowOf(id);
    // Counts cover the whole ticket, so an id may belong to a category that is not on screen.
    if (row < 0) continue;
    auto tiles = buildMenuTiles(level, {id}, in);
    if (!tiles.empty()) model.setTile(row, std::move(tiles.front()));
  }
}

void OrderMenuPanel::orderChanged() {
  const Json* order = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  const Json* shown = order ? &BaseOrderSession::ticketDataFor(*order, idx_) : nullptr;
  // Another kind filters other tiles, and a new group or category shows others.
  if (first_ || menu_panel::_getOrderKind(shown) != drawnKind_ || sel_.group != drawnSel_.group ||
      sel_.category != drawnSel_.category) {
    rebuild();
    return;
  }
  auto [cats, items] = menu_panel::_lineCounts(shown);
  std::vector<std::string> catIds = countsMoved(drawnCatCounts_, cats);
  std::vector<std::string> itemIds = countsMoved(drawnItemCounts_, items);
  // Both the item that loses the mark and the one that gains it need a new tile, even when their
  // counts stand still. The search keeps an id already listed for its count from being built
  // twice.
  if (sel_.item != drawnSel_.item) {
    for (const auto& id : {drawnSel_.item, sel_.item})
      if (id && std::find(itemIds.begin(), itemIds.end(), *id) == itemIds.end()) itemIds.push_back(*id);
  }
  // Another order's change, or one that moves no tile: nothing to draw.
  if (catIds.empty() && itemIds.empty()) return;
  ++rebuilds_;
  retile(*catModel_, MenuLevel::category, catIds, cats, sel_.category);
  retile(*itemModel_, MenuLevel::item, itemIds, items, sel_.item);
  // Moved only now, because retile() above still reads the counts.
  drawnCatCounts_ = std::move(cats);
  drawnItemCounts_ = std::move(items);
  drawnSel_ = sel_;
  // Needed after the models are changed: it starts the badge pops and repaints the tiles that
  // differ.
  catGrid_->refresh();
  itemGrid_->refresh();
}

// A single group leaves nothing to choose, so its row is hidden.
bool OrderMenuPanel::groupRowShown() const { return groupModel_->rowCount() >= 2; }
int OrderMenuPanel::itemColumns() const { return itemGrid_->cols; }

void OrderMenuPanel::layoutGrids() {
  // 12 is the layout's left and right margin of 6 each; the floor of 1 covers a panel that has no
  // width yet.
  const double w = std::max(1, width() - 12);
  const QScreen* screen = this->screen();
  // Tile heights follow the window's height, then the screen's, then a fixed 800 when neither is
  // known.
  const double screenH =
      window() && window()->isWindow() ? window()->height() : (screen ? screen->size().height() : 800);
  const menu_panel::TileHeights heights = menu_panel::tileHeights(screenH);
  groupGrid_->cols =
      menu_panel::_effectiveCols(menu_panel::_readIntSetting(settings_, "group_col"), menu_panel::kGroupMinWidth, w);
  catGrid_->cols =
      menu_panel::_effectiveCols(menu_panel::_readIntSetting(settings_, "cat_col"), menu_panel::kCategoryMinWidth, w);
  itemGrid_->cols =
      menu_panel::_effectiveCols(menu_panel::_readIntSetting(settings_, "item_col"), menu_panel::kItemMinWidth, w);
  groupGrid_->tileHeight = heights.group;
  catGrid_->tileHeight = heights.category;
  itemGrid_->tileHeight = menu_panel::itemTileHeight(menu_panel::_readIntSetting(settings_, "item_row"),
                                                     itemScroll_->viewport()->height(), heights.item);
  const bool groupsShown = groupRowShown();
  groupGrid_->setVisible(groupsShown);
  groupDivider_->setVisible(groupsShown);
  const bool categorySelected = sel_.category.has_value();
  // Items and hint swap places: exactly one is shown, depending on whether a category is selected.
  itemScroll_->setVisible(categorySelected);
  selectHint_->setVisible(!categorySelected);
  // Comes after cols and tileHeight are set, since refresh() derives the grid's height from them
  // and repaints fully if they changed.
  groupGrid_->refresh();
  catGrid_->refresh();
  itemGrid_->refresh();
}

void OrderMenuPanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutGrids();
}

// Groups open without a schedule check, unlike categories and items.
void OrderMenuPanel::tapGroup(const std::string& id) {
  sel_ = menu_panel::tapGroup(tree(), id);
  rebuild();
}

// Yields true at once inside the schedule. Outside it, a scheduleOverride set in the environment
// decides in place of the PIN dialog.
QCoro::Task<bool> OrderMenuPanel::allowOutsideSchedule(const std::string& id, const QString& label) {
  const Json node = tree().node(id);
  if (!menu_panel::_isOutOfSchedule(node, env_.clock ? env_.clock() : QDateTime::currentDateTime())) co_return true;
  if (env_.scheduleOverride) co_return co_await env_.scheduleOverride(window(), label);
  co_return co_await _showScheduleAuthDialog(window(), label, env_.usersData());
}

QCoro::Task<> OrderMenuPanel::tapCategory(std::string id) {
  QPointer<OrderMenuPanel> self(this);
  QString label;
  // Copied before the wait, for the prompt's text.
  for (const MenuTileEntry& t : catModel_->tiles())
    if (t.id == id) label = t.label;
  const bool allowed = co_await allowOutsideSchedule(id, label);
  // The panel may have been destroyed during the wait, so `self` is tested before any member is
  // touched. A refusal leaves the selection as it was.
  if (!self || !allowed) co_return;
  sel_.category = id;
  // The selected item belonged to the category being left.
  sel_.item.reset();
  rebuild();
}

QCoro::Task<> OrderMenuPanel::tapItem(std::string id) {
  QPointer<OrderMenuPanel> self(this);
  QString label;
  bool outOfStock = false;
  for (const MenuTileEntry& t : itemModel_->tiles())
    if (t.id == id) {
      label = t.label;
      outOfStock = t.outOfStock;
    }
  // Ends before the schedule check, so nobody is asked for a PIN for an item that cannot be sold.
  if (outOfStock) co_return;
  const bool allowed = co_await allowOutsideSchedule(id, label);
  if (!self || !allowed) co_return;
  // Set before onItem_ runs, so a redraw caused by the edit already marks this item.
  sel_.item = id;
  // The tap's edit of the order redraws the panel with the new selection; drawn here
  // as well it would cost a second rebuild on every tap. Only a tap whose handler did
  // not (or not yet) change the order rebuilds for the selection itself.
  const int before = rebuilds_;
  if (onItem_) onItem_(id, sel_.category.value_or(""), sel_.group.value_or(""));
  // The handler may have destroyed the panel, hence `self` first. If nothing was redrawn,
  // orderChanged() sees that sel_.item differs from drawnSel_.item and redraws just the old and
  // the new item; tapping the same item again draws nothing.
  if (self && rebuilds_ == before) orderChanged();
}

// The manager's PIN or card over the window; true when one with the right "ADMIN" is given.
QCoro::Task<bool> _showScheduleAuthDialog(QWidget* over, QString name, Json users) {
  // Shared by the sheet's callbacks and this coroutine. Empty means no answer yet, which is
  // distinct from a refusal.
  auto result = std::make_shared<std::optional<bool>>();
  QPointer<PinPadSheet> sheet;
  PinPadConfig config;
  config.title = QStringLiteral("Schedule Override");
  config.subtitle =
      QStringLiteral("\"%1\" is outside its availability schedule.\nEnter manager PIN to continue.").arg(name);
  config.icon = iconGlyph(QStringLiteral("schedule"));
  auto close = [result, &sheet](bool granted) {
    *result = granted;
    if (sheet) sheet->close();
  };
  config.onSubmit = [users, close](QString pin) -> QCoro::Task<bool> {
    const bool ok = auth_utils::getAuthorizedEmployeeId(users, pin, QStringLiteral("ADMIN")).has_value();
    // A wrong PIN yields false without closing, so the sheet stays up for another try.
    if (ok) close(true);
    co_return ok;
  };
  config.onCardSubmit = [users, close](QString card) -> QCoro::Task<bool> {
    const bool ok = auth_utils::getAuthorizedEmployeeIdByCard(users, card, QStringLiteral("ADMIN")).has_value();
    if (ok) close(true);
    co_return ok;
  };
  config.onCancel = [close] { close(false); };
  sheet = new PinPadSheet(std::move(config), over ? over->window() : nullptr);
  // Closing must delete the sheet, because its destroyed signal is what ends the wait below.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // A wait on the sheet's own destroyed signal would never resume: it is queued to the
  // sheet, which is gone by then. This end outlives it.
  DialogRunEnd end;
  QObject::connect(sheet, &QObject::destroyed, &end, &DialogRunEnd::fire);
  sheet->show();
  // Waits only if no answer or end has come yet; a signal fired before the wait began would be
  // missed.
  if (!result->has_value() && !end.fired) co_await qCoro(&end, &DialogRunEnd::done);
  // A sheet that went away without an answer counts as a refusal.
  co_return result->value_or(false);
}

}  // namespace kestrio
