/*
 * Keeps a station's kitchen-display session in step with the "kds" settings document. The
 * constructor and every later change of that document run the same update, which creates the
 * session when the station is enabled and drops it when not. A business-day reload is passed on to
 * the session if there is one.
 */
#include "app/services/kds/kds_session_manager.h"

#include "app/state/settings_documents.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {
const QString kKdsSessionManagerTag = QStringLiteral("KdsSessionManager");
}  // namespace

KdsSessionManager::KdsSessionManager(QString station, QString storeId, KdsSession::Deps deps)
    : station_(std::move(station)), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  connect(&deps_.documents.kds(), &SettingSession::changed, this, &KdsSessionManager::updateSessions);
  updateSessions();
}

KdsSessionManager::~KdsSessionManager() { dispose(); }

// The station name doubles as the display id; an empty result means the display is off.
QString KdsSessionManager::kdsIdForStation(const Json& kdsDocument, const QString& station) {
  const Json& stations = settings::member(settings::member(kdsDocument, "data"), "stations");
  const Json& entry = settings::member(stations, station.toStdString());
  return entry.is_object() && settings::isTrue(settings::member(entry, "enabled")) ? station : QString();
}

void KdsSessionManager::updateSessions() {
  if (disposed_) return;
  const QString kdsId = kdsIdForStation(deps_.documents.kds().curr(), station_);
  if (kdsId.isEmpty() && session_) {
    // Cuts the signal link first, so nothing the session emits while being destroyed is passed on.
    session_->disconnect(this);
    session_.reset();
    logd(kKdsSessionManagerTag, QStringLiteral("KDS Manager: Disabled KDS for station %1").arg(station_));
    emit changed();
    return;
  }
  // A running session is kept when other settings change, so its jobs stay.
  if (!kdsId.isEmpty() && !session_ && !station_.isEmpty()) {
    session_ = std::make_unique<KdsSession>(kdsId, station_, storeId_, deps_);
    connect(session_.get(), &KdsSession::changed, this, &KdsSessionManager::changed);
    logd(kKdsSessionManagerTag, QStringLiteral("KDS Manager: Enabled KDS for station %1 with KDS ID: %2").arg(station_, kdsId));
  }
  emit changed();
}

QCoro::Task<ReloadResult> KdsSessionManager::reloadForBizDay() {
  // With the display off there is nothing to reload, which counts as success.
  if (!session_) co_return ReloadResult::success(ReloadOutcome::reloaded, {});
  co_return co_await session_->resetForNewBusinessDay();
}

void KdsSessionManager::dispose() {
  if (disposed_) return;
  disposed_ = true;
  disconnect(&deps_.documents.kds(), nullptr, this, nullptr);
  session_.reset();
}

}  // namespace kestrio
