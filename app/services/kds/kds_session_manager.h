#pragma once
// Decides from the "kds" document whether this station is a kitchen display and keeps
// its KdsSession accordingly; resets the session when the business day changes.
#include <QObject>
#include <QString>
#include <memory>

#include "app/services/kds/kds_session.h"
#include "app/state/store/biz_day_reloadable.h"
#include "app/state/store/store_parts.h"

namespace kestrio {

class KdsSessionManager : public QObject, public StoreServicePart, public BizDayReloadable {
  Q_OBJECT
 public:
  // An empty station is no kitchen display. Deps are handed to each session it makes.
  KdsSessionManager(QString station, QString storeId, KdsSession::Deps deps);
  ~KdsSessionManager() override;

  KdsSession* session() const { return session_.get(); }

  // The rollover controller calls this when a new business day begins: the station's
  // list and local copy are cleared and the new day's pending jobs read.
  QCoro::Task<ReloadResult> reloadForBizDay() override;
  void dispose() override;

  // The station's KDS id: its name when the "kds" document enables it, else empty.
  static QString kdsIdForStation(const Json& kdsDocument, const QString& station);

 signals:
  void changed();

 private:
  void updateSessions();

  QString station_;
  QString storeId_;
  KdsSession::Deps deps_;
  std::unique_ptr<KdsSession> session_;
  bool disposed_ = false;
};

}  // namespace kestrio
