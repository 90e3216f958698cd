#include "app/services/terminal/store_terminal_link.h"

namespace kestrio {

StoreTerminalLink::StoreTerminalLink(StoreProviders& providers, BinaryMessenger& messenger)
    : providers_(providers), messenger_(messenger), setApi_(messenger) {}

}  // namespace kestrio
