#include "app/guards/sign_in_redirect.h"

#include "app/guards/auth_session_source.h"

namespace kestrio {

std::optional<QString> signInRedirect(const AuthSessionSource* auth) {
  if (auth && auth->hasSession()) return QStringLiteral("/landing");
  return std::nullopt;
}

}  // namespace kestrio
