#include "app/services/messages/guest_charge_notices.h"

#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kGuestNoticeTag = QStringLiteral("GuestChargeNotices");

QString guestNoticeHeaderText(const Json& header, const char* key) {
  const auto it = header.find(key);
  if (it == header.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number()) return QString::fromStdString(it->dump());
  return {};
}

}  // namespace

QString guestChargeNoticeText(const GuestChargeNotice& notice, const QString& orderLabel) {
  const QString order = orderLabel.isEmpty() ? notice.orderUuid : orderLabel;
  const QString reason = notice.reason.isEmpty() ? QStringLiteral("the order is closed") : notice.reason;
  return QStringLiteral("A guest's card was charged $%1 for order %2, but %3. Refund the guest's card at the counter.")
      .arg(notice.amount, order, reason);
}

GuestChargeNotices::GuestChargeNotices(MsgSession& messages, Show show) : messages_(messages), show_(std::move(show)) {
  handler_ = messages_.registerType(kType, [this](const MsgEvent& msg) { _onMsg(msg); });
}

GuestChargeNotices::~GuestChargeNotices() { messages_.unregisterType(kType, handler_); }

void GuestChargeNotices::_onMsg(const MsgEvent& msg) {
  GuestChargeNotice notice{guestNoticeHeaderText(msg.header, "payment_id"),
                           guestNoticeHeaderText(msg.header, "order_uuid"), guestNoticeHeaderText(msg.header, "amount"),
                           guestNoticeHeaderText(msg.header, "reason")};
  if (notice.paymentId.isEmpty() || notice.amount.isEmpty()) {
    logw(kGuestNoticeTag, QStringLiteral("Guest charge notice %1 without a payment or an amount").arg(msg.id));
    return;
  }
  if (!shown_.insert(notice.paymentId).second) return;
  logi(kGuestNoticeTag, QStringLiteral("Guest charge %1 of %2 on order %3 to refund: %4")
                            .arg(notice.paymentId, notice.amount, notice.orderUuid, notice.reason));
  if (show_) show_(notice);
}

}  // namespace kestrio
