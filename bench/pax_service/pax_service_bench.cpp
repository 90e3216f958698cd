// A card sale through the PAX service on the simulated terminal with no delay: the
// link applied from the store's settings and the handshake, the credit request
// built from the store's table, the bridge's worker, the reply filled into the
// store's response table and mapped into the payment's result. Sales per second.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QTemporaryDir>

#include "app/apps/ecr/pax_service.h"
#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/services/terminal/poslink_providers.h"
#include "app/state/store/store_providers.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace {

void BM_PaxCardSale(benchmark::State& state) {
  QTemporaryDir dir;
  kestrio::Preferences prefs(kestrio::LocalBox::openFile(dir.filePath("prefs.db"), "prefs"));
  prefs.setInt("TYPE", 1);
  prefs.setString("IP", "127.0.0.1");
  kestrio::terminal::SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session(library);
  POSLinkSet::POSLinkPluginSet setHost(session);
  POSLinkTransaction::POSLinkPluginTransaction transactionHost(session);
  kestrio::host::HostMessenger messenger;
  POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  kestrio::StoreProviders providers;
  for (const auto& p : kestrio::poslink::getPoslinkProviders(messenger, prefs)) p.provide(providers);
  kestrio::PaxService pax(providers, messenger);
  for (auto _ : state) {
    if (!QCoro::waitFor(pax.ensureConnection())) state.SkipWithError("no handshake");
    const kestrio::EcrTransactionResult sale = QCoro::waitFor(pax.processSale("1250", std::nullopt));
    if (!sale.success) state.SkipWithError("the sale was not approved");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaxCardSale);

}  // namespace
