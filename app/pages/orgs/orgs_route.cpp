/*
 * Creates the organisation pages and translates their navigation callbacks into router calls, so
 * that the pages need no knowledge of the router. The callbacks copy a plain pointer to the router
 * and run long after the builder has returned, so the router must outlive the pages. No parent is
 * passed to them here, which leaves placing the returned widget to the caller.
 */
#include "app/pages/orgs/orgs_route.h"

#include "app/pages/orgs/org_members_page.h"
#include "app/pages/orgs/orgs_home.h"
#include "app/pages/orgs/store_settings_page.h"
#include "app/pages/orgs/stores_home.h"
#include "app/router/router.h"

namespace kestrio {

QWidget* buildOrgsHome(supabase::SupabaseClient& client, Router& router) {
  Router* r = &router;
  OrgsHomeNav nav;
  nav.go = [r](const QString& location) { r->go(location); };
  nav.push = [r](const QString& location) { r->push(location); };
  nav.back = [r] { return r->back(); };
  return new OrgsHome(client, std::move(nav));
}

QWidget* buildStoresHome(supabase::SupabaseClient& client, Router& router, const QString& orgId) {
  Router* r = &router;
  StoresHomeNav nav;
  nav.go = [r](const QString& location) { r->go(location); };
  nav.push = [r](const QString& location) { r->push(location); };
  nav.back = [r] { return r->back(); };
  return new StoresHome(client, orgId, std::move(nav));
}

QWidget* buildOrgMembersPage(supabase::SupabaseClient& client, Router& router, const QString& orgId) {
  Router* r = &router;
  return new OrgMembersPage(client, orgId, [r, orgId] {
    // With no page to go back to, an orgId of "7" leads to /orgs/7/stores.
    if (!r->back()) r->go(QStringLiteral("/orgs/%1/stores").arg(orgId));
  });
}

QWidget* buildStoreSettingsPage(supabase::SupabaseClient& client, Router& router, const QString& orgId,
                                const QString& storeId, const std::optional<QString>& name) {
  Router* r = &router;
  StoreSettingsNav nav;
  nav.go = [r](const QString& location) { r->go(location); };
  nav.back = [r] { return r->back(); };
  return new StoreSettingsPage(client, orgId, storeId, name, std::move(nav));
}

}  // namespace kestrio
