#include "app/services/terminal/store_terminal_link.h"

#include "app/apps/ecr/pax_service.h"

namespace kestrio {

StoreTerminalLink::StoreTerminalLink(StoreProviders& providers, BinaryMessenger& messenger)
    : providers_(providers), messenger_(messenger), setApi_(messenger) {}

std::unique_ptr<PaxOperations> StoreTerminalLink::makePaxService() {
  return std::make_unique<PaxService>(providers_, messenger_);
}

}  // namespace kestrio
