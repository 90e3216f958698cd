#pragma once
// The two review consoles as the route table builds them.
#include <QString>
#include <optional>

class QWidget;

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class Router;

// "/admin/store-requests"; back goes to the platform console when nothing is behind it.
QWidget* buildStoreRequestsPage(supabase::SupabaseClient& client, Router& router);
// "/orgs/<orgId>/store-requests" with the optional query "name"; back goes to the
// organisation's stores when nothing is behind it.
QWidget* buildOrgStoreRequestsPage(supabase::SupabaseClient& client, Router& router, const QString& orgId,
                                   const std::optional<QString>& orgName);

}  // namespace kestrio
