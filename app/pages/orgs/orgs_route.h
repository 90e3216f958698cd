#pragma once
// The organisation pages as the route table builds them.
#include <QString>
#include <optional>

class QWidget;

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class Router;

// "/orgs"; back goes to "/landing" when nothing is behind it.
QWidget* buildOrgsHome(supabase::SupabaseClient& client, Router& router);
// "/orgs/<orgId>/stores"; back goes to "/orgs".
QWidget* buildStoresHome(supabase::SupabaseClient& client, Router& router, const QString& orgId);
// "/orgs/<orgId>/members"; back returns to the stores home.
QWidget* buildOrgMembersPage(supabase::SupabaseClient& client, Router& router, const QString& orgId);
// "/orgs/<orgId>/stores/<storeId>/settings" with the optional query "name"; back
// returns to the stores home.
QWidget* buildStoreSettingsPage(supabase::SupabaseClient& client, Router& router, const QString& orgId,
                                const QString& storeId, const std::optional<QString>& name);

}  // namespace kestrio
