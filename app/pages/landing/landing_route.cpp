#include "app/pages/landing/landing_route.h"

#include "app/pages/landing/landing_backend.h"
#include "app/pages/landing/landing_page.h"
#include "app/pages/landing/landing_request_list.h"

namespace kestrio {

QWidget* buildLandingPage(supabase::SupabaseClient& client, Router& router) {
  auto* backend = new SupabaseLandingBackend(client);
  auto* page = new LandingPage(*backend, router, landingRequestList(client));
  // Made before the page, it goes with the page (its last child).
  backend->setParent(page);
  return page;
}

}  // namespace kestrio
