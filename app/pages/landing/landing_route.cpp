#include "app/pages/landing/landing_route.h"

#include "app/pages/landing/landing_backend.h"
#include "app/pages/landing/landing_page.h"

namespace kestrio {

QWidget* buildLandingPage(supabase::SupabaseClient& client, Router& router) {
  auto* backend = new SupabaseLandingBackend(client);
  // TODO(#7): the store-request list (app/pages/requests/) goes into the factory slot here.
  auto* page = new LandingPage(*backend, router, {});
  // Made before the page, it goes with the page (its last child).
  backend->setParent(page);
  return page;
}

}  // namespace kestrio
