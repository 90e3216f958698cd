#pragma once
// Store selection over the backend client, the station's kept store and preferences.
class QWidget;

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class AuthSessionSource;
class Router;

QWidget* buildStoreSelectPage(supabase::SupabaseClient& client, AuthSessionSource* auth, Router& router);

}  // namespace kestrio
