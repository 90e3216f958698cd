/*
 * Turns scanned text into an opened order. The listener widget collects a scanner's keystrokes in
 * an off-screen line edit and passes a finished code to its callback. handleOrderQrScan is the
 * entry for such a code: it tries it as a daily number, then as a station's local number, looks
 * the order up and navigates to it with a payment event. Daily numbers are sought in the session
 * and then through two backend reads; local numbers stop at the session. The lookups can suspend,
 * so the context's screen pointer is tested again before its other raw pointers or callbacks are
 * used.
 */
#include "app/apps/orders/page/qr_order_scanner.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/domain/orders/ticket_number.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

// Prefers "uuid" over "id". A null or empty value falls through to the next key, and a non-string
// is written out as JSON, so a numeric id 17 gives "17". An empty result means the order can't be
// opened.
std::string idOf(const Json& order) {
  for (const char* key : {"uuid", "id"}) {
    auto it = order.find(key);
    if (it == order.end() || it->is_null()) continue;
    std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    if (!text.empty()) return text;
  }
  return {};
}

}  // namespace

std::optional<std::int64_t> parseOrderQr(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  // The part before the first bar is what counts: " 42|1 " gives 42, "|3" gives an empty string
  // and fails. Trailing letters or a value too large for 64 bits also clear ok.
  const qlonglong value = trimmed.section(QLatin1Char('|'), 0, 0).trimmed().toLongLong(&ok);
  // Daily numbers start at 1; 0 and -1 are what an order not numbered yet carries, and
  // would open whichever unnumbered order comes first.
  if (!ok || value < 1) return std::nullopt;
  return value;
}

// The context is taken by value because the coroutine frame must own it across suspensions.
QCoro::Task<std::optional<std::string>> findOrderByDailySeq(QrScanContext context, std::int64_t dailySeq) {
  if (!context.session) co_return std::nullopt;
  // The first match with a usable id wins, so the order of all() decides between two orders
  // sharing a number.
  for (const Json* order : context.session->all()) {
    if (!order || !order->is_object()) continue;
    auto seq = order->find("daily_seq");
    // The type test comes before get, so a daily_seq stored as text or null is passed over instead
    // of being converted.
    if (seq == order->end() || !seq->is_number_integer() || seq->get<std::int64_t>() != dailySeq) continue;
    std::string id = idOf(*order);
    if (!id.empty()) co_return id;
  }
  if (!context.backend) co_return std::nullopt;
  Json match = Json::object();
  // Daily numbers are matched together with the store, as the number alone doesn't identify an
  // order here.
  match["store_id"] = context.storeId;
  match["daily_seq"] = dailySeq;
  // Arguments built outside the co_await: string literals inside it trip the compiler.
  std::string factsTable = "order_facts", factsColumn = "order_id", newestFirst = "created_at";
  auto facts = co_await context.backend->selectOne(factsTable, factsColumn, std::move(match), newestFirst);
  // The screen's store, and with it the backend, may be gone by now.
  if (!context.screen) co_return std::nullopt;
  // A failed read and an answer without a row both end as not found.
  if (!facts || !facts.value().is_object()) co_return std::nullopt;
  const Json orderIdValue = facts.value().value("order_id", Json(nullptr));
  const std::string orderId = orderIdValue.is_string() ? orderIdValue.get<std::string>() : std::string{};
  if (orderId.empty()) co_return std::nullopt;
  std::string orderTable = "order_tb", dataColumn = "data";
  Json byId = Json::object();
  byId["id"] = orderId;
  auto row = co_await context.backend->selectOne(orderTable, dataColumn, std::move(byId), std::string{});
  if (!row) co_return std::nullopt;
  // The screen is tested once more since the second read suspended too. A row without a "data"
  // object still yields the id; the session just isn't given the order.
  if (row.value().is_object() && row.value().contains("data") && row.value()["data"].is_object() && context.screen)
    co_await context.session->addToSynced(orderId, row.value()["data"]);
  co_return orderId;
}

std::optional<QString> parseLocalOrderQr(const QString& text) {
  const QString code = text.trimmed().section(QLatin1Char('|'), 0, 0).trimmed();
  if (!isLocalTicketNumber(code.toStdString())) return std::nullopt;
  return code;
}

std::optional<std::string> findOrderByLocalSeq(const QrScanContext& context, const QString& localSeq) {
  if (!context.session) return std::nullopt;
  // Compared as JSON, so an order without local_seq, read as null, can't equal the wanted string.
  const Json wanted = localSeq.toStdString();
  for (const Json* order : context.session->all()) {
    if (!order || !order->is_object() || order->value("local_seq", Json()) != wanted) continue;
    std::string id = idOf(*order);
    if (!id.empty()) return id;
  }
  return std::nullopt;
}

// "42|1" takes the daily path; "L3-Kiosk 1|0" fails as a number and takes the local one. Text that
// is neither is dropped without a message.
QCoro::Task<> handleOrderQrScan(QrScanContext context, QString text) {
  const auto number = parseOrderQr(text);
  // A station's own number, given while the backend could not number the order: only
  // the station's orders carry it.
  const auto local = number ? std::nullopt : parseLocalOrderQr(text);
  if (!number && !local) co_return;
  std::optional<std::string> found;
  if (number)
    found = co_await findOrderByDailySeq(context, *number);
  else
    found = findOrderByLocalSeq(context, *local);
  // Covers a screen that went away during either lookup, before any callback runs.
  if (!context.screen) co_return;
  if (!found) {
    if (context.snack)
      context.snack(QStringLiteral("Order #%1 not found").arg(number ? QString::number(*number) : *local));
    co_return;
  }
  const QString route =
      QStringLiteral("/s/%1/orders/%2").arg(QString::fromStdString(context.storeId), QString::fromStdString(*found));
  Json extra{{"initialEvent", {{"op", "pay"}, {"order_id", *found}, {"from", "recall"}}}};
  if (context.go) context.go(route, extra);
}

// The layout reparents the child to this widget, which then owns it. The field stays out of the
// layout so that placeField alone decides its position.
QrScannerListener::QrScannerListener(std::function<void(const QString&)> onScan, QWidget* child, QWidget* parent)
    : QWidget(parent), onScan_(std::move(onScan)), child_(child), field_(new QLineEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  field_->setFrame(false);
  field_->setObjectName(QStringLiteral("qrScannerField"));
  connect(field_, &QLineEdit::textChanged, this, &QrScannerListener::_onTextChanged);
  connect(field_, &QLineEdit::returnPressed, this, &QrScannerListener::_onSubmitted);
  placeField();
}

QrScannerListener::~QrScannerListener() = default;

void QrScannerListener::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // After the frame is drawn, so the child's own focus handling has run.
  QTimer::singleShot(0, this, &QrScannerListener::_requestFocus);
}

void QrScannerListener::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeField();
}

// The field is moved out of sight rather than hidden, because a hidden widget can't hold keyboard
// focus.
void QrScannerListener::placeField() {
  field_->setGeometry(-10000, -10000, 200, 30);
  field_->raise();
}

// Handles scanners whose line break arrives as part of the text. Until a break is seen the
// characters just accumulate.
void QrScannerListener::_onTextChanged(const QString& text) {
  if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return;
  QString code = text;
  code.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
  code = code.trimmed();
  {
    // Blocking signals keeps clear() from re-entering the textChanged handler. The field is
    // emptied before the callback so the next code starts fresh.
    const QSignalBlocker blocker(field_);
    field_->clear();
  }
  if (!code.isEmpty() && onScan_) onScan_(code);
}

// Handles scanners that end with Return. An empty field delivers nothing but still takes the focus
// back.
void QrScannerListener::_onSubmitted() {
  const QString code = field_->text().trimmed();
  {
    const QSignalBlocker blocker(field_);
    field_->clear();
  }
  if (!code.isEmpty() && onScan_) onScan_(code);
  _requestFocus();
}

void QrScannerListener::_requestFocus() {
  // The queued call from showEvent may run after the widget was hidden again, hence the visibility
  // test.
  if (isVisible() && !field_->hasFocus()) field_->setFocus(Qt::OtherFocusReason);
}

}  // namespace kestrio
