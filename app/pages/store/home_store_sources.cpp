/*
 * Copies figures from the store's optional sessions into the home snapshot and connects their
 * change signals to one callback. Each session is looked up in the providers by type, and an
 * absent one is skipped, so its snapshot field keeps the value it came with. The reader and the
 * watcher look up the same five types; a session added to the reader alone would show stale
 * figures until something else refreshes them.
 */
#include "app/pages/store/home_store_sources.h"

#include "app/pages/store/store_home_figures.h"
#include "app/services/delivery/kh_manager.h"
#include "app/services/delivery/zelmora_manager.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/state/day/timecard_session.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/store/store_providers.h"

namespace kestrio {
namespace {

Json listOf(const std::vector<Json>& rows) {
  // Starting from an array makes an empty list of rows come out as [] and not as null.
  Json out = Json::array();
  for (const Json& row : rows) out.push_back(row);
  return out;
}

}  // namespace

void readStoreSessions(StoreProviders* providers, HomeSnapshot& s) {
  if (!providers) return;
  if (auto* timecard = providers->read<TimecardSession>()) s.timecardRows = listOf(timecard->rows());
  if (auto* waitlist = providers->read<WaitlistSession>()) s.waitlistEntries = listOf(waitlist->entries());
  if (auto* kds = providers->read<KdsSessionManager>()) {
    // The manager can exist without a station session; preparingJobs is then left as it was.
    if (KdsSession* session = kds->session())
      s.preparingJobs = static_cast<int>(session->getJobsByStatus(QStringLiteral("preparing")).size());
  }
  if (auto* zelmora = providers->read<ZelmoraManager>())
    s.zelmora = PlatformLink{zelmora->isAutoStation(), zelmora->isConnected()};
  if (auto* kh = providers->read<KhManager>())
    s.kitchenHub = PlatformLink{kh->isAutoStation(), kh->isConnected(), static_cast<int>(kh->notAcceptedOnKh().size())};
}

std::vector<QMetaObject::Connection> watchStoreSessions(StoreProviders* providers, QObject* context,
                                                        const std::function<void()>& onChange) {
  // Holds at most five connections, one for each session found. The caller can use them to
  // disconnect early; Qt drops them itself when the session or context is destroyed.
  std::vector<QMetaObject::Connection> out;
  if (!providers) return out;
  if (auto* timecard = providers->read<TimecardSession>())
    out.push_back(QObject::connect(timecard, &TimecardSession::changed, context, onChange));
  if (auto* waitlist = providers->read<WaitlistSession>())
    out.push_back(QObject::connect(waitlist, &WaitlistSession::changed, context, onChange));
  // The manager passes on its station session's changes.
  if (auto* kds = providers->read<KdsSessionManager>())
    out.push_back(QObject::connect(kds, &KdsSessionManager::changed, context, onChange));
  if (auto* zelmora = providers->read<ZelmoraManager>())
    out.push_back(QObject::connect(zelmora, &ZelmoraManager::changed, context, onChange));
  if (auto* kh = providers->read<KhManager>())
    out.push_back(QObject::connect(kh, &KhManager::changed, context, onChange));
  return out;
}

bool providedClockedIn(StoreProviders* providers, const QString& employeeId) {
  auto* timecard = providers ? providers->read<TimecardSession>() : nullptr;
  return timecard && timecard->isClockedIn(employeeId);
}

}  // namespace kestrio
