#pragma once
// What the Zelmora admin page and its two panes work over ("zelmora" is the document).
#include "app/apps/admin/delivery_partner/partner_pane_deps.h"

namespace kestrio {

class ZelmoraAdminApi;
using ZelmoraPaneDeps = PartnerPaneDeps<ZelmoraAdminApi>;

}  // namespace kestrio
