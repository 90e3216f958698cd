#pragma once
// The sign-in page over the backend client's auth, the station's preferences and Qt timers.
class QWidget;

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class Router;

QWidget* buildSignInPage(supabase::SupabaseClient& client, Router& router);

}  // namespace kestrio
