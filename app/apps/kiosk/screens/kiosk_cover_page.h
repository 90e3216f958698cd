#pragma once
// The kiosk's cover, waiting for the next guest's tap.
#include "app/apps/kiosk/screens/self_service_cover_page.h"

namespace kestrio {

class KioskCoverPage : public SelfServiceCoverPage {
 public:
  KioskCoverPage(QString storeId, SelfServiceCoverDeps deps, QWidget* parent = nullptr)
      : SelfServiceCoverPage(self_service::SelfServiceApp::kiosk, std::move(storeId), std::move(deps), {}, parent) {}
};

}  // namespace kestrio
