#pragma once
// The kiosk's cover, waiting for the next guest's tap.
#include "app/apps/kiosk/screens/self_service_cover_page.h"

namespace kestrio {

class KioskCoverPage : public SelfServiceCoverPage {
  Q_OBJECT
 public:
  KioskCoverPage(QString storeId, SelfServiceCoverDeps deps, QWidget* parent = nullptr);
};

}  // namespace kestrio
