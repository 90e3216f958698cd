/*
 * Gives the open store's station, or nullopt when there is no store context.
 */
#include "app/apps/admin/hardware_edit/device_panel_deps.h"

#include "app/state/store/store_context.h"

namespace kestrio {

std::optional<QString> DevicePanelDeps::station() const {
  if (!context) return std::nullopt;
  return context->station();
}

}  // namespace kestrio
