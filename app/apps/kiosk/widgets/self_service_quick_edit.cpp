/*
 * Shows the unsent and sent lines of one order as a scrolling column of cards. The constructor
 * ties both change signals to a deferred rebuild and builds once straight away. Each rebuild takes
 * a new snapshot, keeps its item lines and has buildCard make a card for each, or shows a short
 * text when there are none. Taps leave through the two callbacks, except a size choice, which goes
 * straight to the order session. A card never edits its own figures: what it shows changes when
 * the next rebuild replaces it.
 */
#include "app/apps/kiosk/widgets/self_service_quick_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kiosk/widgets/self_service_text.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/utils/json_utils.h"
#include "app/utils/money.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace ss = self_service;

namespace {

// Chips left to right, wrapping onto the next row when the card is too narrow.
class SelfServiceChipFlow : public QLayout {
 public:
  explicit SelfServiceChipFlow(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  // A QLayout subclass has to delete its own items. takeAt(0) returns null once the list is empty,
  // which ends the loop. The items go here, while the chip widgets belong to the row widget.
  ~SelfServiceChipFlow() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  // QList::value gives null for an index out of range, which is how Qt's layout code finds the end
  // when it walks the items.
  QLayoutItem* itemAt(int i) const override { return items_.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the code that places the chips, so the height promised for a width is the height
  // they then take up.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  // The widest and the tallest item set the minimum, not their sum, so the row can shrink until
  // each chip stands on a line of its own.
  QSize minimumSize() const override {
    QSize size;
    for (auto* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
  }
  QSize sizeHint() const override { return minimumSize(); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }

 private:
  // Walks the chips once and returns the height used, moving them when place is set. With a width
  // of 200 and chips 90, 80 and 60 wide, all 24 high, the first two start at 0 and 96. The third
  // would end at 242, so it wraps to y 30, and the result is 54. No chips give 0.
  int arrange(const QRect& rect, bool place) const {
    constexpr int gap = 6;
    int x = rect.x(), y = rect.y(), rowHeight = 0;
    for (auto* item : items_) {
      QSize hint = item->sizeHint();
      // A chip wider than the whole row is narrowed to the row, so it cannot stick out at the
      // right.
      hint.setWidth(std::min(hint.width(), rect.width()));
      // The first chip of a row never wraps, or a chip as wide as the row would leave an empty row
      // above it. QRect::right() is one less than x plus width, hence the + 1.
      if (x > rect.x() && x + hint.width() > rect.right() + 1) {
        x = rect.x();
        y += rowHeight + gap;
        rowHeight = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), hint));
      x += hint.width() + gap;
      rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
  }
  QList<QLayoutItem*> items_;
};

// Returns a row without a parent that owns the chips given to it. The caller has to add it to a
// layout, which then adopts it.
QWidget* selfServiceChipRow(const std::vector<QWidget*>& chips) {
  auto* row = new QWidget;
  auto* layout = new SelfServiceChipFlow(row);
  for (auto* chip : chips) layout->addWidget(chip);
  return row;
}

QLabel* selfServiceChip(const QString& text, int pt) {
  auto* chip = new QLabel(text);
  // Size and modifier names come from order data, so any markup in them is shown as typed.
  chip->setTextFormat(Qt::PlainText);
  ui::setRole(chip, "chip");
  selfServiceTextStyle(chip, pt, 500, std::nullopt, QStringLiteral(" padding: 2px 8px; border-radius: 8px;"));
  return chip;
}

}  // namespace

// variant is kept by reference and read at each rebuild, so it has to outlive this widget. orders
// and store are plain pointers that are not owned here, and either may be null.
SelfServiceQuickEdit::SelfServiceQuickEdit(OrderSession* orders, StoreContext* store, std::string orderId,
                                           std::function<void(std::string, int)> onChangeQty,
                                           std::function<void(std::string)> onOpenEditor,
                                           const ss::SelfServiceVariant& variant, QWidget* parent)
    : QWidget(parent),
      orders_(orders),
      store_(store),
      orderId_(std::move(orderId)),
      onChangeQty_(std::move(onChangeQty)),
      onOpenEditor_(std::move(onOpenEditor)),
      variant_(variant),
      root_(new QVBoxLayout(this)) {
  root_->setContentsMargins(0, 0, 0, 0);
  // Rebuilt after the notification, not inside it: a tap's handler may still be running.
  const auto later = [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); };
  // With this as the context object, Qt drops the connections and any pending timer when the
  // widget is destroyed. Several signals in a row each queue their own rebuild.
  if (orders_) connect(orders_, &BaseOrderSession::ordersChanged, this, later);
  if (store_) connect(store_, &StoreContext::changed, this, later);
  rebuild();
}

// Searches the current body alone, so a card from a replaced body that still awaits deletion is
// not returned. The pointer is good until the next rebuild.
QWidget* SelfServiceQuickEdit::lineCard(const std::string& lineId) const {
  return body_ ? body_->findChild<QWidget*>(QString::fromStdString("quickLine:" + lineId)) : nullptr;
}

// Throws the whole body away and builds it anew, so pointers to cards or buttons must not be kept
// across a call.
void SelfServiceQuickEdit::rebuild() {
  // Deletion waits for the event loop, because a button inside the old body may be the one whose
  // click is still being handled.
  if (body_) body_->deleteLater();
  // Fetched at each rebuild, so a language change announced by the store reaches the labels.
  // Without a store the texts are English.
  texts_ = l10n::localizationsForCode(store_ ? store_->locale() : QStringLiteral("en"));
  body_ = nullptr;
  const auto order = orders_ && !orderId_.empty() ? orders_->snapshot(orderId_) : std::nullopt;
  Json lines = Json::array();
  if (order)
    for (const auto& line : safeListOfMaps(asMap(order->value("data", Json())).value("details", Json())))
      if (ss::isItemLine(line)) lines.push_back(line);
  // Covers a missing session, an empty id, an unknown order and an order without item lines alike.
  if (lines.empty()) {
    auto* empty = new QLabel(texts_.text(QStringLiteral("cart_empty_short")), this);
    empty->setObjectName(QStringLiteral("quickEditEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    body_ = empty;
    root_->addWidget(body_);
    return;
  }
  const bool lan2 = store_ && store_->isLan2();
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The inner widget follows the viewport's width, which makes the chip rows wrap instead of
  // running off to the side.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget(scroll);
  auto* list = new QVBoxLayout(inner);
  list->setContentsMargins(4, 4, 4, 4);
  list->setSpacing(variant_.sizes.cardGap);
  for (const auto& line : lines) list->addWidget(buildCard(line, lan2));
  // Takes up the spare height, so a few cards stay at the top at their natural size.
  list->addStretch(1);
  scroll->setWidget(inner);
  body_ = scroll;
  root_->addWidget(body_);
}

// Returns a card without a parent, which the list layout in rebuild adopts. A sent line gets a
// mark and a fixed count, any other line the buttons and, if it has several sizes, the choice of
// size.
QWidget* SelfServiceQuickEdit::buildCard(const Json& line, bool lan2) {
  const ss::SelfServiceSizes& sz = variant_.sizes;
  const ui::Palette& pal = ui::paletteOf(this);
  const std::string id = ss::textOf(line.value("id", Json()));
  const int qty = ss::lineQty(line);
  const bool sent = ss::isSentLine(line);

  auto* card = new QFrame;
  // lineCard looks the card up by this exact name, so the prefix has to stay the same in both
  // places.
  card->setObjectName(QString::fromStdString("quickLine:" + id));
  ui::setRole(card, "card");
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(8);

  auto* head = new QHBoxLayout;
  auto* name = new QLabel(QString::fromStdString(ss::quickLineName(line, lan2)));
  name->setObjectName(QStringLiteral("lineName"));
  name->setTextFormat(Qt::PlainText);
  name->setWordWrap(true);
  selfServiceTextStyle(name, sz.headPt, 700);
  // The label's size and weight live in its style sheet, so a font with the same values is set up
  // here for measuring. It caps the name at two lines: a line spacing of 20 gives 42 pixels.
  QFont nf = name->font();
  nf.setPixelSize(sz.headPt);
  nf.setBold(true);
  name->setMaximumHeight(QFontMetrics(nf).lineSpacing() * 2 + 2);
  head->addWidget(name, 1);
  auto* amount = new QLabel(QString::fromStdString(money(ss::quickLineAmount(line))));
  amount->setObjectName(QStringLiteral("lineAmount"));
  selfServiceTextStyle(amount, sz.headPt, 800, pal.primary);
  head->addWidget(amount, 0, Qt::AlignTop);
  v->addLayout(head);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  const auto qtyBox = [&](const QString& text) {
    auto* box = new QLabel(text);
    box->setObjectName(QStringLiteral("lineQty"));
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumSize(sz.quickButton, sz.quickButton - 8);
    selfServiceTextStyle(box, sz.headPt, 700, std::nullopt,
                         QStringLiteral(" border: 1px solid %1; border-radius: 10px; padding: 0 8px;")
                             .arg(ui::css(pal.outlineVariant)));
    return box;
  };
  if (sent) {
    auto* mark = new QLabel(QStringLiteral("✔ ") + texts_.text(QStringLiteral("sent")));
    mark->setObjectName(QStringLiteral("lineSent"));
    selfServiceTextStyle(mark, sz.chipPt + 2, 600, pal.primary);
    controls->addWidget(mark);
    controls->addStretch(1);
    controls->addWidget(qtyBox(QStringLiteral("x%1").arg(qty)));
  } else {
    const auto button = [&](const QString& text, const char* role, const char* objectName, const QString& tip) {
      auto* b = new QPushButton(text);
      b->setObjectName(QLatin1String(objectName));
      ui::setRole(b, role);
      b->setToolTip(tip);
      b->setFixedSize(sz.quickButton, sz.quickButton);
      b->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; padding: 0;").arg(sz.quickIcon));
      // The callbacks identify a line by its id, so a line without one shows its buttons disabled.
      b->setEnabled(!id.empty());
      return b;
    };
    auto* minus = button(QStringLiteral("−"), "tonal", "lineMinus", texts_.text(QStringLiteral("decrease")));
    auto* plus = button(QStringLiteral("+"), "filled", "linePlus", texts_.text(QStringLiteral("increase")));
    // The id is captured by value because the local is gone by the time of a tap. The step is
    // passed on whatever the quantity is, so lowering a line from 1 is for the callback to handle.
    connect(minus, &QPushButton::clicked, this, [this, id] {
      if (onChangeQty_) onChangeQty_(id, -1);
    });
    connect(plus, &QPushButton::clicked, this, [this, id] {
      if (onChangeQty_) onChangeQty_(id, 1);
    });
    controls->addWidget(minus);
    controls->addWidget(qtyBox(QString::number(qty)));
    controls->addWidget(plus);
    controls->addStretch(1);
    if (ss::lineEditable(line)) {
      auto* edit = new QPushButton(QStringLiteral("📝 ") + texts_.text(QStringLiteral("edit")));
      edit->setObjectName(QStringLiteral("lineEdit"));
      ui::setRole(edit, "text");
      edit->setEnabled(!id.empty());
      connect(edit, &QPushButton::clicked, this, [this, id] {
        if (onOpenEditor_) onOpenEditor_(id);
      });
      controls->addWidget(edit);
    }
  }
  v->addLayout(controls);

  const bool several = ss::lineHasSeveralSizes(line);
  const std::string size = ss::lineSizeLabel(line, lan2);
  // A line with several sizes skips this chip, since its size is picked from the row of choices
  // further down.
  if (!several && !size.empty()) v->addWidget(selfServiceChipRow({selfServiceChip(QString::fromStdString(size), sz.chipPt)}));
  const Json subs = safeListOfMaps(line.value("subs", Json()));
  if (!subs.empty()) {
    std::vector<QWidget*> chips;
    for (const auto& sub : subs)
      chips.push_back(selfServiceChip(QString::fromStdString(ss::modifierChipText(sub, lan2)), sz.chipPt));
    auto* row = selfServiceChipRow(chips);
    row->setObjectName(QStringLiteral("modifierChips"));
    v->addWidget(row);
  }
  if (several && !sent) {
    std::vector<QWidget*> chips;
    const std::string chosen = ss::textOf(line.value("sub_price_id", Json()));
    for (const auto& entry : safeListOfMaps(line.value("sub_prices", Json()))) {
      const std::string entryId = ss::textOf(entry.value("id", Json()));
      auto* chip = new QPushButton(QString::fromStdString(ss::subPriceChipLabel(line, entry, lan2)));
      chip->setObjectName(QStringLiteral("subPriceChip"));
      chip->setCheckable(true);
      // An entry without an id is never marked as chosen, even if the line's own id also comes out
      // empty.
      const bool selected = line.contains("sub_price_id") && !entryId.empty() && entryId == chosen;
      chip->setChecked(selected);
      ui::setRole(chip, "chip");
      ui::setState(chip, "selected", selected);
      QString look = QStringLiteral("font-size: %1px; padding: 6px 12px; border-radius: 8px;").arg(sz.chipPt);
      if (selected)
        look += QStringLiteral(" background: %1; color: %2; border: 1px solid %3; font-weight: 700;")
                    .arg(ui::css(pal.primaryContainer), ui::css(pal.onPrimaryContainer), ui::css(pal.primary));
      chip->setStyleSheet(look);
      connect(chip, &QPushButton::clicked, this, [this, chip, id, entry, entryId, selected] {
        // A checkable button flips itself before clicked arrives, so it is first set back to what
        // the order says. If L is chosen and M is tapped, M goes back to unchecked and the change
        // is sent; the highlight moves when a rebuild reads the new order.
        chip->setChecked(selected);
        if (selected || id.empty() || entryId.empty() || !orders_) return;
        // The entry was captured as a copy, since the list it came from no longer exists at the
        // time of the tap. The task is not awaited, so the click handler returns at once.
        runDetached(orders_->setDetailSubPrice(id, -1, orderId_, entry));
      });
      chips.push_back(chip);
    }
    v->addWidget(selfServiceChipRow(chips));
  }
  return card;
}

}  // namespace kestrio
