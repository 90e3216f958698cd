/*
 * Wires the hardware section to the open store's settings, preferences and station name. Without a
 * boundary, session or providers it builds nothing.
 */
#include "app/pages/store/hardware_route.h"

#include <QPointer>

#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/pages/store/store_init_route.h"
#include "app/platform/preferences.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/shell/store_shell.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"

namespace kestrio {

QWidget* createHardwareRoute(StoreShell& shell, std::function<void()> back) {
  StoreBoundary* boundary = boundaryOfShell(shell);
  if (!boundary || !boundary->session() || !boundary->providers()) return nullptr;
  StoreProviders& providers = *boundary->providers();
  // The station callback can be called after the context is gone, so it holds a guarded pointer
  // and then answers with an empty string, as it does when no station is set.
  QPointer<StoreContext> context(boundary->session()->context());
  HardwareEditSub::Deps deps;
  deps.station = [context] { return context ? context->station().value_or(QString()) : QString(); };
  deps.commSettings = providers.read<poslink::CommSettingViewModel>();
  deps.preferences = providers.read<Preferences>();
  deps.back = std::move(back);
  return new HardwareEditSub(std::move(deps));
}

}  // namespace kestrio
