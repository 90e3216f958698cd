#pragma once
// The gate in front of every protected action of a store. It grants on behalf of the
// pinned or the current server when either is authorised for the app key, and
// otherwise asks the PIN pad.
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

enum class AccessOutcome { granted, refused, misconfigured };

struct AccessAnswer {
  bool granted = false;
  std::optional<QString> employeeId;  // on whose behalf the action runs; may be absent or ""
};

// What a check reads of the open store.
struct AccessInputs {
  std::optional<QString> pinnedServer;
  std::optional<QString> server;
  std::optional<Json> workflowData;  // the "workflow" document's data; none when missing
  Json usersData;                    // the "users" document's data
};

// Opens the PIN pad titled for the key and resolves when it closes: none when it was
// closed or cancelled, AuthManager::kOtpVerified after a one-time-code confirmation of
// the signed-in account, otherwise the id of the authorised employee.
using PinPadPrompt = std::function<QCoro::Task<std::optional<QString>>(QString appKey)>;

class AuthManager {
 public:
  static inline const QString kOtpVerified = QStringLiteral("__otp_verified__");

  // The registry has a record for the key (exact) and its `is_app` is true.
  static bool requiresAuth(const QString& appKey);

  // Fails (misconfigured) when the workflow's `no_auth` is missing or not a boolean:
  // nothing is granted and no pad opens.
  static QCoro::Task<Result<AccessOutcome, AccessAnswer>> requestAccess(AccessInputs inputs, QString appKey,
                                                                        PinPadPrompt pad);
};

}  // namespace kestrio
