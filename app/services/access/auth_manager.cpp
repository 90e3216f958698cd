/*
 * Decides an access request in a fixed order, in which the first rule that applies ends the
 * coroutine. A usable `no_auth` setting comes first, then whether the key needs authorisation,
 * then the pinned server, then the current one. Only when none of these settles it is the PIN pad
 * awaited, and its answer decides.
 */
#include "app/services/access/auth_manager.h"

#include "app/data/app_utils.h"
#include "app/domain/access/auth_utils.h"

namespace kestrio {

bool AuthManager::requiresAuth(const QString& appKey) {
  return hasApp(appKey) && getApp(appKey).isApp == AppAccess::yes;
}

QCoro::Task<Result<AccessOutcome, AccessAnswer>> AuthManager::requestAccess(AccessInputs in, QString key,
                                                                            PinPadPrompt pad) {
  using R = Result<AccessOutcome, AccessAnswer>;
  // Points into `in`, which the coroutine holds by value, so it stays valid without copying the
  // JSON.
  const Json* noAuth = nullptr;
  if (in.workflowData && in.workflowData->is_object()) {
    auto it = in.workflowData->find("no_auth");
    if (it != in.workflowData->end()) noAuth = &*it;
  }
  if (noAuth == nullptr || !noAuth->is_boolean())
    co_return R::failure(AccessOutcome::misconfigured, "workflow setting no_auth is missing or not a boolean");
  if (noAuth->get<bool>()) co_return R::success(AccessOutcome::granted, {true, in.pinnedServer});

  const QString current = in.server.value_or(QString());
  // Here the answer names the current server, even when another one is pinned; with none it is an
  // empty string, not an absent value.
  if (!requiresAuth(key)) co_return R::success(AccessOutcome::granted, {true, current});

  const QString pinned = in.pinnedServer.value_or(QString());
  if (!pinned.isEmpty() && auth_utils::isAuthorizedEmployee(in.usersData, pinned, key))
    co_return R::success(AccessOutcome::granted, {true, pinned});
  // The same id is not checked twice, as a second check would give the same refusal.
  if (!current.isEmpty() && current != pinned && auth_utils::isAuthorizedEmployee(in.usersData, current, key))
    co_return R::success(AccessOutcome::granted, {true, current});

  // A caller may pass an empty prompt; the request is then refused instead of calling it.
  if (!pad) co_return R::success(AccessOutcome::refused, {false, std::nullopt});
  const std::optional<QString> fromPad = co_await pad(key);
  if (!fromPad || fromPad->isEmpty()) co_return R::success(AccessOutcome::refused, {false, std::nullopt});
  // The marker is not an employee id, so it must be caught before the last line would return it as
  // one.
  if (*fromPad == kOtpVerified) co_return R::success(AccessOutcome::granted, {true, current});
  co_return R::success(AccessOutcome::granted, {true, *fromPad});
}

}  // namespace kestrio
