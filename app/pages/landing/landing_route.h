#pragma once
// The landing page over the backend client, with the store-request list.
class QWidget;

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class Router;

QWidget* buildLandingPage(supabase::SupabaseClient& client, Router& router);

}  // namespace kestrio
