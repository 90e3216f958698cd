// The admin pages by section key, in the host's order. Each admin area registers its
// page's builder in its row.
#include "app/apps/admin/admin_dynamic/admin_sections.h"

#include "app/apps/admin/customization/customization_edit_sub.h"
#include "app/apps/admin/hardware_edit/hardware_route.h"
#include "app/apps/admin/payment/payment_edit_sub.h"
#include "app/apps/admin/store/store_settings_page.h"
#include "app/apps/admin/store_hours/store_hours_page.h"
#include "app/apps/admin/gallery/gallery_admin_page.h"
#include "app/apps/admin/logs/log_admin_page.h"
#include "app/apps/admin/report/report_edit_sub.h"
#include "app/apps/admin/layout/house_layout_editor.h"
#include "app/apps/admin/menu_edit/menu_edit_sub.h"
#include "app/apps/admin/customer/customer_admin_page.h"
#include "app/apps/admin/coupon/coupon_admin_page.h"
#include "app/apps/admin/giftcard/gift_card_admin_page.h"
#include "app/apps/admin/wallet/wallet_admin_page.h"
#include "app/apps/admin/instagram/instagram_admin_page.h"
#include "app/apps/admin/messaging/messaging_admin_page.h"
#include "app/apps/admin/online_kh/kh_admin_page.h"
#include "app/apps/admin/kestrio_online/online_order_admin_page.h"
#include "app/apps/admin/kiosk/kiosk_admin_page.h"
#include "app/apps/admin/tableside/table_side_admin_page.h"
#include "app/apps/admin/handheld_pay/handheld_pay_admin_page.h"
#include "app/apps/admin/menu_settings_edit/menu_settings_edit_sub.h"
#include "app/apps/admin/mod_edit/mod_edit_sub.h"
#include "app/apps/admin/tax_and_fee/tax_and_fee_edit_sub.h"
#include "app/apps/admin/version/version_page.h"
#include "app/apps/admin/user_edit/user_edit_sub.h"
#include "app/apps/admin/workflow/workflow_edit_sub.h"
#include "app/apps/admin/zelmora/zelmora_admin_page.h"

namespace kestrio {
namespace {

// The rows hold views of string literals and plain function pointers, so the table is a
// compile-time constant and pointers to its rows stay valid for the whole run. A new row needs a
// key that ends in "_edit_sub", because the host appends that suffix before it searches, a key no
// other row has, and a page name that isn't empty, because the host shows it when the builder
// returns null. A row doesn't need a dashboard tile: mod, menu_settings and logs have none.
constexpr AdminSection kAdminSections[] = {
    {"menu_edit_sub", "MenuEditSub", &buildMenuEditSub},
    {"mod_edit_sub", "ModEditSub", &buildModEditSub},
    {"menu_settings_edit_sub", "MenuSettingsEditSub", &buildMenuSettingsEditSub},
    {"hardware_edit_sub", "HardwareEditSub", &createHardwareRoute},
    {"user_edit_sub", "UserEditSub", &buildUserEditSub},
    {"layout_edit_sub", "HouseLayoutEditor", &buildHouseLayoutEditor},
    {"tax_and_fee_edit_sub", "FeesSettingsPage", &buildFeesSettingsPage},
    {"payment_edit_sub", "PaymentSettingsPage", &buildPaymentSettingsPage},
    {"zelmora_edit_sub", "ZelmoraAdminPage", &buildZelmoraAdminPage},
    {"thirdparty_edit_sub", "KhAdminPage", &buildKhAdminPage},
    {"workflow_edit_sub", "WorkflowSettingsPage", &buildWorkflowSettingsPage},
    {"coupon_edit_sub", "CouponAdminPage", &buildCouponAdminPage},
    {"giftcard_edit_sub", "GiftCardAdminPage", &buildGiftCardAdminPage},
    {"wallet_edit_sub", "WalletAdminPage", &buildWalletAdminPage},
    {"messaging_edit_sub", "MessagingAdminPage", &buildMessagingAdminPage},
    {"customer_edit_sub", "CustomerAdminPage", &buildCustomerAdminPage},
    {"restaurant_edit_sub", "StoreSettingsPage", &admin::buildStoreSettingsPage},
    {"store_hours_edit_sub", "StoreHoursPage", &buildStoreHoursPage},
    {"table_side_admin_edit_sub", "TableSideAdminPage", &buildTableSideAdminPage},
    {"kestrio_online_admin_edit_sub", "OnlineOrderAdminPage", &buildOnlineOrderAdminPage},
    {"kiosk_admin_edit_sub", "KioskAdminPage", &buildKioskAdminPage},
    {"handheld_pay_admin_edit_sub", "HandheldPayAdminPage", &buildHandheldPayAdminPage},
    {"gallery_edit_sub", "GalleryAdminPage", &buildGalleryAdminPage},
    {"customization_edit_sub", "CustomizationEditSub", &buildCustomizationEditSub},
    {"report_edit_sub", "ReportSettingsPage", &buildReportSettingsPage},
    {"version_edit_sub", "VersionPage", &buildVersionPage},
    {"logs_edit_sub", "LogAdminPage", &buildLogAdminPage},
    {"instagram_edit_sub", "InstagramAdminPage", &buildInstagramAdminPage},
};

}  // namespace

// Hands out a view of the static table, not a copy, so callers may keep pointers to its rows.
std::span<const AdminSection> adminSections() { return kAdminSections; }

// Scans the rows in order and returns a pointer into the static table, which the caller must not
// delete. "tax_and_fee_edit_sub" finds the FeesSettingsPage row, while "tax_and_fee" and
// "fees_edit_sub" find nothing.
const AdminSection* findAdminSection(const QString& key) {
  // The bytes need a named local: wanted only points into this buffer and would dangle if it were
  // taken from a temporary.
  const QByteArray utf8 = key.toUtf8();
  const std::string_view wanted(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  for (const AdminSection& section : kAdminSections) {
    // Compares length and bytes of the whole key, so "menu_edit_sub" can't match the row of
    // "menu_settings_edit_sub", and an empty key matches none.
    if (section.key == wanted) return &section;
  }
  // Null is an ordinary answer here; AdminDynamic turns it into _UnknownPage.
  return nullptr;
}

}  // namespace kestrio
