#pragma once
// What the sign-in guards and the start route need of the backend client's auth:
// whether a session exists now, a change signal for every sign-in state event, and
// signing out. The backend client's auth is wired in behind it.
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include "kestrio/result.h"

namespace kestrio {

enum class SignOutOutcome { done, failed };
struct SignedOut {};
using SignOutResult = Result<SignOutOutcome, SignedOut>;

class AuthSessionSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~AuthSessionSource() override;

  virtual bool hasSession() const = 0;
  // Ends the local session at once (authStateChanged fires), then tells the backend.
  virtual QCoro::Task<SignOutResult> signOut() = 0;

 signals:
  void authStateChanged();
};

}  // namespace kestrio
