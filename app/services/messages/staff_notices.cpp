/*
 * Sends staff notices through a message session and shows the ones that arrive. The static send
 * needs no instance, so a sending station does not have to register; an instance registers a
 * handler for the type and hands each new notice to its callback.
 */
#include "app/services/messages/staff_notices.h"

#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kStaffNoticeTag = QStringLiteral("StaffNotices");

}  // namespace

StaffNotices::StaffNotices(MsgSession& messages, Show show) : messages_(messages), show_(std::move(show)) {
  // The handler captures this, which is why the destructor has to unregister it.
  handler_ = messages_.registerType(kType, [this](const MsgEvent& msg) { _onMsg(msg); });
}

StaffNotices::~StaffNotices() { messages_.unregisterType(kType, handler_); }

QCoro::Task<> StaffNotices::send(MsgSession& messages, QString toStation, Json header) {
  // This text is for the log lines; the header itself goes out as given.
  const QString text = header.is_object() && header.value("text", Json()).is_string()
                           ? QString::fromStdString(header["text"].get<std::string>())
                           : QString();
  if (toStation.isEmpty()) {
    logw(kStaffNoticeTag, QStringLiteral("No station takes staff notices; not sent: %1").arg(text));
    co_return;
  }
  logi(kStaffNoticeTag, QStringLiteral("To %1: %2").arg(toStation, text));
  co_await messages.sendMsg(kType, toStation, std::move(header), QStringLiteral("new"));
}

void StaffNotices::_onMsg(const MsgEvent& msg) {
  const Json text = msg.header.value("text", Json());
  if (!text.is_string() || text.get<std::string>().empty()) {
    logw(kStaffNoticeTag, QStringLiteral("Staff notice %1 without a text").arg(msg.id));
    return;
  }
  // Checked after the text, so a notice without words does not use up its id. A message with an
  // empty id cannot be recognised again and is shown each time.
  if (!msg.id.isEmpty() && !shown_.insert(msg.id).second) return;
  if (show_) show_(QString::fromStdString(text.get<std::string>()), msg.header);
}

}  // namespace kestrio
