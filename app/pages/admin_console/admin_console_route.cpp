#include "app/pages/admin_console/admin_console_route.h"

#include "app/pages/admin_console/admin_home_page.h"
#include "app/pages/admin_console/manage_orgs_page.h"
#include "app/pages/admin_console/manage_users_page.h"
#include "app/pages/admin_console/platform_settings_page.h"
#include "app/router/router.h"

namespace kestrio {
namespace {
ConsoleNav consoleNavOf(Router& router) {
  Router* r = &router;
  ConsoleNav nav;
  nav.go = [r](const QString& location) { r->go(location); };
  nav.push = [r](const QString& location) { r->push(location); };
  nav.back = [r] { return r->back(); };
  nav.canGoBack = [r] { return r->canGoBack(); };
  return nav;
}
}  // namespace

QWidget* buildAdminHomePage(supabase::SupabaseClient& client, AuthSessionSource* auth, Router& router) {
  return new AdminHomePage(client, auth, consoleNavOf(router));
}

QWidget* buildManageOrgsPage(supabase::SupabaseClient& client, Router& router) {
  return new ManageOrgsPage(client, consoleNavOf(router));
}

QWidget* buildManageUsersPage(supabase::SupabaseClient& client, Router& router) {
  return new ManageUsersPage(client, consoleNavOf(router));
}

QWidget* buildPlatformSettingsPage(supabase::SupabaseClient& client, Router& router) {
  return new PlatformSettingsPage(client, consoleNavOf(router));
}

}  // namespace kestrio
