/*
 * Fills a table of permission sets per scope once, on the first call of `I()`, and answers every
 * later question by lookup.
 */
#include "app/services/access/policy_service.h"

namespace kestrio {

PolicyService::PolicyService() {
  scopes_.insert(QStringLiteral("org:default"),
                 {Permission("org.view"), Permission("store.manage"), Permission("store.view")});
  scopes_.insert(QStringLiteral("store:demo"),
                 {Permission::enterApp("orders"), Permission::exitApp(), Permission::enterApp("inventory"),
                  Permission("store.exit"), Permission("station.switch")});
}

const PolicyService& PolicyService::I() {
  static const PolicyService instance;
  return instance;
}

bool PolicyService::can(const QString& scope, const Permission& permission) const {
  auto it = scopes_.constFind(scope);
  // Scope and permission must both match exactly; there are no wildcards, so "org:*" finds nothing
  // even though "org:default" exists.
  return it != scopes_.constEnd() && it->contains(permission);
}

}  // namespace kestrio
