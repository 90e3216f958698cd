#pragma once
// The store-request list in the landing page's signed-in body, fed by each load.
#include "app/pages/landing/landing_page.h"

namespace kestrio {
namespace supabase {
class SupabaseClient;
}

LandingPage::RequestListFactory landingRequestList(supabase::SupabaseClient& client);

}  // namespace kestrio
