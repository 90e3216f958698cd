#pragma once
// The address of the public guest site (the deployment's PUBLIC_WEB_BASE), provided to
// the store's screens; empty when the deployment names none.
#include <QString>

namespace kestrio {

struct PublicWebBase {
  QString value;
};

}  // namespace kestrio
