/*
 * Keeps the state a customer display shows: order, status and payload. It starts from a fetched
 * row and then follows live messages; a message brings the header at once, and for the status
 * "order" the full row is read afterwards. received_ counts the messages, so that a slow read
 * cannot overwrite something newer.
 */
#include "app/services/customer_display/cust_disp_session.h"

#include <exception>

#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("CustDispSession");
const QString kType = QStringLiteral("cust_disp");

// A value that is not text is returned as its JSON form, so the number 12 gives "12"; a missing or
// null one gives nothing.
std::optional<QString> textOf(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

}  // namespace

CustDispHeader CustDispHeader::from(const Json& header) {
  CustDispHeader out;
  if (!header.is_object()) return out;
  out.orderId = textOf(header, "order_id");
  if (auto status = textOf(header, "status")) out.status = *status;
  return out;
}

CustDispSession::CustDispSession(MsgSession& messages, QObject* parent) : QObject(parent), messages_(&messages) {
  // The handler captures this, so dispose() must unregister it before the object goes away.
  handler_ = messages.registerType(kType, [this](const MsgEvent& msg) { _onMsg(msg); });
  _fetchInitialState();
}

CustDispSession::~CustDispSession() { dispose(); }

void CustDispSession::dispose() {
  // The destructor calls this too, so a second call must do nothing.
  if (disposed_) return;
  disposed_ = true;
  if (messages_) messages_->unregisterType(kType, handler_);
}

void CustDispSession::notify() {
  if (!disposed_) emit changed();
}

QCoro::Task<> CustDispSession::_fetchInitialState() {
  QPointer<CustDispSession> self(this);
  try {
    std::vector<Json> rows;
    if (messages_) rows = co_await messages_->fetchMessages(kType);
    if (!self) co_return;
    // A message that arrived during the fetch is newer than the fetched row and wins.
    if (!rows.empty() && received_ == 0) _applyRow(rows.front());
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("CustDispSession: fetch error: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!self) co_return;
  // Reached after a failed fetch as well, so loading ends either way.
  loading_ = false;
  notify();
}

void CustDispSession::_applyRow(const Json& row) {
  const Json header = row.is_object() ? row.value("header", Json(nullptr)) : Json(nullptr);
  const CustDispHeader parsed = CustDispHeader::from(header);
  orderId_ = parsed.orderId;
  status_ = parsed.status;
  const Json payload = row.is_object() ? row.value("payload", Json(nullptr)) : Json(nullptr);
  payload_ = payload.is_object() ? payload : Json(nullptr);
  // Remembers which order the payload belongs to. If o1 goes from "order" to "approved" its
  // payload stays, while a message for o2 clears it.
  payloadOrderId_ = orderId_;
}

void CustDispSession::_onMsg(const MsgEvent& msg) {
  ++received_;
  const CustDispHeader parsed = CustDispHeader::from(msg.header);
  orderId_ = parsed.orderId;
  status_ = parsed.status;
  if (status_ == QLatin1String("idle")) {
    orderId_.reset();
    payload_ = Json(nullptr);
  } else if (orderId_ && orderId_ != payloadOrderId_) {
    // Another order: the guest in front of the display must not see the last one's
    // lines and total while the new one is read, nor when that read fails.
    payload_ = Json(nullptr);
  }
  // Sent before the row is read, so listeners see the new status without waiting for the fetch.
  notify();
  if (status_ == QLatin1String("order")) _fetchFullRow(msg.id, received_);
}

QCoro::Task<> CustDispSession::_fetchFullRow(QString id, quint64 forMessage) {
  QPointer<CustDispSession> self(this);
  try {
    Json row;
    if (messages_) row = co_await messages_->fetchMessage(id);
    // If message 5 began this read and message 6 has come since, 5 no longer equals received_ and
    // the row is dropped.
    if (!self || disposed_ || row.is_null() || forMessage != received_) co_return;
    _applyRow(row);
    notify();
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("CustDispSession: fetchFullRow error: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace kestrio
