#pragma once
// A station's PAX link for tests and screenshots: the simulated terminal behind the
// program's terminal bridge (Set, Transaction and Batch groups), the messenger between
// them, the station's link preferences (TCP to 127.0.0.1:10009) and the open store's
// terminal SDK objects over them.
#include <QTemporaryDir>
#include <memory>

#include "app/apps/ecr/pax_operations.h"
#include "app/platform/preferences.h"
#include "app/state/store/store_providers.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::testing {

struct PaxBridge {
  PaxBridge();
  // A PAX service over the bridge, as the store makes one per operation.
  std::unique_ptr<PaxOperations> paxService();

  QTemporaryDir prefsDir;
  std::unique_ptr<Preferences> prefs;
  terminal::SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkSet::POSLinkPluginSet setHost{session};
  POSLinkTransaction::POSLinkPluginTransaction transactionHost{session};
  POSLinkBatch::POSLinkPluginBatch batchHost{session};
  host::HostMessenger messenger;
  StoreProviders providers;
};

}  // namespace kestrio::testing
