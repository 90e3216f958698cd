/*
 * Looks up a partner's document and requests by their types in the store's providers and packs
 * them, with the frame, the stations, the printers and the way back, into the value a partner's
 * page works over.
 */
#pragma once
// A delivery partner's page dependencies from the admin host's context: none outside an
// open store, or without the partner's document or requests.
#include <optional>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/delivery_partner/partner_pane_deps.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"

namespace kestrio {

template <class Document, class Api>
std::optional<PartnerPageDeps<Api>> partnerPageDeps(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return std::nullopt;
  auto* document = context.providers->read<Document>();
  auto* api = context.providers->read<Api>();
  if (!document || !api) return std::nullopt;
  PartnerPageDeps<Api> deps;
  deps.panes.shell = context.shell;
  deps.panes.document = document;
  deps.panes.users = &context.context->documents().users();
  deps.panes.printers = &context.context->documents().printers();
  deps.panes.api = api;
  // Not checked like the document and the requests: without a sync service the page still opens.
  deps.panes.sync = context.providers->read<SettingsSyncService>();
  deps.panes.storeId = context.storeId;
  // Copied, so that the back action refers to nothing in the context, which is passed by reference
  // and may be gone when it runs.
  auto go = context.go;
  const QString home = adminHomeLocation(context.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  return deps;
}

}  // namespace kestrio
