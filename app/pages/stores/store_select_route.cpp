/*
 * Joins the page to the backend and ties the lifetime of its directory to it.
 */
#include "app/pages/stores/store_select_route.h"

#include <memory>

#include "app/pages/stores/store_directory.h"
#include "app/pages/stores/store_select_page.h"
#include "app/platform/preferences.h"
#include "app/state/store/station_session_service.h"

namespace kestrio {
namespace {

// As a QObject child of the page it is deleted by the base class destructor, after the page's own
// members, so the directory reference held by StoreSelectPage stays valid to the end.
class DirectoryOwner : public QObject {
 public:
  DirectoryOwner(std::unique_ptr<StoreDirectory> directory, QObject* page)
      : QObject(page), directory_(std::move(directory)) {}

 private:
  std::unique_ptr<StoreDirectory> directory_;
};

}  // namespace

QWidget* buildStoreSelectPage(supabase::SupabaseClient& client, AuthSessionSource* auth, Router& router) {
  auto directory = std::make_unique<SupabaseStoreDirectory>(client);
  auto* page = new StoreSelectPage(
      *directory, auth, [] { return StationSessionService::I().clearLastStore(); }, preferences(), router);
  new DirectoryOwner(std::move(directory), page);
  return page;
}

}  // namespace kestrio
