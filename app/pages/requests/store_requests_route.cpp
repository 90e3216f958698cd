/*
 * Builds the two request pages, handing over a back action that tries the router's history first
 * and goes to a fixed path if there is none.
 */
#include "app/pages/requests/store_requests_route.h"

#include "app/pages/requests/store_requests_console.h"
#include "app/router/router.h"

namespace kestrio {

QWidget* buildStoreRequestsPage(supabase::SupabaseClient& client, Router& router) {
  Router* r = &router;
  return new StoreRequestsPage(&client, [r] {
    if (!r->back()) r->go(QStringLiteral("/admin/login"));
  });
}

QWidget* buildOrgStoreRequestsPage(supabase::SupabaseClient& client, Router& router, const QString& orgId,
                                   const std::optional<QString>& orgName) {
  Router* r = &router;
  // orgId is copied because the action runs after the caller's reference may be gone.
  return new OrgStoreRequestsPage(&client, orgId, orgName, [r, orgId] {
    if (!r->back()) r->go(QStringLiteral("/orgs/%1/stores").arg(orgId));
  });
}

}  // namespace kestrio
