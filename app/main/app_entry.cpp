// The module's exported entry point, called once by the host.
#include <QMainWindow>

#include "app/main/root_view.h"
#include "kestrio/host_api.h"

extern "C" __attribute__((visibility("default"))) int kestrio_app_main(const kestrio::HostInterface* host) {
  if (host == nullptr || host->window == nullptr || host->frame == nullptr) return 2;
  host->window->setCentralWidget(new kestrio::app::RootView(host->window));
  const kestrio::WindowFrameTable& frame = *host->frame;
  frame.setMinimumSize(200, 100);
  frame.setSize(1024, 768);
  frame.center();
  frame.setTitle("Kestrio");
  frame.show();
  return 0;
}
