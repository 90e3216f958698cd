#pragma once
// The platform console's pages as the route table builds them.
#include <QString>
#include <optional>

class QWidget;

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class AuthSessionSource;
class Router;

// "/admin/login"; back goes to "/landing" when nothing is behind it.
QWidget* buildAdminHomePage(supabase::SupabaseClient& client, AuthSessionSource* auth, Router& router);
QWidget* buildManageOrgsPage(supabase::SupabaseClient& client, Router& router);
QWidget* buildManageUsersPage(supabase::SupabaseClient& client, Router& router);
QWidget* buildPlatformSettingsPage(supabase::SupabaseClient& client, Router& router);

}  // namespace kestrio
