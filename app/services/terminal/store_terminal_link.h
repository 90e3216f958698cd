#pragma once
// The open store's link to its card terminal: the Set group the processing dialog's
// Cancel goes to, and what a PAX service made for each operation runs over
// (makePaxService, app/apps/ecr/pax_service.h).
#include "app/poslink2/channels/poslink_set_api.h"

namespace kestrio {

class BinaryMessenger;
class StoreProviders;

class StoreTerminalLink {
 public:
  // The providers and the messenger outlive the store, and so this.
  StoreTerminalLink(StoreProviders& providers, BinaryMessenger& messenger);

  poslink::POSLinkSetApi& setApi() { return setApi_; }
  // The terminal channels, for the register's batch close across stations.
  BinaryMessenger& messenger() { return messenger_; }
  // The open store's link settings and field tables, for a PAX service.
  StoreProviders& providers() { return providers_; }

 private:
  StoreProviders& providers_;
  BinaryMessenger& messenger_;
  poslink::POSLinkSetApi setApi_;
};

}  // namespace kestrio
