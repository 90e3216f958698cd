#pragma once
// The program's route table: every location, its page, guard and transition.
#include <functional>
#include <memory>

#include "app/shell/store_shell.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class AuthSessionSource;
class OneTimeCodeClient;
class Router;
class StationSessionAccess;

// Builds the open-store frame for a store id: opens the store, then builds the store
// shell over the store's look and access check and wraps it. Provided by the store
// session; without one the store routes say so.
using StoreShellBuilder = std::function<StoreShell*(StoreShellInputs inputs)>;
using StoreBoundaryFactory = std::function<QWidget*(const QString& storeId, StoreShellBuilder buildShell)>;

// What the pages reach outside themselves. Null members mean the program runs without
// that part: nobody is signed in, no store is kept, no store can open.
struct AppServices {
  AuthSessionSource* auth = nullptr;
  StationSessionAccess* station = nullptr;
  supabase::SupabaseClient* backend = nullptr;  // account-level pages read through it
  StoreBoundaryFactory storeBoundary;
  OneTimeCodeClient* otp = nullptr;  // the store home's exit check and its PIN pad's fallback
  // The guest pages' own backend client: the same address and key, its session in
  // memory only, so a guest's sign-in never touches the staff session. None: the guest
  // pages show what they would hold.
  std::function<std::unique_ptr<supabase::SupabaseClient>()> makeGuestClient;
  // The public site base address the guest pages are served under (a deployment
  // setting, empty when not configured): their payment return addresses fall back to it.
  QString publicWebBase;
};

// The router over the table; `services` must outlive it.
std::unique_ptr<Router> createRouter(AppServices& services);

}  // namespace kestrio
