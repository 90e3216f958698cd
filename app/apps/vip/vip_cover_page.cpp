/*
 * Supplies the generic guest cover with the VIP texts and the factory for the check-in page.
 */
#include "app/apps/vip/vip_cover_page.h"

namespace kestrio {

GuestCoverConfig VipCoverPage::config(std::function<QWidget*()> checkIn) {
  GuestCoverConfig c;
  c.title = QStringLiteral("VIP Check-In");
  c.emblem = QStringLiteral("☆");
  c.prompt = QStringLiteral("Tap anywhere to\ncheck in as VIP");
  c.note = QStringLiteral("Earn points and rewards\nwith every visit");
  c.guestPage = std::move(checkIn);
  return c;
}

// config is static because it runs before the base class exists; the factory is moved along, not
// copied.
VipCoverPage::VipCoverPage(GuestCoverDeps deps, std::function<QWidget*()> checkIn, QWidget* parent)
    : GuestCoverPage(config(std::move(checkIn)), std::move(deps), parent) {
  setObjectName(QStringLiteral("vipCoverPage"));
}

}  // namespace kestrio
