#pragma once
// What the landing page reads and writes, account-wide: the sign-in state, the five
// reads of a load, the profile save, the downloads bucket and sign-out.
#include <qcoro/qcorotask.h>
#include <QObject>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

enum class LandingOutcome { ok, failed };
using LandingRead = Result<LandingOutcome, Json>;
using LandingBytes = Result<LandingOutcome, QByteArray>;

class LandingBackend : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~LandingBackend() override;

  virtual bool signedIn() const = 0;
  // {id, email, phone} of the signed-in user; null when signed out.
  virtual Json currentUser() const = 0;

  virtual QCoro::Task<LandingRead> isSuperAdmin() = 0;
  // The user's user_profiles row (email, phone, display_name), or null.
  virtual QCoro::Task<LandingRead> profile(QString userId) = 0;
  virtual QCoro::Task<LandingRead> myOrgs() = 0;
  virtual QCoro::Task<LandingRead> myStores() = 0;
  // With each row's organizations(name), newest first.
  virtual QCoro::Task<LandingRead> storeRequests() = 0;
  virtual QCoro::Task<LandingRead> upsertProfile(QString displayName) = 0;
  virtual QCoro::Task<LandingBytes> downloadVersion() = 0;
  // The public address of a file in the "downloads" bucket.
  virtual QString downloadUrl(const QString& file) const = 0;
  virtual QCoro::Task<LandingRead> signOut() = 0;

 signals:
  // Every sign-in state event, with whether it carries a session.
  void signInChanged(bool signedIn);
};

class SupabaseLandingBackend final : public LandingBackend {
  Q_OBJECT
 public:
  explicit SupabaseLandingBackend(supabase::SupabaseClient& client, QObject* parent = nullptr);

  bool signedIn() const override;
  Json currentUser() const override;
  QCoro::Task<LandingRead> isSuperAdmin() override;
  QCoro::Task<LandingRead> profile(QString userId) override;
  QCoro::Task<LandingRead> myOrgs() override;
  QCoro::Task<LandingRead> myStores() override;
  QCoro::Task<LandingRead> storeRequests() override;
  QCoro::Task<LandingRead> upsertProfile(QString displayName) override;
  QCoro::Task<LandingBytes> downloadVersion() override;
  QString downloadUrl(const QString& file) const override;
  QCoro::Task<LandingRead> signOut() override;

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace kestrio
