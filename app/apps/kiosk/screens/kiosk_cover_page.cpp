/*
 * Fixes the shared self-service cover to the kiosk variant, with an empty chip callback.
 */
#include "app/apps/kiosk/screens/kiosk_cover_page.h"

namespace kestrio {

KioskCoverPage::KioskCoverPage(QString storeId, SelfServiceCoverDeps deps, QWidget* parent)
    : SelfServiceCoverPage(self_service::SelfServiceApp::kiosk, std::move(storeId), std::move(deps), {}, parent) {}

}  // namespace kestrio
