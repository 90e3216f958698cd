#pragma once
// What the KitchenHub admin page and its two panes work over ("thirdparty" is the document).
#include "app/apps/admin/delivery_partner/partner_pane_deps.h"

namespace kestrio {

class KhAdminApi;
using KhPaneDeps = PartnerPaneDeps<KhAdminApi>;

}  // namespace kestrio
