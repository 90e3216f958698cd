// The module's exported entry point, called once by the host.
#include <QMainWindow>

#include "app/main/root_view.h"
#include "app/router/detached_task.h"
#include "app/shell/app_window_handle.h"
#include "kestrio/host_api.h"

extern "C" __attribute__((visibility("default"))) int kestrio_app_main(const kestrio::HostInterface* host) {
  if (host == nullptr || host->window == nullptr || host->frame == nullptr) return 2;
  kestrio::appWindowHandle().bind(host->frame);
  auto* root = new kestrio::app::RootView(host->window, host->messenger);
  host->window->setCentralWidget(root);
  // Start-up runs on the event loop; the window stays hidden until its last step.
  kestrio::runDetached(root->start());
  return 0;
}
