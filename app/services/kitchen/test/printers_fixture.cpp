/*
 * Loads a printers document into a session backed by a box file and returns that session only if
 * the load succeeded.
 */
#include "app/services/kitchen/test/printers_fixture.h"

#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/printers_settings_session.h"

namespace kestrio::testing {

std::shared_ptr<PrintersSettingsSession> loadedPrinters(const QString& path, Json data) {
  auto printers = std::make_shared<PrintersSettingsSession>(LocalBox::openFile(path, "store"));
  // Throws because ASSERT macros need a function returning void; an uncaught exception still fails
  // the test.
  if (!awaitTask(printers->load(Json{{"data", std::move(data)}}, false)).ok())
    throw std::runtime_error("printers document did not load");
  return printers;
}

}  // namespace kestrio::testing
