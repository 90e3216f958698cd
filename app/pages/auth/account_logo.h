#pragma once
// The product logo of the account-level pages ("assets/icons/desktop/icon-128x128.png").
#include <QPixmap>

namespace kestrio {

QPixmap accountLogo(int height);

}  // namespace kestrio
