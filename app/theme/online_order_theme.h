#pragma once
// The public ordering site's own look, whatever theme the store chose for its stations:
// one light scheme in the site's orange, built once and never changed.
#include "app/theme/theme_data.h"

namespace kestrio {

const ThemeData& onlineOrderTheme();

}  // namespace kestrio
