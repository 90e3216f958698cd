#pragma once
#include <QString>
#include <optional>

namespace kestrio {

class AuthSessionSource;

// "/sign-in" while a session exists leads to "/landing".
std::optional<QString> signInRedirect(const AuthSessionSource* auth);

}  // namespace kestrio
