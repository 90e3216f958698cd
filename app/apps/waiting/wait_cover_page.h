#pragma once
// The waitlist app's cover: a tap opens the sign-in form, held in portrait.
#include "app/apps/waiting/guest_cover_page.h"

namespace kestrio {

class WaitCoverPage : public GuestCoverPage {
  Q_OBJECT
 public:
  // signIn: a new sign-in form for the next guest.
  WaitCoverPage(GuestCoverDeps deps, std::function<QWidget*()> signIn, QWidget* parent = nullptr);

  static GuestCoverConfig config(std::function<QWidget*()> signIn);
};

}  // namespace kestrio
