#include "app/pages/store_boundary_factory.h"

#include <QVBoxLayout>

#include "app/apps/caller_id/store_caller_id.h"
#include "app/pages/store/store_init_route.h"
#include "app/pages/store_money.h"
#include "app/platform/preferences.h"
#include "app/shell/store_shell.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_context_look.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/store/store_parts_factory.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

StoreBoundaryFactory makeStoreBoundaryFactory(StoreBoundaryWiring wiring) {
  return [w = std::move(wiring)](const QString& storeId, StoreShellBuilder buildShell) -> QWidget* {
    StoreSession::Deps deps{w.parts, w.backend, w.clock, w.timers, w.lastStore, w.openBox};
    OneTimeCodeClient* otp = w.otp;
    CallerIdService* callerId = w.callerId;
    // A call's order opens over the screen the call came in on.
    auto open = w.push ? w.push : w.go;
    // The shell sits in a frame that also holds its look, so both go with the store.
    auto shell = [storeId, buildShell, otp, callerId, open](StoreProviders& providers, QWidget* parent) -> QWidget* {
      StoreContext* context = providers.read<StoreContext>();
      auto* frame = new QWidget(parent);
      auto* layout = new QVBoxLayout(frame);
      layout->setContentsMargins(0, 0, 0, 0);
      StoreShellInputs inputs;
      inputs.storeId = storeId;
      inputs.look = new StoreContextLook(*context, frame);
      inputs.askAccess = storeAccessAsk(*context, frame, otp);
      if (callerId) {
        inputs.layer = callerIdLayer(storeCallerId(*callerId, providers, preferences(), open));
        // The hardware page's caller-ID panel works on the same reader.
        providers.provide(*callerId);
      }
      StoreShell* storeShell = buildShell(std::move(inputs));
      layout->addWidget(storeShell);
      // The screens below read the store's theme like its other objects.
      if (storeShell) providers.provide(storeShell->themeNotifier());
      return frame;
    };
    // The boundary's own snack bars (the business-day delay) float over it, clear of the
    // screens' footers and the home's status bar with the cash drawer riding on it.
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto* snacks = new SnackBarHost(holder, ui::metrics::footerHeight + 24);
    holderLayout->addWidget(new StoreBoundary(storeId, std::move(deps), std::move(shell),
                                              StoreBoundary::Navigation{w.location, w.go}, snacks, provideStoreMoney,
                                              holder));
    return holder;
  };
}

}  // namespace kestrio
