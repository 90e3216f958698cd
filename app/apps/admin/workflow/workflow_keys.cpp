// The workflow page's rows, in display order, and the order a save writes its keys in.
// Data only.
#include "app/apps/admin/workflow/workflow_keys.h"

namespace kestrio::admin {
namespace {

constexpr SettingRow workflowCheck(const char* section, const char* key, const char* label) {
  return {section, key, label, RowControl::check, StoredAs::boolean, "false", "", Keyboard::text, false, false};
}

constexpr SettingRow workflowText(const char* section, const char* key, const char* label, StoredAs stored,
                                  const char* absent, const char* hint, Keyboard keyboard) {
  return {section, key, label, RowControl::text, stored, absent, hint, keyboard, false, true};
}

constexpr const char* kWfDaily = "workflow_daily_start";
constexpr const char* kWfQuick = "workflow_quick_section";
constexpr const char* kWfAuth = "workflow_auth_section";
constexpr const char* kWfTables = "workflow_tables_section";
constexpr const char* kWfAuto = "workflow_auto_section";
constexpr const char* kWfGroup = "workflow_group_insert_section";
constexpr const char* kWfMisc = "workflow_misc_section";
constexpr const char* kWfPrompts = "workflow_prompt_section";
constexpr const char* kWfLimits = "workflow_limits_section";
constexpr const char* kWfRecall = "workflow_recall_section";

constexpr SettingRow kWorkflowRows[] = {
    workflowText(kWfDaily, "daily_start_seq", "workflow_daily_start_seq", StoredAs::integer, "\"1\"", "1", Keyboard::numeric),
    workflowCheck(kWfDaily, "daily_start_by_kind", "workflow_daily_start_by_kind"),
    workflowText(kWfDaily, "day_start", "workflow_day_start", StoredAs::timeOfDay, "\"3:0\"", "3:0", Keyboard::text),
    workflowCheck(kWfQuick, "quick_count", "workflow_quick_count"),
    workflowCheck(kWfQuick, "quick_count_reset", "workflow_quick_count_reset"),
    // The box asks whether authorisation is required; the key says it is not. A missing
    // key counts as false, as the access check reads it: access checks stay on.
    {kWfAuth, "no_auth", "workflow_auth_required", RowControl::check, StoredAs::boolean, "false", "", Keyboard::text, true, false},
    workflowCheck(kWfAuth, "auth_report", "workflow_auth_report"),
    workflowCheck(kWfAuth, "auth_use_position", "workflow_auth_use_position"),
    workflowCheck(kWfAuth, "try_pinned_user_for_table", "workflow_try_pinned_user_for_table"),
    workflowCheck(kWfAuth, "clockin_required", "workflow_clockin_required"),
    workflowCheck(kWfAuth, "clockout_required", "workflow_clockout_required"),
    workflowCheck(kWfAuth, "auth_delivery", "workflow_auth_delivery"),
    workflowCheck(kWfTables, "use_table", "workflow_use_table"),
    workflowCheck(kWfTables, "guest_count", "workflow_guest_count"),
    workflowCheck(kWfTables, "go_home_after_recall", "workflow_go_home_after_recall"),
    workflowCheck(kWfAuto, "auto_receipt_after_save", "workflow_auto_receipt_after_save"),
    workflowCheck(kWfAuto, "auto_kitchen_after_save", "workflow_auto_kitchen_after_save"),
    workflowCheck(kWfAuto, "auto_save", "workflow_auto_save"),
    workflowCheck(kWfAuto, "auto_receipt_after_kitchen", "workflow_auto_receipt_after_kitchen"),
    workflowCheck(kWfAuto, "auto_kitchen_after_receipt", "workflow_auto_kitchen_after_receipt"),
    workflowCheck(kWfAuto, "auto_kitchen_after_paid", "workflow_auto_kitchen_after_paid"),
    workflowCheck(kWfAuto, "auto_receipt_after_pay", "workflow_auto_receipt_after_pay"),
    workflowCheck(kWfAuto, "auto_receipt_after_pay_exclude_pickup", "workflow_auto_receipt_after_pay_exclude_pickup"),
    workflowCheck(kWfAuto, "auto_receipt_after_pay_exclude_togo", "workflow_auto_receipt_after_pay_exclude_togo"),
    workflowCheck(kWfAuto, "auto_receipt_after_pay_exclude_cc", "workflow_auto_receipt_after_pay_exclude_cc"),
    workflowCheck(kWfAuto, "auto_receipt_after_void", "workflow_auto_receipt_after_void"),
    workflowCheck(kWfAuto, "kitchen_after_void", "workflow_kitchen_after_void"),
    workflowCheck(kWfAuto, "auto_receipt_after_hold", "workflow_auto_receipt_after_hold"),
    workflowCheck(kWfAuto, "auto_receipt_after_hold_release", "workflow_auto_receipt_after_hold_release"),
    workflowCheck(kWfAuto, "auto_payslip_delivery_packer", "workflow_auto_payslip_delivery_packer"),
    workflowCheck(kWfGroup, "group_items", "workflow_group_items"),
    workflowCheck(kWfGroup, "group_mods", "workflow_group_mods"),
    workflowCheck(kWfGroup, "insert_mods", "workflow_insert_mods"),
    workflowCheck(kWfGroup, "insert_item", "workflow_insert_item"),
    workflowCheck(kWfMisc, "auto_new_order", "workflow_auto_new_order"),
    workflowCheck(kWfMisc, "exclude_togo", "workflow_exclude_togo"),
    workflowCheck(kWfMisc, "post_confirm", "workflow_post_confirm"),
    workflowCheck(kWfMisc, "send_confirm", "workflow_send_confirm"),
    workflowCheck(kWfMisc, "post_credit_confirm", "workflow_post_credit_confirm"),
    workflowCheck(kWfMisc, "cash_confirm", "workflow_cash_confirm"),
    workflowCheck(kWfMisc, "show_tender", "workflow_show_tender"),
    workflowCheck(kWfMisc, "cashier_tip_required", "workflow_cashier_tip_required"),
    workflowCheck(kWfMisc, "no_open_order_required", "workflow_no_open_order_required"),
    workflowCheck(kWfMisc, "create_order_on_change", "workflow_create_order_on_change"),
    workflowCheck(kWfPrompts, "prompt_cust_info", "workflow_prompt_cust_info"),
    workflowCheck(kWfPrompts, "mod_individual_price", "workflow_mod_individual_price"),
    workflowCheck(kWfPrompts, "keep_ticket_open", "workflow_keep_ticket_open"),
    workflowText(kWfLimits, "idle_exit", "workflow_idle_exit", StoredAs::text, "\"10\"", "10", Keyboard::text),
    workflowCheck(kWfLimits, "allow_neg_price", "workflow_allow_neg_price"),
    workflowCheck(kWfLimits, "transferred_server_must_clockin", "workflow_transferred_server_must_clockin"),
    workflowCheck(kWfRecall, "recall_by_server", "workflow_recall_by_server"),
};

constexpr const char* kWorkflowSaveOrder[] = {
    "daily_start_seq", "daily_start_by_kind", "day_start", "quick_count", "quick_count_reset", "no_auth",
    "auth_report", "auth_use_position", "try_pinned_user_for_table", "clockin_required", "clockout_required",
    "use_table", "guest_count", "go_home_after_recall", "auto_receipt_after_pay",
    "auto_receipt_after_pay_exclude_pickup", "auto_receipt_after_pay_exclude_togo",
    "auto_receipt_after_pay_exclude_cc", "auto_receipt_after_save", "auto_kitchen_after_save", "auto_save",
    "auto_receipt_after_kitchen", "auto_kitchen_after_receipt", "auto_kitchen_after_paid", "idle_exit",
    "group_items", "group_mods", "insert_mods", "insert_item", "auto_new_order", "exclude_togo", "post_confirm",
    "send_confirm", "post_credit_confirm", "cash_confirm", "show_tender", "auth_delivery", "cashier_tip_required",
    "no_open_order_required", "create_order_on_change", "auto_receipt_after_void", "kitchen_after_void",
    "auto_receipt_after_hold", "auto_receipt_after_hold_release", "auto_payslip_delivery_packer",
    "prompt_cust_info", "mod_individual_price", "keep_ticket_open", "allow_neg_price",
    "transferred_server_must_clockin", "recall_by_server",
};

}  // namespace

const SettingsTable& workflowSettingsTable() {
  static const SettingsTable table{kWorkflowRows, {}, kWorkflowSaveOrder};
  return table;
}

}  // namespace kestrio::admin
