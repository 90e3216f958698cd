/*
 * Builds a customer profile page: an editable contact form above a list of past orders, keyed by
 * store id and phone. The constructor lays out the widgets and starts two independent loads, one
 * filling the form and one filling the order cards. Server traffic goes through the injected
 * `rpc_` callable, whose failures arrive as exceptions that the loading and saving coroutines
 * catch. After a suspension each of those coroutines checks that the page still exists before
 * touching members. Order rows are loosely shaped JSON, so small helpers turn absent or null
 * values into empty text, null or zero.
 */
#include "app/apps/online_order/widgets/profile_page.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/platform/supabase/supabase_client.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const char* const kProfilePageKeys[] = {"name", "email", "street", "city", "state", "zip"};

QString profilePageText(const Json& map, const char* key) {
  // The `contains` test must come before the indexing, because a const Json cannot insert a
  // missing key and reading one is undefined.
  if (!map.is_object() || !map.contains(key) || map[key].is_null()) return {};
  const Json& v = map[key];
  // Strings are unwrapped so they show without quotes, while other values use their JSON form: a
  // numeric zip of 12345 becomes "12345".
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// Returns a reference into `map`, or to a shared null when the key is absent or `map` is not an
// object. Lookups can therefore be chained through missing levels without checks between them. The
// caller must keep `map` alive while it uses the result.
const Json& profilePageAt(const Json& map, const char* key) {
  static const Json none;
  return map.is_object() && map.contains(key) ? map[key] : none;
}

// The parameters are taken by value so they live in the coroutine frame across the suspension.
// Only `client` is a bare pointer, and it must stay valid until the call finishes. An error reply
// becomes a `std::runtime_error` carrying its text, which `saveProfile` shows to the user.
QCoro::Task<Json> profilePageRpc(supabase::SupabaseClient* client, QString function, Json args) {
  auto query = client->rpc(function, std::move(args));
  auto reply = co_await query.execute();
  if (!reply.ok()) throw std::runtime_error(reply.error().toString().toStdString());
  Json data = reply->data;
  co_return data;
}

QWidget* profilePageSpinner(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // An equal minimum and maximum of 0 puts the bar in Qt's busy mode, with no percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setMaximumWidth(160);
  return bar;
}

}  // namespace

// The returned callable keeps only the client's address, so the client must outlive every page
// that holds the callable.
OnlineOrderProfilePage::Rpc OnlineOrderProfilePage::rpcOver(supabase::SupabaseClient& client) {
  supabase::SupabaseClient* c = &client;
  return [c](QString function, Json args) { return profilePageRpc(c, std::move(function), std::move(args)); };
}

OnlineOrderProfilePage::OnlineOrderProfilePage(QString storeId, QString phone, std::optional<QString> email,
                                               std::function<void()> onBack, Reorder onReorder, Rpc rpc,
                                               QWidget* parent)
    : QWidget(parent),
      storeId_(std::move(storeId)),
      phone_(std::move(phone)),
      email_(std::move(email)),
      onReorder_(std::move(onReorder)),
      rpc_(std::move(rpc)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  auto* back = new QToolButton(this);
  back->setText(QStringLiteral("←"));
  back->setAccessibleName(QStringLiteral("Back"));
  connect(back, &QToolButton::clicked, this, [onBack] {
    if (onBack) onBack();
  });
  auto* title = new QLabel(QStringLiteral("My Profile"), this);
  title->setAlignment(Qt::AlignCenter);
  ui::setRole(title, "title");
  bar->addWidget(back);
  bar->addWidget(title, 1);
  // Balances the back button's width on the other side, so the title stays centred in the window
  // and not just in the leftover space.
  bar->addSpacing(back->sizeHint().width());
  v->addLayout(bar);

  progress_ = profilePageSpinner(this);
  v->addWidget(progress_, 0, Qt::AlignCenter);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // At most 700 wide, centred on a wider window.
  scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  body_ = new QWidget(scroll);
  body_->setMaximumWidth(700);
  auto* col = new QVBoxLayout(body_);
  auto* header = new QLabel(QStringLiteral("☎  <b>%1</b>").arg(phone_.toHtmlEscaped()), body_);
  ui::setRole(header, "banner");
  col->addWidget(header);
  // Each key serves three purposes: looking up the input, reading the value from the profile reply
  // and, with "p_" in front, naming the save argument. Renaming a key here changes both server
  // calls.
  auto makeField = [this](const char* key, const QString& label) {
    auto* f = new QLineEdit(body_);
    f->setPlaceholderText(label);
    f->setAccessibleName(label);
    fields_.emplace_back(key, f);
    return f;
  };
  auto* personal = new QLabel(QStringLiteral("Personal Info"), body_);
  ui::setRole(personal, "heading");
  col->addWidget(personal);
  auto* people = new QGridLayout;
  people->addWidget(makeField("name", QStringLiteral("Name")), 0, 0);
  QLineEdit* mail = makeField("email", QStringLiteral("Email"));
  // Input method hints steer on-screen keyboards; they don't validate what is typed.
  mail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  people->addWidget(mail, 0, 1);
  col->addLayout(people);
  auto* address = new QLabel(QStringLiteral("Address"), body_);
  ui::setRole(address, "heading");
  col->addWidget(address);
  col->addWidget(makeField("street", QStringLiteral("Street")));
  auto* cityRow = new QHBoxLayout;
  cityRow->addWidget(makeField("city", QStringLiteral("City")), 3);
  cityRow->addWidget(makeField("state", QStringLiteral("State")), 1);
  QLineEdit* zip = makeField("zip", QStringLiteral("Zip"));
  zip->setInputMethodHints(Qt::ImhDigitsOnly);
  cityRow->addWidget(zip, 2);
  col->addLayout(cityRow);
  save_ = new QPushButton(QStringLiteral("Save Profile"), body_);
  ui::setRole(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { QCoro::connect(saveProfile(), this, [] {}); });
  col->addWidget(save_);
  auto* divider = new QFrame(body_);
  ui::setRole(divider, "divider");
  col->addWidget(divider);
  auto* history = new QLabel(QStringLiteral("Order History"), body_);
  ui::setRole(history, "heading");
  col->addWidget(history);
  ordersProgress_ = profilePageSpinner(body_);
  col->addWidget(ordersProgress_, 0, Qt::AlignCenter);
  emptyOrders_ = new QLabel(QStringLiteral("No orders yet"), body_);
  emptyOrders_->setAlignment(Qt::AlignCenter);
  ui::setRole(emptyOrders_, "caption");
  emptyOrders_->hide();
  col->addWidget(emptyOrders_);
  cardsLayout_ = new QVBoxLayout;
  col->addLayout(cardsLayout_);
  col->addStretch(1);
  scroll->setWidget(body_);
  v->addWidget(scroll, 1);
  // The form and the history both sit in `body_`, so neither is visible until `loadCustomer` ends,
  // even if the orders arrive first.
  body_->hide();
  snacks_ = new SnackBarHost(this);

  // These calls come last because a QCoro task starts running at once, up to its first suspension.
  // If a reply were ready immediately, the loaders would already use the spinners, fields and card
  // layout created above.
  QCoro::connect(loadCustomer(), this, [] {});
  QCoro::connect(loadOrders(), this, [] {});
}

QLineEdit* OnlineOrderProfilePage::field(const char* key) const {
  for (const auto& [k, f] : fields_)
    if (QLatin1String(k) == QLatin1String(key)) return f;
  return nullptr;
}

QString OnlineOrderProfilePage::formatTime(int hour, int minute) {
  // Hours 0 and 12 both read as 12: 0:05 gives "12:05 AM", 12:05 gives "12:05 PM" and 13:05 gives
  // "1:05 PM".
  const int h = hour % 12 == 0 ? 12 : hour % 12;
  return QStringLiteral("%1:%2 %3").arg(h).arg(minute, 2, 10, QLatin1Char('0')).arg(hour < 12 ? "AM" : "PM");
}

// Null gives empty text, and text that isn't an ISO date is returned unchanged, so the card still
// shows something. A time with a UTC offset is converted to the local zone; one without is read as
// local already, so "2024-03-05T14:07:00" gives "3/5/2024 2:07 PM".
QString OnlineOrderProfilePage::dateText(const Json& submittedAt) {
  if (submittedAt.is_null()) return {};
  const QString text = submittedAt.is_string() ? QString::fromStdString(submittedAt.get<std::string>())
                                               : QString::fromStdString(submittedAt.dump());
  const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) return text;
  const QDateTime local = at.toLocalTime();
  return QStringLiteral("%1/%2/%3 %4")
      .arg(local.date().month())
      .arg(local.date().day())
      .arg(local.date().year())
      .arg(formatTime(local.time().hour(), local.time().minute()));
}

// Returns a tone name, not a colour; `buildCards` maps it to one. The match is on the raw
// lower-case status, so it has to happen before any upper-casing for display.
QString OnlineOrderProfilePage::statusTone(const QString& status) {
  if (status == u"submitted") return QStringLiteral("orange");
  if (status == u"accepted" || status == u"confirmed") return QStringLiteral("blue");
  if (status == u"ready") return QStringLiteral("green");
  if (status == u"completed") return QStringLiteral("primary");
  if (status == u"void" || status == u"cancelled") return QStringLiteral("error");
  return QStringLiteral("muted");
}

// Takes the first non-null amount in the order listed. With a null balance and a grand_total of 25
// the result is 25; a balance of 0 counts as present and gives 0.
double OnlineOrderProfilePage::orderTotal(const Json& row) {
  const Json& head = profilePageAt(profilePageAt(profilePageAt(row, "data"), "data"), "order");
  for (const char* key : {"balance", "grand_total", "sub_total"}) {
    if (head.is_object() && head.contains(key) && !head[key].is_null()) return safeFloat(head[key]);
  }
  return 0;
}

QCoro::Task<> OnlineOrderProfilePage::loadCustomer() {
  QPointer<OnlineOrderProfilePage> self(this);
  Json args{{"p_store_id", storeId_.toStdString()}, {"p_phone", phone_.toStdString()}};
  std::optional<Json> profile;
  bool failed = false;
  try {
    Json reply = co_await rpc_(QStringLiteral("customer_profile_read"), std::move(args));
    if (reply.is_object()) profile = std::move(reply);
  } catch (const std::exception&) {
    failed = true;
  }
  // The page may have been destroyed during the wait, and `self` is then null. No member may be
  // read before this check.
  if (!self) co_return;
  profileLoading_ = false;
  // After a failed call the fields keep their current text. A successful reply that isn't an
  // object clears them, apart from the email fallback below.
  if (!failed) {
    for (const auto& [key, f] : fields_) {
      QString text = profile ? profilePageText(*profile, key) : QString();
      // The email given to the constructor fills in only when the reply has no email key at all. A
      // key holding null or "" leaves the field blank.
      if (QLatin1String(key) == QLatin1String("email") && (!profile || !profile->contains("email")) && email_)
        text = *email_;
      f->setText(text);
    }
  }
  progress_->hide();
  body_->show();
}

QCoro::Task<> OnlineOrderProfilePage::loadOrders() {
  QPointer<OnlineOrderProfilePage> self(this);
  Json args{{"p_store_id", storeId_.toStdString()}, {"p_customer_phone", phone_.toStdString()}};
  std::vector<Json> rows;
  try {
    Json reply = co_await rpc_(QStringLiteral("get_customer_orders"), std::move(args));
    // It is all or nothing: a single row that isn't an object leaves `rows` empty. `buildCards`
    // can therefore treat every entry of `orders_` as an object.
    bool maps = reply.is_array();
    if (maps)
      for (const Json& r : reply) maps = maps && r.is_object();
    if (maps)
      for (const Json& r : reply) rows.push_back(r);
  } catch (const std::exception&) {
    rows.clear();
  }
  if (!self) co_return;
  ordersLoading_ = false;
  orders_ = std::move(rows);
  buildCards();
}

// Rebuilds the whole list from `orders_`, so it can be called again after the rows change.
void OnlineOrderProfilePage::buildCards() {
  ordersProgress_->hide();
  emptyOrders_->setVisible(orders_.empty());
  // Deleting the frame also deletes its child widgets, including the body and reorder button that
  // the Card points to. The list is cleared straight after so no stale pointers remain.
  for (const Card& c : cards_) delete c.widget;
  cards_.clear();
  const ui::Palette& palette = ui::paletteOf(this);
  for (size_t i = 0; i < orders_.size(); ++i) {
    const Json& row = orders_[i];
    Card card;
    const QString status = row.contains("status") && row["status"].is_string()
                               ? QString::fromStdString(row["status"].get<std::string>())
                               : QStringLiteral("unknown");
    // Words, not keys: "pending_payment" reads "PENDING PAYMENT".
    card.status = status.toUpper().replace(u'_', u' ');
    card.statusTone = statusTone(status);
    const Json& seq = profilePageAt(profilePageAt(row, "data"), "daily_seq");
    // An absent, non-numeric or non-positive sequence leaves the number empty, and the label is
    // then left out below.
    if (seq.is_number() && seq.get<double>() > 0)
      card.number = QStringLiteral("Order #%1").arg(static_cast<qint64>(seq.get<double>()));
    card.date = dateText(profilePageAt(row, "submitted_at"));
    const Json& data = profilePageAt(profilePageAt(row, "data"), "data");
    const Json& lines = profilePageAt(data, "details");
    const int n = lines.is_array() ? static_cast<int>(lines.size()) : 0;
    card.items = QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    card.total = QString::fromStdString(money(orderTotal(row)));

    auto* box = new QFrame(body_);
    ui::setRole(box, "card");
    auto* v = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    if (!card.number.isEmpty()) {
      auto* number = new QLabel(card.number, box);
      number->setObjectName(QStringLiteral("orderNumber"));
      ui::setRole(number, "strong");
      top->addWidget(number);
      top->addSpacing(8);
    }
    auto* date = new QLabel(card.date, box);
    ui::setRole(date, "caption");
    QColor tone = palette.onSurfaceVariant;
    if (card.statusTone == u"orange") tone = QColor(0xF5, 0x7C, 0x00);
    if (card.statusTone == u"blue") tone = QColor(0x1E, 0x88, 0xE5);
    if (card.statusTone == u"green") tone = QColor(0x43, 0xA0, 0x47);
    if (card.statusTone == u"primary") tone = palette.primary;
    if (card.statusTone == u"error") tone = palette.error;
    QColor tint = tone;
    // The badge background is the text colour at 15% opacity, so one tone decides both.
    tint.setAlphaF(0.15);
    auto* badge = new QLabel(card.status, box);
    badge->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;padding:2px 8px;")
                             .arg(ui::css(tone), ui::css(tint)));
    top->addWidget(date, 1);
    top->addWidget(badge);
    v->addLayout(top);
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(card.items, box), 1);
    auto* total = new QLabel(card.total, box);
    ui::setRole(total, "strong");
    second->addWidget(total);
    v->addLayout(second);

    card.body = new QWidget(box);
    auto* lv = new QVBoxLayout(card.body);
    lv->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(card.body);
    ui::setRole(divider, "divider");
    lv->addWidget(divider);
    // The reorder handler keeps its own copies of the lines, so a later click doesn't depend on
    // `orders_` being unchanged.
    std::vector<Json> copies;
    if (lines.is_array()) {
      for (const Json& line : lines) {
        copies.push_back(line);
        // A missing or null count is treated as 1. With a unit_price of 2.5 and a count of 3 the
        // line shows 7.5 as money; entries in `subs` add their names below but no amount.
        const QString count = line.contains("count") && !line["count"].is_null() ? profilePageText(line, "count")
                                                                                  : QStringLiteral("1");
        const double amount = safeFloat(profilePageAt(line, "unit_price")) * safeFloat(Json(count.toStdString()));
        auto* r = new QHBoxLayout;
        auto* qty = new QLabel(count + QStringLiteral(" x "), card.body);
        ui::setRole(qty, "caption");
        r->addWidget(qty);
        r->addWidget(new QLabel(profilePageText(line, "name"), card.body), 1);
        r->addWidget(new QLabel(QString::fromStdString(money(amount)), card.body));
        lv->addLayout(r);
        QStringList mods;
        const Json& subs = profilePageAt(line, "subs");
        if (subs.is_array())
          for (const Json& sub : subs) {
            const QString name = profilePageText(sub, "name");
            if (!name.isEmpty()) mods << name;
          }
        if (!mods.isEmpty()) {
          auto* m = new QLabel(mods.join(QStringLiteral(", ")), card.body);
          m->setContentsMargins(24, 0, 0, 0);
          ui::setRole(m, "caption");
          lv->addWidget(m);
        }
      }
    }
    // An order without lines gets no button, so `card.reorder` may not point to one.
    if (!copies.empty()) {
      card.reorder = new QPushButton(QStringLiteral("⟲ Reorder"), card.body);
      const Json& customer = profilePageAt(data, "customer");
      std::optional<Json> orderCustomer = customer.is_object() ? std::optional<Json>(customer) : std::nullopt;
      connect(card.reorder, &QPushButton::clicked, this, [this, copies, orderCustomer] {
        if (onReorder_) onReorder_(copies, orderCustomer);
      });
      lv->addWidget(card.reorder);
    }
    // Cards start collapsed, and `toggleCard` opens them.
    card.body->hide();
    v->addWidget(card.body);
    card.widget = box;
    box->setCursor(Qt::PointingHandCursor);
    cardsLayout_->addWidget(box);
    cards_.push_back(card);
  }
}

void OnlineOrderProfilePage::toggleCard(int index) {
  if (index < 0 || index >= static_cast<int>(cards_.size())) return;
  // `isVisibleTo` asks whether the body would show if its card were shown. Plain `isVisible` would
  // be false whenever the page itself is hidden, and the toggle would then only ever open.
  cards_[index].body->setVisible(!cards_[index].body->isVisibleTo(cards_[index].widget));
}

void OnlineOrderProfilePage::snack(const QString& text, const QColor& background, int ms) {
  shownSnacks_ << text;
  SnackBar s;
  s.message = text;
  s.background = background;
  s.durationMs = ms;
  snacks_->showSnackBar(std::move(s));
}

QCoro::Task<> OnlineOrderProfilePage::saveProfile() {
  // The flag is tested and set before the first suspension, so a second call during a save returns
  // without sending anything.
  if (saving_) co_return;
  QPointer<OnlineOrderProfilePage> self(this);
  saving_ = true;
  save_->setEnabled(false);
  save_->setText(QStringLiteral("Saving..."));
  Json args{{"p_store_id", storeId_.toStdString()}, {"p_phone", phone_.toStdString()}};
  // Sends every field, blank ones included, under names such as "p_name" and "p_zip", with
  // surrounding spaces trimmed.
  for (const auto& [key, f] : fields_) args[std::string("p_") + key] = f->text().trimmed().toStdString();
  QString error;
  try {
    co_await rpc_(QStringLiteral("customer_profile_upsert"), std::move(args));
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (error.isEmpty()) {
    snack(QStringLiteral("Profile saved"), QColor(0x43, 0xA0, 0x47), 4000);
  } else {
    snack(QStringLiteral("Failed to save: ") + error, QColor(0xE5, 0x39, 0x35), 3000);
  }
  // Reached after success and failure alike, so the button becomes usable again and the user can
  // retry with the text still in the fields.
  saving_ = false;
  save_->setEnabled(true);
  save_->setText(QStringLiteral("Save Profile"));
}

}  // namespace kestrio
