#pragma once
// The program's route table over a real backend client of the test gateway, in the
// window frame, with the store boundary the program opens stores with. Nobody is
// signed in at first; each opened store's id is kept in `opened`.
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/guards/test_station_session.h"
#include "app/pages/app_router.h"
#include "app/shell/app_window_handle.h"

namespace kestrio {

class AppFrame;
class OneTimeCodeClient;
class StationSessionService;
class Router;
class StoreBackend;
class SupabaseAuthSource;
class SupabaseStoreParts;
namespace supabase {
class SupabaseClient;
}

namespace testing {

struct RoutedProgram {
  RoutedProgram();
  ~RoutedProgram();

  QTemporaryDir dir;  // the storage root while the program lives
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<SupabaseAuthSource> auth;
  TestStationSession station;
  std::unique_ptr<StoreBackend> storeBackend;
  std::unique_ptr<SupabaseStoreParts> parts;
  std::unique_ptr<StationSessionService> lastStore;  // over this storage root's secure storage
  std::unique_ptr<OneTimeCodeClient> otp;  // the store home's exit check, as the program's
  QStringList opened;
  AppServices services;
  AppWindowHandle window;
  std::unique_ptr<Router> router;
  std::unique_ptr<AppFrame> frame;
};

}  // namespace testing
}  // namespace kestrio
