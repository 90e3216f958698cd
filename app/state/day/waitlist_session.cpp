#include "app/state/day/waitlist_session.h"

#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("WaitlistSession");

}  // namespace

WaitlistSession::WaitlistSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock)
    : DayTableSession({.table = QStringLiteral("waitlist_tb"),
                       .entityType = StoreEntityType::waitlist,
                       .orderColumn = QStringLiteral("created_at"),
                       .tag = kTag,
                       .name = QStringLiteral("waitlist")},
                      context, std::move(storeId), client, clock) {}

DayTableSession::AfterFailedRead WaitlistSession::readFailed(const QString& error) {
  loge(kTag, QStringLiteral("Failed to fetch waitlist entries: %1").arg(error));
  // The screens show the empty list when they next rebuild; no one is told now.
  return AfterFailedRead::emptyRows;
}

}  // namespace kestrio
