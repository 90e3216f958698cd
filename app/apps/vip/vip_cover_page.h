#pragma once
// The VIP app's cover: a tap opens the check-in page its host names.
#include "app/apps/waiting/guest_cover_page.h"

namespace kestrio {

class VipCoverPage : public GuestCoverPage {
  Q_OBJECT
 public:
  // checkIn: a new check-in page for the next guest.
  VipCoverPage(GuestCoverDeps deps, std::function<QWidget*()> checkIn, QWidget* parent = nullptr);

  static GuestCoverConfig config(std::function<QWidget*()> checkIn);
};

}  // namespace kestrio
