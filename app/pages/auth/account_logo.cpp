#include "app/pages/auth/account_logo.h"

static void initAccountAssets() { Q_INIT_RESOURCE(account_assets); }

namespace kestrio {

QPixmap accountLogo(int height) {
  // A resource in a static library is registered only when asked for.
  static const bool registered = (initAccountAssets(), true);
  (void)registered;
  return QPixmap(QStringLiteral(":/assets/icons/desktop/icon-128x128.png"))
      .scaledToHeight(height, Qt::SmoothTransformation);
}

}  // namespace kestrio
