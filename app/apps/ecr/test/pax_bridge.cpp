/*
 * Joins the simulated terminal to the app's terminal objects: the constructor writes the link
 * preferences, registers three host channel groups on one messenger, then fills the providers that
 * paxService() builds on.
 */
#include "app/apps/ecr/test/pax_bridge.h"

#include "app/apps/ecr/pax_service.h"
#include "app/platform/local_box.h"
#include "app/services/terminal/poslink_providers.h"

namespace kestrio::testing {

PaxBridge::PaxBridge() {
  prefs = std::make_unique<Preferences>(LocalBox::openFile(prefsDir.filePath("prefs.db"), "prefs"));
  prefs->setInt("TYPE", 1);
  prefs->setString("IP", "127.0.0.1");
  prefs->setString("PORT", "10009");
  POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, &batchHost);
  // Comes last, since it dereferences prefs and uses the link values written above.
  for (const poslink::PoslinkProvider& p : poslink::getPoslinkProviders(messenger, *prefs)) p.provide(providers);
}

std::unique_ptr<PaxOperations> PaxBridge::paxService() { return std::make_unique<PaxService>(providers, messenger); }

}  // namespace kestrio::testing
