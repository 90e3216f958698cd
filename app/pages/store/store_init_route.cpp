/*
 * Connects the store home page to the store it runs in. The boundary found from the shell supplies
 * context, providers and last-store service, the route adds navigation and sign-in, and the
 * finished page is wrapped in a scanner listener. Access checks run through a PIN pad whose
 * verdict tells a closed pad from a refusal.
 */
#include "app/pages/store/store_init_route.h"

#include <QPointer>

#include "app/apps/orders/page/qr_order_scanner.h"
#include "app/pages/store/store_init_page.h"
#include "app/services/access/store_access.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/store/store_providers.h"
#include "app/shell/store_shell.h"
#include "app/store/store_boundary.h"
#include "app/theme/store_look.h"

namespace kestrio {
StoreBoundary* boundaryOfShell(StoreShell& shell) {
  // The shell is built before the boundary adopts it; the look it reads belongs to the
  // boundary from the start.
  StoreBoundary* boundary = StoreBoundary::above(&shell);
  return boundary ? boundary : StoreBoundary::above(&shell.look());
}

// Returns the listener around the page, or null while the store has no context.
QWidget* createStoreInitPage(StoreShell& shell, StoreHomeRouteServices services) {
  StoreBoundary* boundary = boundaryOfShell(shell);
  if (!boundary || !boundary->session() || !boundary->session()->context()) return nullptr;
  StoreHomeDeps deps;
  deps.shell = &shell;
  deps.context = boundary->session()->context();
  deps.providers = boundary->providers();
  // Leaving the store forgets it where the store session kept it.
  deps.lastStore = boundary->session()->lastStore();
  deps.go = std::move(services.go);
  deps.goWithExtra = std::move(services.goWithExtra);
  deps.auth = services.auth;
  deps.otp = services.otp;
  // Without this service openDrawer stays empty and the page answers by itself.
  if (auto* receipts = boundary->providers()->read<StoreReceiptPrinting>()) {
    deps.openDrawer = [receipts]() -> QCoro::Task<DrawerResult> {
      PrintResult kick = co_await ReceiptPrintService::openDrawer(receipts->context());
      if (kick.ok()) co_return DrawerResult::success(DrawerOutcome::opened, {});
      co_return DrawerResult::failure(
          kick.outcome() == PrintOutcome::noPrinter ? DrawerOutcome::noPrinter : DrawerOutcome::failed,
          kick.message());
    };
  }
  auto* page = new StoreInitPage(std::move(deps));
  // A scan can arrive after the page is gone; the pointer is then null and the code is dropped.
  QPointer<StoreInitPage> home(page);
  return new QrScannerListener(
      [home](const QString& code) {
        if (home) QCoro::connect(home->onOrderCode(code), home.data(), [] {});
      },
      page);
}

// Closed and refused both become false.
StoreAccessRequest storeAccessRequest(const StoreContext& context, QWidget* host, OneTimeCodeClient* otp) {
  return [ask = storeAccessAsk(context, host, otp)](QString appKey) -> QCoro::Task<bool> {
    co_return co_await ask(std::move(appKey)) == StoreAccessVerdict::granted;
  };
}

// The context is held by reference and must outlive the returned function; the host may go
// earlier.
StoreAccessAsk storeAccessAsk(const StoreContext& context, QWidget* host, OneTimeCodeClient* otp) {
  QPointer<QWidget> guard(host);
  return [&context, guard, otp](QString appKey) -> QCoro::Task<StoreAccessVerdict> {
    // Shared, because the pad is moved away yet its closing must be seen here.
    auto closed = std::make_shared<bool>(false);
    PinPadPrompt pad = [&context, guard, otp, closed](QString key) -> QCoro::Task<std::optional<QString>> {
      // A vanished host leaves closed unset, so the verdict is refused.
      if (!guard) co_return std::nullopt;
      std::optional<QString> answer = co_await showPinPadDialog(guard, std::move(key), storePinPadAccess(context, otp));
      if (!answer) *closed = true;
      co_return answer;
    };
    const auto answer = co_await requestStoreAccess(context, std::move(appKey), std::move(pad));
    if (answer.ok() && answer.value().granted) co_return StoreAccessVerdict::granted;
    co_return *closed ? StoreAccessVerdict::closed : StoreAccessVerdict::refused;
  };
}

}  // namespace kestrio
