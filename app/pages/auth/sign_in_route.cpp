/*
 * Builds the sign-in page over a Supabase code service and ties that service's lifetime to the
 * page through Qt parent ownership.
 */
#include "app/pages/auth/sign_in_route.h"

#include <memory>

#include "app/pages/auth/otp_sign_in.h"
#include "app/pages/auth/sign_in_page.h"
#include "app/platform/preferences.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/store/clock.h"

namespace kestrio {
namespace {

// Keeps the page's code service alive exactly as long as the page.
class OtpOwner : public QObject {
 public:
  OtpOwner(std::unique_ptr<OtpSignIn> otp, QObject* page) : QObject(page), otp_(std::move(otp)) {}

 private:
  std::unique_ptr<OtpSignIn> otp_;
};

}  // namespace

QWidget* buildSignInPage(supabase::SupabaseClient& client, Router& router) {
  auto otp = std::make_unique<SupabaseOtpSignIn>(client.auth());
  auto* page = new SignInPage(*otp, preferences(), router, qtTimers());
  // Moving the pointer keeps the service at its address, so the reference given to the page stays
  // valid; children are deleted after SignInPage's own destructor.
  new OtpOwner(std::move(otp), page);
  return page;
}

}  // namespace kestrio
