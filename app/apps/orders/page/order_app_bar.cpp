/*
 * Shows one order, found by its id, and passes presses on through the Actions callbacks; the order
 * itself is not changed here. The bar's state flows through rebuild, which runs at the end of
 * construction, on ordersChanged and on setSubIdx, and reads the order afresh each time. It feeds
 * the split count to the ticket selector and takes the title and customer texts from free
 * functions that accept a null order. It also stores currentKind_, which the kind menu and
 * pickKind compare against.
 */
#include "app/apps/orders/page/order_app_bar.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "app/apps/orders/page/app_bar_drag_behavior.h"
#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/shell/app_window_handle.h"
#include "app/shell/window_drag_area.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {
namespace {

using ticket_read::textOf;

// A map that is no object or lacks the key gives an empty string, so callers need only test
// isEmpty.
QString trimmedText(const Json& map, const char* key) {
  if (!map.is_object() || !map.contains(key)) return {};
  return QString::fromStdString(textOf(map[key])).trimmed();
}

// On success the reference points into the order passed in, so it must not be kept after that
// order changes or goes away.
const Json& customerOf(const Json* order) {
  // Static, so the fallback reference stays valid after the return.
  static const Json empty = Json::object();
  if (!order || !order->is_object()) return empty;
  auto data = order->find("data");
  if (data == order->end() || !data->is_object()) return empty;
  auto c = data->find("customer");
  return c != data->end() && c->is_object() ? *c : empty;
}

// The selected look hangs on a dynamic property, which Qt matches only when the widget is
// polished; setSelected sees to that.
const QString kChipStyle = QStringLiteral(
    "QPushButton { border: 1px solid palette(mid); border-radius: 14px; padding: 4px 12px; min-width: 28px; }"
    "QPushButton[selected=\"true\"] { font-weight: bold; border: 2px solid palette(highlight);"
    " background: rgba(33, 150, 243, 40); }");

QPushButton* chip(const QString& label, QWidget* parent) {
  auto* b = new QPushButton(label, parent);
  b->setStyleSheet(kChipStyle);
  b->setFixedHeight(30);
  return b;
}

void setSelected(QPushButton* b, bool on) {
  // Polishing again under a style sheet restyles the chip (fonts, palette, rules): not on
  // every edit of the order when its state is the same.
  const QVariant held = b->property("selected");
  // A property that was never set is invalid, so the first call goes through even for false.
  if (held.isValid() && held.toBool() == on) return;
  b->setProperty("selected", on);
  // Changing the property alone does not make Qt match the style sheet rules again.
  b->style()->unpolish(b);
  b->style()->polish(b);
}

}  // namespace

QString _tableTitle(const QString& name, const l10n::AppLocalizations& l10n) {
  // A name that says it is a table already ("Table 9") is not named twice.
  const QString word = l10n.table_name_label(QString()).trimmed();
  const QString trimmed = name.trimmed();
  // The isEmpty test matters: every string starts with an empty one, so without it no name would
  // ever get the label. The English word is tried in every language, and the match is by prefix,
  // so "Table9" and "TABLE 9" both stay as they are.
  if ((!word.isEmpty() && trimmed.startsWith(word, Qt::CaseInsensitive)) ||
      trimmed.startsWith(QStringLiteral("Table"), Qt::CaseInsensitive))
    return trimmed;
  return l10n.table_name_label(name);
}

// Takes the kind from the order itself and, if that is empty, from data.order.service_type. A null
// order gives the plain word for an order.
QString _orderTitle(const Json* order, const l10n::AppLocalizations& l10n) {
  if (!order || !order->is_object()) return l10n.text(QStringLiteral("order_label"));
  std::string kind = textOf(order->value("kind", Json()));
  if (kind.empty())
    kind = textOf(order->value("data", Json::object()).value("order", Json::object()).value("service_type", Json()));
  std::string table;
  // The table comes from the first of facts.table_name, table and table_id that is present and not
  // null.
  const Json facts = order->value("facts", Json::object());
  if (facts.is_object() && facts.contains("table_name") && !facts["table_name"].is_null())
    table = textOf(facts["table_name"]);
  else if (order->contains("table") && !(*order)["table"].is_null())
    table = textOf((*order)["table"]);
  else if (order->contains("table_id") && !(*order)["table_id"].is_null())
    table = textOf((*order)["table_id"]);
  // A known kind is shown by its translated label; an unknown one is shown as written, so the
  // title still says something.
  const std::optional<OrderKind> known = getOrderKind(kind);
  const QString label = known ? tileLabel(l10n, QString::fromStdString(known->key)) : QString::fromStdString(kind);
  // A dine-in order is its table's, as its ticket says.
  if (!table.empty() && known && known->key == "dinein") return _tableTitle(QString::fromStdString(table), l10n);
  // For a kind without a translation, say "Curbside" at table 4, this gives "Curbside · 4".
  if (!table.empty()) return label + QStringLiteral(" · ") + QString::fromStdString(table);
  if (!label.isEmpty()) return label;
  return l10n.text(QStringLiteral("order_label"));
}

// Tries the full name, then first and last name, then a phone, and ends with the general word for
// a customer, so the button has a text even without an order.
QString _customerLabel(const Json* order, const l10n::AppLocalizations& l10n) {
  const Json& c = customerOf(order);
  const QString name = trimmedText(c, "name");
  if (!name.isEmpty()) return name;
  QStringList parts;
  // Only filled parts are joined, so a customer with just a first name gets no trailing space.
  for (const char* k : {"first_name", "last_name"})
    if (const QString p = trimmedText(c, k); !p.isEmpty()) parts << p;
  if (!parts.isEmpty()) return parts.join(' ');
  // The order's cust_phone is read only when the customer has no phone key; a blank phone there
  // does not fall back to it.
  QString phone =
      c.contains("phone") ? trimmedText(c, "phone") : (order ? trimmedText(*order, "cust_phone") : QString());
  if (!phone.isEmpty()) return phone;
  return l10n.text(QStringLiteral("customer"));
}

// Brings spellings to the form of the kind keys: " Dine In " becomes "dinein". Others come back
// trimmed and in lower case, so the result is for comparing, not for showing.
std::string _normalizeKindForComparison(const std::string& kind) {
  const std::string k = QString::fromStdString(kind).trimmed().toLower().toStdString();
  if (k == "dine in") return "dinein";
  if (k == "pick up") return "pickup";
  if (k == "to go" || k == "to-go") return "togo";
  if (k == "3rd party" || k == "third party") return "thirdparty";
  return k;
}

_TicketSelector::_TicketSelector(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The bar is only hidden. It still holds the scroll position, which _scrollToCurrentIdx
  // animates.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setFixedHeight(36);
  _AppBarDragBehavior::install(scroll_);
  // Made without a parent because setWidget below takes ownership of it.
  row_ = new QWidget;
  auto* rowLayout = new QHBoxLayout(row_);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(6);
  // The stretch stays last and pushes the chips to the left; _buildKeys inserts them in front of
  // it.
  rowLayout->addStretch();
  scroll_->setWidget(row_);
  layout->addWidget(scroll_);
}

void _TicketSelector::_buildKeys() {
  // Deleted later, not at once: a chip's own click can lead through onSelect_ back to here, and
  // the chip must survive its signal.
  for (QPushButton* c : chips_) c->deleteLater();
  chips_.clear();
  auto* rowLayout = static_cast<QHBoxLayout*>(row_->layout());
  for (int i = 0; i < count_; ++i) {
    QPushButton* c = chip(QString::number(i + 1), row_);
    c->setObjectName(QStringLiteral("ticket-chip-%1").arg(i));
    // Reads onSelect_ at the click, so a callback replaced by setInputs takes effect without new
    // chips.
    connect(c, &QPushButton::clicked, this, [this, i] {
      if (onSelect_) onSelect_(i);
    });
    // Inserting at i puts the new chips ahead of old ones still waiting to be deleted, as well as
    // ahead of the stretch.
    rowLayout->insertWidget(i, c);
    chips_.push_back(c);
  }
}

void _TicketSelector::setInputs(int count, int current, std::function<void(int)> onSelect) {
  onSelect_ = std::move(onSelect);
  // Compared before the fields are overwritten. They start at -1 and -2, so a first call with 0
  // tickets and index -1 still counts as a change.
  const bool changed = count != count_ || current != current_;
  if (count != count_) {
    count_ = count;
    _buildKeys();
  }
  current_ = current;
  for (int i = 0; i < static_cast<int>(chips_.size()); ++i) setSelected(chips_[i], i == current_);
  // New chips have no position until the layout has run, so the scroll waits for the event loop.
  // Passing this as context drops the call if the selector is gone by then.
  if (changed) QTimer::singleShot(0, this, [this] { _scrollToCurrentIdx(); });
}

void _TicketSelector::_scrollToCurrentIdx() {
  // An index of -1 means the master chip, which is outside this row, so there is nothing to scroll
  // to.
  if (current_ < 0 || current_ >= static_cast<int>(chips_.size())) return;
  QPushButton* c = chips_[static_cast<size_t>(current_)];
  QScrollBar* bar = scroll_->horizontalScrollBar();
  // Centres the chip: with its middle at 500 and a viewport 200 wide the target is 400, then held
  // within the bar's range.
  const int target =
      std::clamp(c->geometry().center().x() - scroll_->viewport()->width() / 2, bar->minimum(), bar->maximum());
  auto* anim = new QPropertyAnimation(bar, "value", this);
  anim->setDuration(200);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  // No start value is set, so the animation begins from where the bar stands.
  anim->setEndValue(target);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

PriceToggleBtn::PriceToggleBtn(OrderPageEnv env, QWidget* parent) : QToolButton(parent), env_(std::move(env)) {
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, [this] {
    if (!env_.store) return;
    // Read before the toggle, since the message tells what the press has just done.
    const bool wasShown = env_.store->showPrice();
    env_.store->toggleShowPrice();
    env_.snack(wasShown ? QStringLiteral("Prices hidden") : QStringLiteral("Prices shown"), std::nullopt, 1000);
    refresh();
  });
  if (env_.store) connect(env_.store, &StoreContext::changed, this, &PriceToggleBtn::refresh);
  refresh();
}

void PriceToggleBtn::refresh() {
  // Without a store, prices count as shown and a press does nothing.
  const bool shown = !env_.store || env_.store->showPrice();
  setText(iconGlyph(shown ? QStringLiteral("payments") : QStringLiteral("money_off")));
  setToolTip(shown ? QStringLiteral("Hide prices") : QStringLiteral("Show prices"));
}

OrderTopBar::OrderTopBar(OrderPageEnv env, std::string orderId, int subIdx, Actions actions, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      orderId_(std::move(orderId)),
      subIdx_(subIdx),
      actions_(std::move(actions)) {
  setObjectName(QStringLiteral("OrderTopBar"));
  // A QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 8, 4);
  row->setSpacing(6);

  leading_ = new QWidget(this);
  auto* lead = new QHBoxLayout(leading_);
  lead->setContentsMargins(0, 0, 0, 0);
  lead->setSpacing(6);
  auto* back = new QToolButton(leading_);
  back->setObjectName(QStringLiteral("back"));
  back->setText(QStringLiteral("←"));
  back->setAutoRaise(true);
  connect(back, &QToolButton::clicked, this, [this] {
    if (actions_.back) actions_.back();
  });
  lead->addWidget(back);
  master_ = chip(QStringLiteral("M"), leading_);
  connect(master_, &QPushButton::clicked, this, [this] {
    // -1 is the index of the master ticket; rebuild compares subIdx_ with it to mark this chip.
    if (actions_.selectTicket) actions_.selectTicket(-1);
  });
  lead->addWidget(master_);
  selector_ = new _TicketSelector(leading_);
  lead->addWidget(selector_, 1);
  add_ = chip(QStringLiteral("+"), leading_);
  connect(add_, &QPushButton::clicked, this, [this] {
    if (actions_.addSplit) actions_.addSplit();
  });
  lead->addWidget(add_);
  row->addWidget(leading_);
  row->addStretch(1);

  // The kind button and the plain title label are both built; rebuild shows one of them, depending
  // on whether changeKind was given.
  kind_ = new QToolButton(this);
  kind_->setObjectName(QStringLiteral("kind-selector"));
  kind_->setAutoRaise(true);
  kind_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QFont tf = kind_->font();
  tf.setPixelSize(18);
  tf.setWeight(QFont::DemiBold);
  kind_->setFont(tf);
  connect(kind_, &QToolButton::clicked, this, [this] {
    QMenu menu(this);
    const std::vector<OrderKind>& kinds = orderKinds();
    // Read on each opening, so the entries follow the language in use at that moment.
    const l10n::AppLocalizations l10n = env_.tickets().l10n();
    for (const OrderKind& k : kinds) {
      QPixmap swatch(12, 12);
      swatch.fill(QColor::fromRgba(k.color));
      // The second test catches orders whose kind is spelled another way: "Dine In" still ticks
      // the "dinein" entry.
      const bool current = k.key == currentKind_ || k.key == _normalizeKindForComparison(currentKind_);
      QAction* a = menu.addAction(QIcon(swatch), tileLabel(l10n, QString::fromStdString(k.key)) +
                                                     (current ? QStringLiteral("  ✓") : QString()));
      QFont f = a->font();
      f.setBold(current);
      a->setFont(f);
      // The key travels with the action, so the pick does not depend on the translated label or
      // the tick added to it.
      a->setData(QString::fromStdString(k.key));
    }
    // exec blocks until the menu closes and gives null when it is dismissed. The action belongs to
    // the menu, so its data is read while the menu still exists.
    if (QAction* picked = menu.exec(kind_->mapToGlobal(QPoint(0, kind_->height()))))
      pickKind(picked->data().toString().toStdString());
  });
  row->addWidget(kind_);
  titleLabel_ = new QLabel(this);
  titleLabel_->setFont(tf);
  row->addWidget(titleLabel_);
  row->addStretch(1);

  // These button texts are set once here; rebuild does not renew them.
  const l10n::AppLocalizations l10n = env_.tickets().l10n();
  openFood_ = new QPushButton(l10n.text(QStringLiteral("open_food")), this);
  openFood_->setFlat(true);
  openFood_->setEnabled(bool(actions_.openFood));
  connect(openFood_, &QPushButton::clicked, this, [this] {
    if (actions_.openFood) actions_.openFood();
  });
  openBar_ = new QPushButton(l10n.text(QStringLiteral("open_bar")), this);
  openBar_->setFlat(true);
  openBar_->setEnabled(bool(actions_.openBar));
  connect(openBar_, &QPushButton::clicked, this, [this] {
    if (actions_.openBar) actions_.openBar();
  });
  customer_ = new QPushButton(this);
  customer_->setFlat(true);
  connect(customer_, &QPushButton::clicked, this, [this] {
    if (actions_.customer) actions_.customer();
  });
  row->addWidget(openFood_);
  row->addWidget(openBar_);
  row->addWidget(customer_);
  row->addWidget(new LangToggleBtn(l10n.text(QStringLiteral("btn_switch_language")), std::nullopt, this, env_.actions));
  row->addWidget(new ThemeToggleBtn(l10n.text(QStringLiteral("btn_toggle_theme")), std::nullopt, this, env_.actions));
  row->addWidget(new PriceToggleBtn(env_, this));

  makeWindowDragArea(this);
  // Qt asks the filter installed last first, so this one sees a double click before any filter put
  // on the bar earlier.
  installEventFilter(this);
  if (env_.orders) connect(env_.orders, &OrderSession::ordersChanged, this, &OrderTopBar::rebuild);
  // Must stay last, since it touches nearly every widget created above.
  rebuild();
}

// A double click on the bar switches between maximized and normal. The native window handle is
// tried first, and Qt's own calls step in when it reports failure.
bool OrderTopBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::MouseButtonDblClick) {
    QWidget* w = window();
    const bool maximized = w && w->isMaximized();
    if (!(maximized ? appWindowHandle().restore() : appWindowHandle().maximize()) && w)
      maximized ? w->showNormal() : w->showMaximized();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void OrderTopBar::setSubIdx(int subIdx) {
  subIdx_ = subIdx;
  rebuild();
}

// An order that is missing, or whose splits is no array, counts as having no splits: the chips
// hide and the title falls back to its general words.
void OrderTopBar::rebuild() {
  const Json* o = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  const int splits =
      o && o->contains("splits") && (*o)["splits"].is_array() ? static_cast<int>((*o)["splits"].size()) : 0;
  master_->setVisible(splits > 0);
  selector_->setVisible(splits > 0);
  add_->setVisible(splits > 0 && bool(actions_.addSplit));
  // The leading area is just wide enough for the back button until there are ticket chips to show.
  leading_->setFixedWidth(splits > 0 ? 320 : 56);
  setSelected(master_, subIdx_ == -1);
  selector_->setInputs(splits, subIdx_, actions_.selectTicket);
  // Only the order's own kind is kept, not the service_type the title may fall back to, so such an
  // order has no ticked entry in the menu.
  currentKind_ = o ? textOf(o->value("kind", Json(""))) : std::string();
  const QString t = _orderTitle(o, env_.tickets().l10n());
  kind_->setVisible(bool(actions_.changeKind));
  titleLabel_->setVisible(!actions_.changeKind);
  kind_->setText(t + QStringLiteral("  ▾"));
  titleLabel_->setText(t);
  customer_->setText(_customerLabel(o, env_.tickets().l10n()));
}

// The label gets its text even while hidden, so this is the title without the arrow shown on the
// kind button.
QString OrderTopBar::title() const { return titleLabel_->text(); }

// Picking the kind the order already has is ignored, so it causes no needless change.
void OrderTopBar::pickKind(const std::string& key) {
  if (key != currentKind_ && actions_.changeKind) actions_.changeKind(key);
}

}  // namespace kestrio
