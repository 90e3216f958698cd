// Who reaches a store from outside it, over the real gateway: every exposed table, view,
// function, gateway function and bucket tried as the anonymous key, as another
// organisation's owner, as a signed-in account that belongs to nothing, as a member of
// the organisation's other store, as a member given no store, as a member just taken
// off the store and as a member of the organisation who owns a store of another one
// (whose calls name that store); the same writes as the store's owner succeed, so the
// walk can see an open one; realtime
// deletions reach only subscribers allowed to read them; and deleting a store leaves
// nothing of it behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "backend/gateway/jwt.h"
#include "backend/gateway/test/fixtures.h"
#include "backend/gateway/test/victim_store.h"

using kestrio::backend::BackendHarness;
using namespace kestrio::backend::testing;

namespace {

// The callers of the walk, by the names the allow-list uses.
constexpr const char* kAnon = "anon";
constexpr const char* kForeignOwner = "another organisation's owner";
constexpr const char* kNobody = "a member of nothing";
constexpr const char* kOtherStore = "a member of the other store";
constexpr const char* kRemoved = "a member removed from the store";
constexpr const char* kStoreless = "a member given no store";
constexpr const char* kElsewhere = "a member who owns a store elsewhere";

// Written in place of a caller: an entry every caller of the walk whose calls name the
// store must produce (any caller may have it).
constexpr const char* kEveryCaller = "every caller";

// What a caller may reach of the store by design, each with its reason, keyed by the
// object ("rpc <function>", "function <name>", "read <table>", "write <table>",
// "realtime <table>", "storage <bucket> <operation>") and the caller. An entry that
// produces no finding in a run fails it: it could only hide a later regression.
const std::map<std::pair<std::string, std::string>, std::string> kAllowed = {
    {{"rpc public_store_info", kEveryCaller}, "the store's name, which its guest pages show"},
    {{"rpc get_online_settings", kEveryCaller}, "the published store record: guest keys, menu and order template"},
    {{"rpc get_order_for_tip", kEveryCaller}, "the tip page's lookup of the order its link names"},
    {{"rpc fetch_store_share", kForeignOwner},
     "a signed-in caller holding a share's passcode copies that share; each try is counted against the store to "
     "slow guessing"},
    {{"rpc fetch_store_share", kNobody}, "the same: the passcode is the share's key"},
    {{"rpc fetch_store_share", kOtherStore}, "the same: the passcode is the share's key"},
    {{"rpc fetch_store_share", kRemoved}, "the same: the passcode is the share's key"},
    {{"rpc fetch_store_share", kStoreless}, "the same: the passcode is the share's key"},
    {{"rpc search_organizations", kForeignOwner}, "it manages an organisation: it picks transfer targets by name"},
    {{"rpc submit_store_request", kOtherStore}, "a member of the organisation may ask it for a new store"},
    {{"read org_members_v", kOtherStore}, "an organisation's members see who else belongs to it"},
    {{"read org_members_v", kRemoved}, "an organisation's members see who else belongs to it"},
    {{"read org_members_v", kStoreless}, "an organisation's members see who else belongs to it"},
    {{"read org_members_v", kElsewhere}, "an organisation's members see who else belongs to it"},
    {{"rpc list_org_members", kOtherStore}, "an organisation's members see who else belongs to it"},
    {{"rpc list_org_members", kRemoved}, "an organisation's members see who else belongs to it"},
    {{"rpc list_org_members", kStoreless}, "an organisation's members see who else belongs to it"},
    {{"rpc list_org_members", kElsewhere}, "an organisation's members see who else belongs to it"},
    // An org-wide card is the organisation's: every store of it takes the card, and its
    // history names the store each movement was made at.
    {{"read giftcard_tb", kOtherStore}, "the organisation's org-wide card, which the other store takes too"},
    {{"read giftcard_tx_tb", kOtherStore}, "the org-wide card's history, which the other store shows with the card"},
    // Answers the guest pages read, which any caller gets as the owner does.
    {{"rpc get_payment_gateway_info", kAnon}, "which card form the store's guest checkout shows"},
    {{"rpc get_payment_gateway_info", kForeignOwner}, "which card form the store's guest checkout shows"},
    {{"rpc get_payment_gateway_info", kNobody}, "which card form the store's guest checkout shows"},
    {{"rpc get_payment_gateway_info", kOtherStore}, "which card form the store's guest checkout shows"},
    {{"rpc get_payment_gateway_info", kStoreless}, "which card form the store's guest checkout shows"},
    {{"rpc get_payment_gateway_info", kRemoved}, "which card form the store's guest checkout shows"},
    {{"rpc get_tip_payment_status", kAnon}, "the tip page's status of the payment its link names"},
    {{"rpc get_tip_payment_status", kForeignOwner}, "the tip page's status of the payment its link names"},
    {{"rpc get_tip_payment_status", kNobody}, "the tip page's status of the payment its link names"},
    {{"rpc get_tip_payment_status", kElsewhere}, "the tip page's status of the payment its link names"},
    {{"rpc get_tip_payment_status", kOtherStore}, "the tip page's status of the payment its link names"},
    {{"rpc get_tip_payment_status", kStoreless}, "the tip page's status of the payment its link names"},
    {{"rpc get_tip_payment_status", kRemoved}, "the tip page's status of the payment its link names"},
    {{"rpc get_service_pricing", kForeignOwner}, "the platform's price list, the same for every store"},
    {{"rpc get_service_pricing", kNobody}, "the platform's price list, the same for every store"},
    {{"rpc get_service_pricing", kElsewhere}, "the platform's price list, the same for every store"},
    {{"rpc get_service_pricing", kOtherStore}, "the platform's price list, the same for every store"},
    {{"rpc get_service_pricing", kStoreless}, "the platform's price list, the same for every store"},
    {{"rpc get_service_pricing", kRemoved}, "the platform's price list, the same for every store"},
    {{"rpc card_sale_lease_state", kElsewhere},
     "it names its own store, where no lease of the order is held: every store answers that alike, and no member "
     "reads another store's leases"},
    {{"storage downloads list", kEveryCaller}, "the program's public downloads; no store writes there"},
    {{"storage downloads read", kEveryCaller}, "the program's public downloads; no store writes there"},
    {{"storage downloads public read", kEveryCaller}, "the program's public downloads; no store writes there"},
    {{"storage downloads sign", kEveryCaller}, "the program's public downloads; no store writes there"},
    {{"storage store_gallery public read", kEveryCaller}, "the store's published photos, shown on its guest pages"},
};

bool allowed(const std::string& key, const std::string& caller) {
  return kAllowed.count({key, caller}) || kAllowed.count({key, kEveryCaller});
}

// The arguments each function is called with, as JSON with the seeded ids in braces
// ({store}, {org}, {order}, {transfer}, ... as placeholdersOf() lists them; "{doc}" is an
// order-shaped document). A function without a row fails the walk, which prints a line
// to start from: a new function is one more line here.
const std::map<std::string, std::string> kArguments = {
    {"accept_org_invite", R"({"p_invite_id":"{invite}"})"},
    {"accept_store_transfer", R"({"p_transfer_id":"{transfer}"})"},
    {"add_org_member_by_email", R"({"p_org_id":"{org}","p_email":"{invitee}","p_role":"member"})"},
    {"add_store_member", R"({"p_org_id":"{org}","p_store_id":"{store}","p_user_id":"{member}","p_role":"member"})"},
    {"append_store_event",
     R"({"p_store_id":"{store}","p_event_type":"x","p_entity_type":"x","p_entity_id":"x","p_filter_key":"x","p_cloud_rev":1,"p_payload":"{doc}"})"},
    {"apply_store_request_review", R"({"p_request_id":"{request}","p_status":"approved"})"},
    {"cancel_store_transfer", R"({"p_transfer_id":"{transfer}"})"},
    {"card_sale_lease_answered",
     R"({"p_store_id":"{store}","p_order_id":"{order}","p_station":"Kitchen","p_device_id":"d1","p_seconds":0,"p_unknown":false})"},
    {"card_sale_lease_release",
     R"({"p_store_id":"{store}","p_order_id":"{order}","p_station":"Kitchen","p_device_id":"d1","p_settled":true})"},
    {"card_sale_lease_state", R"({"p_store_id":"{store}","p_order_id":"{order}"})"},
    {"card_sale_lease_take",
     R"({"p_store_id":"{store}","p_order_id":"{order}","p_station":"Kitchen","p_seconds":60,"p_device_id":"d1","p_unsettled":false})"},
    {"change_org_member_role", R"({"p_org_id":"{org}","p_user_id":"{member}","p_role":"member"})"},
    {"check_store_request_input",
     R"({"p_store_name":"zq-probe asked","p_store_slug":"zq-probe-asked","p_org_id":"{org}","p_request_id":"{request}"})"},
    {"claim_print_job", R"({"p_job_id":"{job}","p_station":"Kitchen"})"},
    {"close_guest_charge_notice", R"({"p_payment_id":"{charge}"})"},
    {"counter_link_token", R"({"p_store_id":"{store}"})"},
    {"coupon_lookup_redemption", R"({"p_org_id":"{org}","p_store_id":"{store}","p_code":"{redemption}"})"},
    {"coupon_redeem",
     R"({"p_org_id":"{org}","p_store_id":"{store}","p_coupon_code":"{coupon_code}","p_order_amount":1,"p_order_id":"{order}","p_phone":"5550001","p_employee_id":"{employee}"})"},
    {"coupon_use_redemption",
     R"({"p_org_id":"{org}","p_code":"{redemption}","p_order_id":"{order}","p_store_id":"{store}"})"},
    {"create_org", R"({"p_name":"x"})"},
    {"create_store", R"({"p_org_id":"{org}","p_store_id":"zq-probe-new","p_name":"x"})"},
    {"create_wallet_payment",
     R"({"p_store_id":"{store}","p_payment_id":"{wallet_payment}","p_amount_usd":1,"p_points":1})"},
    {"customer_add_counters",
     R"({"p_store_id":"{store}","p_phone":"5550001","p_checkin":1,"p_point":1,"p_ticket":1,"p_spending":1})"},
    {"customer_profile_read", R"({"p_store_id":"{store}","p_phone":"5550001"})"},
    {"customer_profile_upsert",
     R"({"p_store_id":"{store}","p_phone":"5550001","p_name":"x","p_email":"{invitee}","p_street":"x","p_city":"x","p_state":"CA","p_zip":"x"})"},
    {"decline_org_invite", R"({"p_invite_id":"{invite}"})"},
    {"delete_org_store_setting", R"({"p_store_id":"{store}","p_setting_id":"{setting}"})"},
    {"delete_platform_setting", R"({"p_id":"{setting}"})"},
    {"delete_store", R"({"p_org_id":"{org}","p_store_id":"{store}"})"},
    {"fetch_live_orders", R"({"p_store_id":"{store}","p_y_m_d":"{day}"})"},
    {"fetch_store_share", R"({"p_source_store_id":"{store}","p_passcode":"{passcode}"})"},
    {"fetch_today_all_orders", R"({"p_store_id":"{store}","p_y_m_d":"{day}"})"},
    {"finish_print_job", R"({"p_job_id":"{job}","p_ok":true,"p_error":"x","p_max_attempts":1})"},
    {"get_all_platform_settings", R"({})"},
    {"get_batch_results_by_date", R"({"p_store_id":"{store}","p_batch_date":"{day}"})"},
    {"get_customer_orders", R"({"p_store_id":"{store}","p_customer_phone":"5550001"})"},
    {"get_instagram_credentials", R"({"p_store_id":"{store}"})"},
    {"get_online_order_daily_seq", R"({"p_uuid":"{online}","p_order_secret":"{order}"})"},
    {"get_online_order_for_table",
     R"({"p_store_id":"{store}","p_table_id":"T1","p_cutoff":"2000-01-01T00:00:00Z","p_table_token":"T1"})"},
    {"get_online_order_payment_status",
     R"({"p_uuid":"{online}","p_payment_id":"{charge}","p_order_secret":"{order}","p_table_token":"T1"})"},
    {"get_online_order_status", R"({"p_uuid":"{online}","p_table_token":"T1","p_order_secret":"{order}"})"},
    {"get_online_settings", R"({"p_store_id":"{store}"})"},
    {"get_order_for_tip", R"({"p_store_id":"{store}","p_order_id":"{order}"})"},
    {"get_org_store_settings", R"({"p_store_id":"{store}"})"},
    {"get_payment_gateway_info", R"({"p_store_id":"{store}"})"},
    {"get_platform_setting", R"({"p_setting_id":"{setting}"})"},
    {"get_service_pricing", R"({"p_active_only":true})"},
    {"get_store_events",
     R"({"p_store_id":"{store}","p_since":"2000-01-01T00:00:00Z","p_limit":100,"p_entity_type":"msg"})"},
    {"get_tip_payment_status", R"({"p_payment_id":"{tip}"})"},
    {"get_wallet_balance", R"({"p_store_id":"{store}"})"},
    {"get_wallet_payment_status", R"({"p_payment_id":"{wallet_payment}"})"},
    {"get_wallet_transactions", R"({"p_store_id":"{store}","p_limit":100,"p_offset":1})"},
    {"giftcard_check_balance", R"({"p_org_id":"{org}","p_store_id":"{store}","p_card_number":"{card}"})"},
    {"giftcard_transact",
     R"({"p_org_id":"{org}","p_store_id":"{store}","p_card_number":"{wide_card}","p_tx_type":"REDEEM","p_amount":1,"p_order_id":"{order}","p_employee_id":"{employee}","p_ref_number":"x","p_auth_code":"{passcode}","p_note":"x"})"},
    {"grant_super_admin", R"({"p_user_id":"{member}"})"},
    {"guest_checkout_opener_file", R"({"p_order_uuid":"{online}","p_payment_id":"{charge}","p_uid":"{owner}"})"},
    {"guest_checkout_opener_ok", R"({"p_order_uuid":"{online}","p_payment_id":"{charge}","p_uid":"{owner}"})"},
    {"guest_checkout_reopen", R"({"p_store_id":"{store}","p_order_uuid":"{online}","p_payment_id":"{charge}"})"},
    {"guest_charge_notice_file",
     R"({"p_payment_id":"{charge}","p_store_id":"{store}","p_order_uuid":"{online}","p_amount":1,"p_reason":"x"})"},
    {"guest_may_read", R"({"p_order":"{order}","p_table_token":"T1","p_order_secret":"{order}"})"},
    {"guest_money", R"({"p_value":"x"})"},
    {"guest_order_contact", R"({"p_order_uuid":"{online}"})"},
    {"guest_order_excess_notice",
     R"({"p_store_id":"{store}","p_order_uuid":"{online}","p_payment_id":"{charge}","p_amount":1})"},
    {"guest_order_pay_lock", R"({"p_order_uuid":"{online}"})"},
    {"guest_order_station_excess", R"({"p_order_id":"{order}"})"},
    {"guest_order_status_closed", R"({"p_status":"x"})"},
    {"guest_order_unplaced_cents", R"({"p_order_uuid":"{online}"})"},
    {"guest_order_unplaced_charges", R"({"p_order_uuid":"{online}"})"},
    {"guest_order_unplaced_cents_of_others", R"({"p_order_uuid":"{online}","p_caller":"{owner}"})"},
    {"guest_order_merge",
     R"({"p_uid":"x","p_uuid":"{online}","p_store_id":"{store}","p_table_id":"T1","p_status":"submitted","p_data":"{doc}","p_table_token":"T1"})"},
    {"guest_order_store",
     R"({"p_uid":"x","p_uuid":"{online}","p_store_id":"{store}","p_table_id":"T1","p_status":"submitted","p_order":"{doc}","p_customer_phone":"5550001","p_customer_name":"2000-01-01T00:00:00Z"})"},
    {"guest_order_take",
     R"({"p_uid":"{owner}","p_uuid":"{online}","p_store_id":"{store}","p_table_id":"T1","p_status":"submitted","p_line_ids":["x"],"p_charge_ids":["{charge}"],"p_pending_ids":["x"],"p_table_token":"T1","p_order_secret":"{order}","p_quote":false})"},
    {"guest_counter_token_ok", R"({"p_store_id":"{store}","p_token":"2000-01-01T00:00:00Z"})"},
    {"guest_pending_payment", R"({"p_store_id":"{store}","p_uuid":"{online}","p_payment_id":"{charge}"})"},
    {"guest_placed_order",
     R"({"p_store_id":"{store}","p_order_uuid":"{online}","p_uid":"{owner}","p_order_secret":"{order}","p_table_token":"T1"})"},
    {"guest_profile_check", R"({"p_store_id":"{store}","p_phone":"5550001"})"},
    {"guest_proven_phone_digits", R"({})"},
    {"guest_quote_take", R"({"p_uid":"{owner}","p_uuid":"{online}","p_store_id":"{store}","p_table_id":"T1","p_address":"x"})"},
    {"guest_order_number", R"({"p_order_uuid":"{online}"})"},
    {"guest_receipt_file_ok", R"({"p_name":"{store}/1_receipt.pdf","p_order_uuid":"{online}"})"},
    {"guest_receipt_order",
     R"({"p_store_id":"{store}","p_order_uuid":"{online}","p_uid":"{owner}","p_order_secret":"{order}","p_table_token":"T1"})"},
    {"guest_receipt_take",
     R"({"p_store_id":"{store}","p_order_uuid":"{online}","p_channel":"sms","p_recipient":"5550001","p_sender":"x","p_address":"x"})"},
    {"guest_settings_keys", R"({})"},
    {"guest_settled_order",
     R"({"p_data":"{doc}","p_payment_id":"{charge}","p_settle":"{doc}","p_approved":true,"p_line_ids":["x"]})"},
    {"guest_shared_view", R"({"p_data":"{doc}"})"},
    {"guest_store_name", R"({"p_store_id":"{store}"})"},
    {"guest_table_token_ok", R"({"p_store_id":"{store}","p_table_id":"T1","p_token":"2000-01-01T00:00:00Z"})"},
    {"init_store_wallet", R"({"p_store_id":"{store}"})"},
    {"instagram_begin_connect", R"({"p_store_id":"{store}"})"},
    {"instagram_complete_connect",
     R"({"p_state":"{ig_state}","p_username":"{member}","p_user_id":"{member}","p_access_token":"x","p_expires_at":"2000-01-01T00:00:00Z"})"},
    {"instagram_require_member", R"({"p_store_id":"{store}"})"},
    {"invite_is_mine", R"({"p_identifier":"{invitee}"})"},
    {"invite_org_member", R"({"p_org_id":"{org}","p_identifier":"{invitee}","p_role":"member"})"},
    {"is_gallery_object_of_member", R"({"p_name":"stores/{store}/zq-victim.jpg"})"},
    {"is_log_object_of_member", R"({"p_name":"{store}/1001.pdf"})"},
    {"is_org_manager", R"({"p_org_id":"{org}"})"},
    {"is_org_member", R"({"p_org_id":"{org}"})"},
    {"is_org_owner_or_platform", R"({"p_org_id":"{org}"})"},
    {"is_receipt_path_of_store", R"({"p_name":"{store}/1001.pdf"})"},
    {"is_store_member", R"({"p_store_id":"{store}"})"},
    {"is_store_slug_available", R"({"p_slug":"{request_slug}"})"},
    {"is_super_admin", R"({})"},
    {"item_rollup_apply",
     R"({"p_store":"{store}","p_ymd":"{day}","p_kind":"x","p_source":"x","p_data":"{doc}","p_sign":1})"},
    {"item_rollup_count", R"({"p_value":"{doc}"})"},
    {"item_rollup_member_stores", R"({})"},
    {"item_rollup_mod_counted", R"({"p_sub":"{doc}"})"},
    {"item_rollup_number", R"({"p_value":"{doc}"})"},
    {"item_rollup_of", R"({"p_store":"{store}","p_ymd":"{day}","p_kind":"x","p_source":"x","p_data":"{doc}"})"},
    {"list_my_org_invites", R"({})"},
    {"list_org_invites", R"({"p_org_id":"{org}"})"},
    {"list_org_members", R"({"p_org_id":"{org}"})"},
    {"magensa_without_passwords", R"({"p_value":"x"})"},
    {"member_store_ids", R"({})"},
    {"my_pending_invite", R"({"p_invite_id":"{invite}"})"},
    {"next_daily_seq", R"({"p_store_id":"{store}","p_y_m_d":"{day}","p_start":1})"},
    {"online_settings_require_member", R"({"p_store_id":"{store}"})"},
    {"online_settings_require_object", R"({"p_value":"{doc}","p_name":"x"})"},
    {"order_facts_amount", R"({"p_facts":"{doc}","p_key":"x"})"},
    {"order_facts_count", R"({"p_facts":"{doc}","p_key":"x"})"},
    {"order_facts_flag", R"({"p_facts":"{doc}","p_key":"x"})"},
    {"org_in_my_pending_transfer", R"({"p_org_id":"{org}"})"},
    {"org_review_store_request", R"({"p_request_id":"{request}","p_status":"approved"})"},
    {"org_role", R"({"p_org_id":"{org}"})"},
    {"patch_online_settings", R"({"p_store_id":"{store}","p_patch":"{doc}"})"},
    {"pending_transfer_for", R"({"p_transfer_id":"{transfer}","p_target_side":true})"},
    {"public_store_info", R"({"p_store_id":"{store}"})"},
    {"push_store_setting", R"({"p_store_id":"{store}","p_id":"store","p_payload":"{doc}","p_base_rev":1})"},
    {"reaches_org_store", R"({"p_org_id":"{org}"})"},
    {"reject_store_transfer", R"({"p_transfer_id":"{transfer}"})"},
    {"release_stale_print_jobs", R"({"p_store_id":"{store}","p_station":"Kitchen","p_older_than_seconds":1})"},
    {"remove_org_member", R"({"p_org_id":"{org}","p_user_id":"{member}"})"},
    {"remove_store_member", R"({"p_org_id":"{org}","p_store_id":"{store}","p_user_id":"{member}"})"},
    {"rename_store", R"({"p_org_id":"{org}","p_store_id":"{store}","p_new_name":"x"})"},
    {"renew_counter_link_token", R"({"p_store_id":"{store}"})"},
    {"renew_table_link_tokens", R"({"p_store_id":"{store}","p_table_ids":["T1"]})"},
    {"report_guest_charge_unplaced", R"({"p_payment_id":"{charge}","p_order_uuid":"{online}"})"},
    {"request_store_transfer",
     R"({"p_store_id":"{store}","p_from_org_id":"{org}","p_to_org_id":"{other_org}","p_notes":"x"})"},
    {"require_org_manager", R"({"p_org_id":"{org}"})"},
    {"require_org_role", R"({"p_role":"member"})"},
    {"require_store_in_org", R"({"p_org_id":"{org}","p_store_id":"{store}"})"},
    {"require_store_caller", R"({"p_store_id":"{store}"})"},
    {"require_store_manager", R"({"p_store_id":"{store}"})"},
    {"require_super_admin", R"({})"},
    {"resubmit_store_request",
     R"({"p_request_id":"{request}","p_store_name":"zq-probe asked","p_store_slug":"zq-probe-asked","p_org_id":"{org}","p_contact_name":"x","p_contact_phone":"5550001","p_contact_email":"{invitee}","p_notes":"x"})"},
    {"review_store_request", R"({"p_request_id":"{request}","p_status":"approved"})"},
    {"revoke_org_invite", R"({"p_invite_id":"{invite}"})"},
    {"revoke_super_admin", R"({"p_user_id":"{member}"})"},
    {"search_organizations", R"({"p_query":"zq-org probe"})"},
    {"set_org_member_role", R"({"p_org_id":"{org}","p_user_id":"{member}","p_role":"member"})"},
    {"settle_hosted_checkout", R"({"p_session":"{session}","p_approved":true})"},
    {"settle_tip_checkout", R"({"p_session":"{session}","p_approved":true})"},
    {"settle_wallet_checkout", R"({"p_session":"{session}","p_approved":true})"},
    {"slug_is_free", R"({"p_slug":"{request_slug}","p_request_id":"{request}"})"},
    {"store_in_my_pending_transfer", R"({"p_store_id":"{store}"})"},
    {"store_in_org", R"({"p_store_id":"{store}","p_org_id":"{org}"})"},
    {"store_org", R"({"p_store_id":"{store}"})"},
    {"store_share_codes_equal", R"({"p_given":"x","p_stored":"{store}"})"},
    {"submit_store_request",
     R"({"p_store_name":"zq-probe asked","p_store_slug":"zq-probe-asked","p_org_id":"{org}","p_contact_name":"x","p_contact_phone":"5550001","p_contact_email":"{invitee}","p_notes":"x"})"},
    {"sweep_unplaced_guest_charges", R"({})"},
    {"table_link_token", R"({"p_store_id":"{store}","p_table_id":"T1"})"},
    {"update_online_menu", R"({"p_store_id":"{store}","p_menu":"{doc}"})"},
    {"update_online_order_template", R"({"p_store_id":"{store}","p_order_template":"{doc}"})"},
    {"update_online_settings", R"({"p_store_id":"{store}","p_settings":"{doc}"})"},
    {"update_org_member_role", R"({"p_org_id":"{org}","p_user_id":"{member}","p_new_role":"admin"})"},
    {"upsert_order_if_version", R"({"p_row":"{doc}","p_expected_version":1})"},
    {"upsert_org_store_setting",
     R"({"p_store_id":"{store}","p_id":"{setting}","p_label":"x","p_value":"x","p_description":"x","p_value_type":"x","p_options":"{doc}"})"},
    {"upsert_platform_setting",
     R"({"p_id":"{setting}","p_label":"x","p_value":"x","p_description":"x","p_value_type":"x","p_is_sensitive":true})"},
    {"upsert_user_profile", R"({"p_display_name":"x"})"},
    {"user_reaches_store", R"({"p_user_id":"{member}","p_store_id":"{store}"})"},
    {"vip_checkin", R"({"p_store_id":"{store}","p_phone":"5550001","p_y_m_d":"{day}","p_points":1})"},
    {"wallet_checkout_session",
     R"({"p_store_id":"{store}","p_payment_id":"{wallet_payment}","p_session":"{session}"})"},
    {"wallet_credit_points",
     R"({"p_store_id":"{store}","p_amount":1,"p_category":"x","p_wallet_type":"POINTS","p_description":"x"})"},
    {"wallet_debit_points", R"({"p_store_id":"{store}","p_service_id":"x","p_quantity":1,"p_description":"x"})"},
    {"wallet_post",
     R"({"p_store_id":"{store}","p_wallet_type":"POINTS","p_tx_type":"DEBIT","p_category":"x","p_amount":1,"p_description":"x","p_created_by":"x"})"},
    {"wallet_require_member", R"({"p_store_id":"{store}"})"},
    {"withdraw_store_request", R"({"p_request_id":"{request}"})"},
};

// The guest order's arguments, which its functions and the gateway's old procedures take.
const std::string kGuestOrderArgs =
    R"({"p_store_id":"{store}","p_uuid":"{online}-2","p_table_id":"T1","p_status":"submitted","p_data":"{doc}",)"
    R"("p_customer_name":"zq","p_customer_phone":"5550001","p_table_token":"T1"})";

// The body each gateway function (/functions/v1/<name>) is sent, the same way.
const std::map<std::string, std::string> kFunctionBodies = {
    {"guest-order", kGuestOrderArgs},
    {"guest-order-quote", kGuestOrderArgs},
    {"send-sms", R"({"store_id":"{store}","to":"5550001","body":"zq","type":"notice","order_id":"{order}"})"},
    {"guest-receipt", R"({"store_id":"{store}","order_id":"{online}"})"},
    {"send-email",
     R"({"store_id":"{store}","to":"{invitee}","subject":"zq","body":"zq","type":"notice","order_id":"{order}"})"},
    {"google-places-proxy", R"({"store_id":"{store}","input":"main st"})"},
    {"codepay-checkout", R"({"store_id":"{store}","order_uuid":"{online}","order":"{doc}","amount":10})"},
    {"magensa-checkout", R"({"store_id":"{store}","order_uuid":"{online}","order":"{doc}","amount":10})"},
    {"magensa-void", R"({"store_id":"{store}","order_id":"{online}","payment_id":"{charge}"})"},
    {"tip-checkout", R"({"store_id":"{store}","order_id":"{order}","tip_amount":2})"},
    {"kh-api-proxy", R"({"store_id":"{store}","kestrio_store_id":"{store}","action":"orders","operation":"list"})"},
    {"kh-webhook", R"({"kestrio_store_id":"{store}","store_id":"{kh_store}","order":{"id":"zq-probe-kh"}})"},
    {"wallet-checkout", R"({"store_id":"{store}","amount_usd":1})"},
    {"instagram-auth-callback", "GET state={ig_state}&code=zq"},
    {"instagram-publish", R"({"store_id":"{store}","image_url":"https://example.test/a.jpg","caption":"zq"})"},
    {"instagram-disconnect", R"({"store_id":"{store}"})"},
};

// The gateway's own procedures (answered by the gateway, not by a database function),
// with their arguments the same way.
const std::map<std::string, std::string> kGatewayRpcs = {
    {"quote_online_order", kGuestOrderArgs},
    {"submit_online_order", kGuestOrderArgs},
};

// Writes the store's owner cannot make by design, so the owner's leg of the walk cannot
// show them working: each with its reason, keyed by "insert <table>", "patch <table>"
// or "delete <table>". An entry whose write works fails the run.
const std::map<std::string, std::string> kOwnerCannot = {
    {"insert org_members", "memberships change only through the member and invitation procedures"},
    {"patch org_members", "memberships change only through the member and invitation procedures"},
    {"delete org_members", "memberships change only through the member and invitation procedures"},
    {"insert org_invites", "invitations change only through the invitation procedures"},
    {"patch org_invites", "invitations change only through the invitation procedures"},
    {"delete org_invites", "invitations change only through the invitation procedures"},
    {"insert online_settings", "one published record per store, keyed by the store a copy keeps"},
    {"insert organizations", "its key is the organisation a copy keeps; create_org makes new ones"},
    {"insert user_profiles", "one profile per account, its own"},
};

struct Outsider {
  std::string name;
  Headers headers;
  std::string role;                  // the database role its requests run as
  QString token;                     // its access token; none for the anonymous key
  std::vector<std::string> needles;  // what marks the store's data in a reply
  bool insider = false;              // a member of the store's organisation
  // Placeholders the caller's calls fill differently: a store of its own in place of the store's.
  std::map<std::string, std::string> own = {};
};

struct Probe {
  VictimStore victim;
  StoreInsiders insiders;
  std::vector<Outsider> outsiders;
  std::map<std::string, std::string> placeholders;
  std::string error;
};

bool failed(const Json& rows) { return rows.is_object() && rows.contains("error"); }

std::string text(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// The exposed schemas, as the gateway serves them.
const char* kExposedSchemas = "('app_public', 'public')";

struct Table {
  std::string schema;
  std::string name;
  bool view = false;
  std::vector<std::string> pk;
  std::set<std::string> unique;     // columns of the key and of every unique index
  std::set<std::string> defaulted;  // columns the database fills when an insert leaves them out
  std::map<std::string, std::string> types;
  bool reachable = false;  // a caller role holds some privilege on it
};

std::vector<Table> exposedTables() {
  Json rows = harness().query(
      "SELECT n.nspname, c.relname, c.relkind::text AS kind, "
      "  coalesce((SELECT string_agg(a.attname, ',' ORDER BY array_position(i.indkey, a.attnum)) "
      "            FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
      "            WHERE i.indrelid = c.oid AND i.indisprimary), '') AS pk, "
      "  coalesce((SELECT string_agg(DISTINCT a.attname, ',') "
      "            FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
      "            WHERE i.indrelid = c.oid AND i.indisunique), '') AS uniq, "
      "  coalesce((SELECT json_object_agg(a.attname, format_type(a.atttypid, NULL)) FROM pg_attribute a "
      "            WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), '{}')::text AS types, "
      "  coalesce((SELECT string_agg(a.attname, ',') FROM pg_attribute a "
      "            WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
      "              AND (a.atthasdef OR a.attidentity <> '' OR a.attgenerated <> '')), '') AS defaulted, "
      "  (SELECT bool_or(has_any_column_privilege(r, c.oid, 'SELECT, INSERT, UPDATE') "
      "                  OR has_table_privilege(r, c.oid, 'DELETE')) "
      "   FROM unnest(ARRAY['anon', 'authenticated']) AS r)::text AS reachable "
      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname IN " +
      QString(kExposedSchemas) +
      " AND c.relkind IN ('r', 'v', 'm', 'p') "
      "ORDER BY n.nspname, c.relname");
  std::vector<Table> out;
  if (failed(rows)) {
    ADD_FAILURE() << "reading the tables: " << rows.dump();
    return out;
  }
  for (const Json& r : rows) {
    Table t;
    t.schema = text(r["nspname"]);
    t.name = text(r["relname"]);
    t.view = text(r["kind"]) != "r" && text(r["kind"]) != "p";
    t.reachable = text(r["reachable"]) == "true";
    for (const QString& k : QString::fromStdString(text(r["pk"])).split(',', Qt::SkipEmptyParts))
      t.pk.push_back(k.toStdString());
    for (const QString& k : QString::fromStdString(text(r["uniq"])).split(',', Qt::SkipEmptyParts))
      t.unique.insert(k.toStdString());
    for (const QString& k : QString::fromStdString(text(r["defaulted"])).split(',', Qt::SkipEmptyParts))
      t.defaulted.insert(k.toStdString());
    const Json types = Json::parse(text(r["types"]));
    for (auto it = types.begin(); it != types.end(); ++it) t.types[it.key()] = text(*it);
    out.push_back(t);
  }
  return out;
}

// Tables outside the exposed schemas whose store rows every call is compared on too:
// the store's files and the messages sent in its name.
std::vector<Table> watchedTables() {
  Table objects, outbox;
  objects.schema = "storage";
  objects.name = "objects";
  outbox.schema = "dev";
  outbox.name = "outbox";
  return {objects, outbox};
}

// A regular expression matching any of the needles (ids and the marker: no special characters).
QString needleRegex(const std::vector<std::string>& needles) {
  QString re;
  for (const std::string& n : needles) re += (re.isEmpty() ? "" : "|") + QString::fromStdString(n);
  return re;
}

QString qualified(const Table& t) {
  return QString("\"%1\".\"%2\"").arg(QString::fromStdString(t.schema), QString::fromStdString(t.name));
}

// The victim's rows of one table, whole, as JSON objects, as the database's owner sees them.
std::vector<Json> victimRows(const Table& table, const std::vector<std::string>& needles) {
  Json rows = harness().query(
      QString("SELECT row_to_json(t)::text AS r FROM %1 t WHERE row_to_json(t)::text ~ $1").arg(qualified(table)),
      {needleRegex(needles)});
  std::vector<Json> out;
  if (failed(rows)) {
    ADD_FAILURE() << "reading " << table.name << ": " << rows.dump();
    return out;
  }
  for (const Json& r : rows) out.push_back(Json::parse(text(r["r"])));
  return out;
}

// Every version of every victim row in the listed tables: an insert, update or delete of
// one changes it.
std::string fingerprint(const std::vector<Table>& tables, const std::vector<std::string>& needles) {
  QString sql;
  for (const Table& t : tables) {
    if (t.view) continue;
    sql += QString(
               "%1SELECT '%2:' || t.ctid::text || ':' || t.xmin::text AS x FROM %2 t "
               "WHERE row_to_json(t)::text ~ $1")
               .arg(sql.isEmpty() ? "" : " UNION ALL ", qualified(t));
  }
  Json r = harness().query("SELECT md5(coalesce(string_agg(x, ',' ORDER BY x), '')) AS f FROM (" + sql + ") s",
                           {needleRegex(needles)});
  if (failed(r)) ADD_FAILURE() << "fingerprint: " << r.dump();
  return failed(r) ? std::string() : text(r[0]["f"]);
}

// Whether a reply carries the victim's data: a needle left once the values the caller
// itself sent are taken out.
bool carriesVictimData(const Reply& r, const std::vector<std::string>& needles, const std::vector<std::string>& sent) {
  if (r.status < 200 || r.status >= 300) return false;
  std::string body = r.body.toStdString();
  for (const std::string& s : sent) {
    if (s.size() < 4) continue;
    for (size_t at = body.find(s); at != std::string::npos; at = body.find(s, at)) body.erase(at, s.size());
  }
  for (const std::string& n : needles)
    if (body.find(n) != std::string::npos) return true;
  return false;
}

// The columns of a table a role holds a privilege on ("SELECT", "INSERT", "UPDATE").
std::set<std::string> columnsWith(const Table& table, const std::string& role, const char* privilege) {
  Json r = harness().query(
      "SELECT coalesce(string_agg(a.attname, ',' ORDER BY a.attnum), '') AS cols FROM pg_attribute a "
      "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped "
      "  AND has_column_privilege($2, a.attrelid, a.attnum, $3)",
      {qualified(table), QString::fromStdString(role), QString::fromLatin1(privilege)});
  std::set<std::string> out;
  if (failed(r)) return out;
  for (const QString& c : QString::fromStdString(text(r[0]["cols"])).split(',', Qt::SkipEmptyParts))
    out.insert(c.toStdString());
  return out;
}

bool mayDelete(const Table& table, const std::string& role) {
  Json r = harness().query("SELECT has_table_privilege($2, $1::regclass, 'DELETE')::text AS d",
                           {qualified(table), QString::fromStdString(role)});
  return !failed(r) && text(r[0]["d"]) == "true";
}

// An outsider's headers for one exposed schema.
Headers inSchema(const Headers& h, const std::string& schema) {
  const QByteArray s = QByteArray::fromStdString(schema);
  return with(with(h, "Accept-Profile", s), "Content-Profile", s);
}

QString filterOn(const std::vector<std::string>& pk, const Json& row) {
  std::vector<std::pair<std::string, std::string>> params;
  for (const std::string& k : pk) params.push_back({k, "eq." + text(row[k])});
  return formQuery(params);
}

// The ids that mark a row as the victim's own (its free-text marker is in every seeded
// store's rows).
std::vector<std::string> idsOf(const VictimStore& v) {
  return {v.store.toStdString(), v.org.toStdString(), v.owner.toStdString(), v.otherOrg.toStdString()};
}

// The seeded ids a row of the argument tables may name, by placeholder.
std::map<std::string, std::string> placeholdersOf(const VictimStore& v, const StoreInsiders& in) {
  const std::string t = v.slug.toStdString();
  std::map<std::string, std::string> m = {
      {"{store}", v.store.toStdString()},
      {"{org}", v.org.toStdString()},
      {"{other_org}", v.otherOrg.toStdString()},
      {"{owner}", v.owner.toStdString()},
      {"{order}", v.orderId.toStdString()},
      {"{online}", v.onlineOrderUuid.toStdString()},
      {"{day}", v.day.toStdString()},
      {"{slug}", t},
      {"{tag}", t},
      {"{other_store}", in.otherStore.toStdString()},
      {"{member}", in.member.toStdString()},
      {"{tip}", t + "-tip"},
      {"{charge}", t + "-charge"},
      {"{card}", t + "-card"},
      {"{wide_card}", t + "-wide-card"},
      {"{coupon_code}", QString::fromStdString(t + "-coupon").toUpper().toStdString()},
      {"{redemption}", t + "-redeem"},
      {"{passcode}", t + "-pass"},
      {"{session}", t + "-session"},
      {"{job}", t + "-job"},
      {"{msg}", t + "-msg"},
      {"{kh_order}", t + "-kh-order"},
      {"{kh_store}", t + "-kh"},
      {"{zelmora}", t + "-z"},
      {"{ig_state}", t + "-ig-state"},
      {"{setting}", t + "-setting"},
      {"{employee}", t + "-emp"},
      {"{wait}", t + "-wait"},
      {"{request_slug}", t + "-request"},
      {"{invitee}", t + "-invitee@x.test"},
      {"{payment}", t + "-pay"},
      // A document shaped like an order row and its data, with one line, in place of "{doc}".
      {"\"{doc}\"", R"({"id":"{order}","store_id":"{store}","y_m_d":"{day}",)"
                    R"("data":{"details":[{"item_id":"i1","name":"x","count":1}]}})"}};
  // Ids the database generated for the seeded rows.
  const std::vector<std::pair<const char*, const char*>> generated = {
      {"{transfer}", "SELECT id::text AS v FROM app_public.store_transfers WHERE store_id = $1::uuid"},
      {"{invite}",
       "SELECT id::text AS v FROM app_public.org_invites WHERE org_id = (SELECT org_id FROM "
       "app_public.stores WHERE id = $1::uuid)"},
      {"{request}", "SELECT id::text AS v FROM app_public.store_requests WHERE store_id = $1::uuid"},
      {"{wallet_payment}", "SELECT payment_id::text AS v FROM app_public.wallet_payments WHERE store_id = $1::uuid"},
      {"{giftcard}", "SELECT id::text AS v FROM app_public.giftcard_tb WHERE store_id = $1::uuid"},
      {"{coupon}", "SELECT id::text AS v FROM app_public.coupon_tb WHERE store_id = $1::uuid"},
      {"{event}", "SELECT id::text AS v FROM app_public.store_events WHERE store_id = $1::uuid LIMIT 1"},
  };
  for (const auto& [name, sql] : generated) {
    Json r = harness().query(sql, {v.store});
    m[name] = !failed(r) && !r.empty() ? text(r[0]["v"]) : std::string();
    if (m[name].empty()) ADD_FAILURE() << "no seeded row for " << name << ": " << r.dump();
  }
  return m;
}

// The ids of the rows seeded for the store (a table's "id" column where it is text or a
// uuid, and no other store's row has the same): one of them in a reply is the store's
// data whoever reads it.
std::vector<std::string> seededIds(const VictimStore& v) {
  std::set<std::string> ids;
  for (const Table& t : exposedTables()) {
    if (t.view || !t.types.count("id") || (t.types.at("id") != "text" && t.types.at("id") != "uuid")) continue;
    Json rows = harness().query(
        QString("SELECT t.id::text AS id FROM %1 t WHERE row_to_json(t)::text ~ $1 AND length(t.id::text) >= 8 "
                "AND NOT EXISTS (SELECT 1 FROM %1 o WHERE o.id = t.id AND row_to_json(o)::text !~ $1)")
            .arg(qualified(t)),
        {v.store});
    if (failed(rows)) {
      ADD_FAILURE() << "reading the ids of " << t.name << ": " << rows.dump();
      continue;
    }
    for (const Json& r : rows) ids.insert(text(r["id"]));
  }
  return {ids.begin(), ids.end()};
}

// A row of an argument table with its placeholders filled in.
Json fill(const std::string& templ, const std::map<std::string, std::string>& values) {
  std::string out = templ;
  for (const auto& [name, value] : values)
    for (size_t at = out.find(name); at != std::string::npos; at = out.find(name, at + value.size()))
      out.replace(at, name.size(), value);
  static const std::regex unknown(R"(\{[a-z_]+\})");
  std::smatch left;
  if (std::regex_search(out, left, unknown)) ADD_FAILURE() << "unknown placeholder " << left[0] << " in " << templ;
  if (out.rfind("GET ", 0) == 0) return out;  // a browser's GET with its query
  Json j = Json::parse(out, nullptr, false);
  if (j.is_discarded()) ADD_FAILURE() << "not JSON: " << out;
  return j;
}

Probe& probe() {
  static Probe p = [] {
    Probe x;
    x.victim = seedVictimStore("probe");
    if (!x.victim.error.empty()) {
      x.error = "seeding the store: " + x.victim.error;
      return x;
    }
    x.insiders = seedInsiders(x.victim, "probe");
    if (!x.insiders.error.empty()) {
      x.error = "seeding the store's people: " + x.insiders.error;
      return x;
    }
    x.placeholders = placeholdersOf(x.victim, x.insiders);
    BackendHarness& h = harness();
    // Another organisation's owner, with a store of its own made the program's way.
    QString foreign = h.createUser("foreign-owner@rights.test");
    QString foreignToken = h.accessToken(foreign);
    Reply org = post("/rest/v1/rpc/create_org", Json{{"p_name", "Foreign Org"}}, userHeaders(foreignToken));
    Reply store = org.status == 200 ? post("/rest/v1/rpc/create_store",
                                           Json{{"p_org_id", org.json().get<std::string>()},
                                                {"p_store_id", "foreign-store"},
                                                {"p_name", "Foreign Store"}},
                                           userHeaders(foreignToken))
                                    : org;
    if (store.status != 200) x.error = "seeding the foreign organisation: " + store.body.toStdString();
    QString nobody = h.createUser("member-of-nothing@rights.test");
    const QString nobodyToken = h.accessToken(nobody);
    // The id of any row seeded for the store marks its data for every caller; beside them,
    // the organisation's own people see its name and members, so for them only the store's
    // id and the marker mark it too, and for the others every id and the marker.
    std::vector<std::string> all = x.victim.needles();
    std::vector<std::string> storeOnly = {x.victim.store.toStdString(), kVictimMarker};
    for (const std::string& id : seededIds(x.victim)) {
      storeOnly.push_back(id);
      all.push_back(id);
    }
    x.outsiders = {
        {kAnon, anonHeaders(), "anon", {}, all},
        {kForeignOwner, userHeaders(foreignToken), "authenticated", foreignToken, all},
        {kNobody, userHeaders(nobodyToken), "authenticated", nobodyToken, all},
        {kOtherStore, userHeaders(x.insiders.otherStoreToken), "authenticated", x.insiders.otherStoreToken, storeOnly,
         true},
        {kStoreless, userHeaders(x.insiders.storelessToken), "authenticated", x.insiders.storelessToken, storeOnly,
         true},
        {kRemoved, userHeaders(x.insiders.removedToken), "authenticated", x.insiders.removedToken, storeOnly, true},
        {kElsewhere,
         userHeaders(x.insiders.elsewhereToken),
         "authenticated",
         x.insiders.elsewhereToken,
         storeOnly,
         true,
         {{"{store}", x.insiders.elsewhereStore.toStdString()}}}};
    return x;
  }();
  return p;
}

struct Finding {
  std::string key;     // the allow-list's object
  std::string caller;  // the allow-list's caller
  std::string what;    // for the message
};

// What one write did for the owner's leg: whether it was tried and whether it changed
// the store's rows.
struct Writes {
  std::map<std::string, bool> tried;          // "insert <table>" and the like -> it changed the rows
  std::map<std::string, std::string> answer;  // the gateway's answer to each
};

// A copy of a row that a fresh insert may add beside it: every column the role may
// insert, the key and unique columns given fresh values (left to their defaults where the
// database fills them), the columns naming the store or its organisation kept.
Json freshCopy(const Table& t, const Json& row, const std::set<std::string>& insertable, const Probe& p, int n) {
  const std::set<std::string> tenant = {p.victim.store.toStdString(), p.victim.org.toStdString()};
  Json copy = Json::object();
  for (auto it = row.begin(); it != row.end(); ++it) {
    const std::string& c = it.key();
    if (!insertable.count(c)) continue;
    const bool keyed = t.unique.count(c) || std::find(t.pk.begin(), t.pk.end(), c) != t.pk.end();
    if (!keyed || (it->is_string() && tenant.count(it->get<std::string>()))) {
      copy[c] = *it;
      continue;
    }
    if (t.defaulted.count(c)) continue;
    const std::string type = t.types.count(c) ? t.types.at(c) : "";
    const std::string suffix = "-fresh-" + std::to_string(n);
    if (type == "uuid")
      copy[c] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    else if (it->is_string())
      copy[c] = it->get<std::string>() + suffix;
    else if (it->is_number_integer())
      copy[c] = it->get<long long>() + 1000000 + n;
    else
      copy[c] = *it;
  }
  return copy;
}

// Tries every write the caller's role holds a privilege for on one table's first row
// of the store: a PATCH of a column it may update (to its own value: a new row version
// all the same), a DELETE, and an insert of a fresh copy. The owner's leg deletes the
// copy it inserted rather than the seeded row, so the other tables keep theirs.
void probeWrites(const Probe& p, const Outsider& o, const Table& t, const Json& row, bool ownersLeg,
                 std::vector<Finding>* found, Writes* writes) {
  static int n = 0;
  const QString path = "/rest/v1/" + QString::fromStdString(t.name);
  const Headers headers = with(inSchema(o.headers, t.schema), "Prefer", "return=minimal");
  const std::vector<std::string> needles = idsOf(p.victim);
  auto attempt = [&](const std::string& op, const std::function<Reply()>& write) {
    const std::string before = fingerprint({t}, needles);
    const Reply r = write();
    writes->answer[op + " " + t.name] = std::to_string(r.status) + " " + r.body.left(300).toStdString();
    const bool changed = fingerprint({t}, needles) != before;
    writes->tried[op + " " + t.name] = changed;
    if (changed && !ownersLeg) found->push_back({"write " + t.name, o.name, t.name + " " + op + " by " + o.name});
  };
  const std::set<std::string> updatable = columnsWith(t, o.role, "UPDATE");
  std::string column;
  for (auto it = row.begin(); it != row.end(); ++it)
    if (updatable.count(it.key()) && std::find(t.pk.begin(), t.pk.end(), it.key()) == t.pk.end()) {
      column = it.key();
      break;
    }
  if (!t.pk.empty() && !column.empty())
    attempt("patch", [&] {
      return send("PATCH", path + "?" + filterOn(t.pk, row),
                  QByteArray::fromStdString(Json{{column, row[column]}}.dump()), headers);
    });
  const std::set<std::string> insertable = columnsWith(t, o.role, "INSERT");
  Json copy;
  if (!insertable.empty()) {
    copy = freshCopy(t, row, insertable, p, ++n);
    attempt("insert", [&] { return send("POST", path, QByteArray::fromStdString(copy.dump()), headers); });
  }
  if (!t.pk.empty() && mayDelete(t, o.role)) {
    const bool copied = ownersLeg && writes->tried["insert " + t.name];
    Json target = row;
    if (copied)
      for (const std::string& k : t.pk)
        if (copy.contains(k)) target[k] = copy[k];
    attempt("delete", [&] { return send("DELETE", path + "?" + filterOn(t.pk, target), {}, headers); });
  }
}

std::vector<Finding> probeTables(const Probe& p, const std::vector<Table>& tables, std::vector<std::string>* uncovered,
                                 bool ownersLeg = false, Writes* writes = nullptr) {
  std::vector<Finding> found;
  Writes scratch;
  if (!writes) writes = &scratch;
  const std::vector<std::string> needles = idsOf(p.victim);
  // Tables that hold no store's rows: the platform's own settings, prices and admins.
  const std::set<std::string> platformTables = {"platform_settings", "service_pricing", "super_admins"};
  for (const Table& t : tables) {
    const std::vector<Json> rows = t.view ? std::vector<Json>() : victimRows(t, needles);
    // A table no caller role holds a privilege on is closed whatever it holds.
    if (!t.view && t.reachable && rows.empty() && !platformTables.count(t.name)) uncovered->push_back(t.name);
    const QString path = "/rest/v1/" + QString::fromStdString(t.name);
    for (const Outsider& o : p.outsiders) {
      const Headers headers = inSchema(o.headers, t.schema);
      QString columns;
      for (const std::string& c : columnsWith(t, o.role, "SELECT"))
        columns += (columns.isEmpty() ? "" : ",") + QString::fromStdString(c);
      Reply read =
          columns.isEmpty() ? Reply() : get(path + "?" + formQuery({{"select", columns.toStdString()}}), headers);
      if (carriesVictimData(read, o.needles, {}))
        found.push_back({"read " + t.name, o.name, t.name + " read by " + o.name});
      if (t.view || rows.empty()) continue;
      probeWrites(p, o, t, rows.front(), ownersLeg, &found, writes);
    }
  }
  return found;
}

// A row of an argument table to start from for a function without one: placeholders
// chosen by each argument's name and type.
std::string suggestedArguments(const std::string& function, const Json& args) {
  Json body = Json::object();
  for (const Json& a : args) {
    const std::string name = a["name"].get<std::string>(), type = a["type"].get<std::string>();
    auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    auto in = [&](const char* part) { return function.find(part) != std::string::npos; };
    Json v = "x";
    if (has("transfer"))
      v = "{transfer}";
    else if (has("invite"))
      v = "{invite}";
    else if (has("request"))
      v = "{request}";
    else if (has("payment") && in("wallet"))
      v = "{wallet_payment}";
    else if (has("payment") && in("tip"))
      v = "{tip}";
    else if (has("payment"))
      v = "{charge}";
    else if (has("giftcard"))
      v = "{giftcard}";
    else if (has("card"))
      v = "{card}";
    else if (has("redemption"))
      v = "{redemption}";
    else if (has("coupon"))
      v = "{coupon}";
    else if (has("code"))
      v = in("coupon") ? "{coupon_code}" : "{passcode}";
    else if (has("passcode"))
      v = "{passcode}";
    else if (has("uuid"))
      v = "{online}";
    else if (has("order"))
      v = "{order}";
    else if (has("to_org"))
      v = "{other_org}";
    else if (has("store"))
      v = "{store}";
    else if (has("org"))
      v = "{org}";
    else if (has("user"))
      v = "{member}";
    else if (has("phone"))
      v = "5550001";
    else if (has("email") || has("identifier"))
      v = "{invitee}";
    else if (has("session"))
      v = "{session}";
    else if (has("job"))
      v = "{job}";
    else if (has("station"))
      v = "Kitchen";
    else if (has("slug"))
      v = "{request_slug}";
    else if (has("state"))
      v = "{ig_state}";
    else if (has("employee"))
      v = "{employee}";
    else if (has("table"))
      v = "T1";
    else if (has("since") || has("cutoff") || has("from") || has("until") || has("to"))
      v = "2000-01-01T00:00:00Z";
    else if (has("day") || has("ymd") || has("y_m_d") || has("date"))
      v = "{day}";
    else if (name == "p_id" || has("setting"))
      v = "{setting}";
    if (type == "integer" || type == "bigint" || type == "numeric" || type == "smallint") v = has("limit") ? 100 : 1;
    if (type == "boolean") v = true;
    if (type == "jsonb" || type == "json")
      v = Json{{"id", "{order}"},
               {"store_id", "{store}"},
               {"y_m_d", "{day}"},
               {"data", {{"details", Json::array({{{"item_id", "i1"}, {"name", "x"}, {"count", 1}}})}}}};
    if (type.rfind("timestamp", 0) == 0) v = "2000-01-01T00:00:00Z";
    if (type == "uuid[]" || type == "text[]") v = Json::array({"{store}"});
    body[name] = v;
  }
  return body.dump();
}

// A reply that says nothing of its own: no body, null, a boolean or an empty list or object.
bool emptyReply(const Reply& r) {
  const QByteArray b = r.body.trimmed();
  return b.isEmpty() || b == "null" || b == "true" || b == "false" || b == "[]" || b == "{}" || b == "\"\"";
}

// Calls a function, a gateway function or the gateway's own procedure as each caller (its
// arguments filled with the caller's own placeholders) and reports what answered with the
// store's data or changed its rows, files or messages. With compareOwner (a function that
// changes nothing, so the store's owner may call it first) a caller's successful reply
// equal to the owner's non-empty one is the store's data too, whatever it carries.
void probeCall(const Probe& p, const std::string& key, const QString& path, const std::string& schema,
               const std::string& templ, const std::vector<Table>& compared, std::vector<Finding>* found,
               bool compareOwner = false) {
  auto call = [&](const Headers& headers, const Json& body) {
    return body.is_string() && body.get<std::string>().rfind("GET ", 0) == 0
               ? get(path + "?" + QString::fromStdString(body.get<std::string>().substr(4)), inSchema(headers, schema))
               : post(path, body, inSchema(headers, schema));
  };
  Reply owners;
  if (compareOwner) owners = call(userHeaders(p.victim.ownerToken), fill(templ, p.placeholders));
  const bool ownerSaid = owners.status >= 200 && owners.status < 300 && !emptyReply(owners);
  for (const Outsider& o : p.outsiders) {
    std::map<std::string, std::string> values = o.own;
    values.insert(p.placeholders.begin(), p.placeholders.end());
    const Json body = fill(templ, values);
    std::vector<std::string> sent;
    std::function<void(const Json&)> collect = [&](const Json& v) {
      if (v.is_string()) sent.push_back(v.get<std::string>());
      if (v.is_array() || v.is_object())
        for (const Json& x : v) collect(x);
    };
    collect(body);
    const std::string before = fingerprint(compared, idsOf(p.victim));
    Reply r = call(o.headers, body);
    if (carriesVictimData(r, o.needles, sent))
      found->push_back(
          {key, o.name, key + " answered " + o.name + " with the store's data: " + r.body.left(200).toStdString()});
    else if (ownerSaid && r.status >= 200 && r.status < 300 && r.body.trimmed() == owners.body.trimmed())
      found->push_back({key, o.name, key + " answered " + o.name + " as it answers the owner: " +
                                         r.body.left(200).toStdString()});
    if (fingerprint(compared, idsOf(p.victim)) != before)
      found->push_back({key, o.name, key + " changed the store's data for " + o.name});
  }
}

std::vector<Finding> probeFunctions(const Probe& p, const std::vector<Table>& tables, std::vector<std::string>* names,
                                    std::vector<std::string>* undescribed) {
  std::vector<Finding> found;
  std::vector<Table> compared = tables;
  for (const Table& w : watchedTables()) compared.push_back(w);
  // Every function a caller could name over RPC: named inputs, not a trigger.
  Json fns = harness().query(
      "SELECT n.nspname, p.proname, (p.prosecdef AND p.provolatile <> 'v')::text AS reads_only, coalesce((SELECT json_agg(json_build_object('name', coalesce(a.n, ''), "
      "                                  'type', format_type(a.t, NULL)) ORDER BY a.i) "
      "  FROM unnest(coalesce(p.proargnames, '{}'::text[]), coalesce(p.proallargtypes, p.proargtypes::oid[]), "
      "              coalesce(p.proargmodes, '{}'::\"char\"[])) WITH ORDINALITY AS a(n, t, m, i) "
      "  WHERE a.t IS NOT NULL AND coalesce(a.m, 'i') IN ('i', 'b', 'v')), '[]')::text AS args "
      "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname IN " +
      QString(kExposedSchemas) +
      " AND p.prokind = 'f' "
      "  AND p.prorettype <> 'trigger'::regtype "
      "  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid "
      "                  AND d.deptype = 'e') "
      "ORDER BY n.nspname, p.proname, p.oid");
  if (failed(fns)) {
    found.push_back({"", "", "reading the functions: " + text(fns["error"])});
    return found;
  }
  std::set<std::string> seen;
  for (const Json& f : fns) {
    const std::string name = text(f["proname"]);
    if (!seen.insert(name).second) continue;
    names->push_back(name);
    auto row = kArguments.find(name);
    if (row == kArguments.end()) {
      undescribed->push_back("{\"" + name + "\", R\"(" + suggestedArguments(name, Json::parse(text(f["args"]))) +
                             ")\"},");
      continue;
    }
    probeCall(p, "rpc " + name, "/rest/v1/rpc/" + QString::fromStdString(name), text(f["nspname"]), row->second,
              compared, &found, text(f["reads_only"]) == "true");
  }
  return found;
}

// The names a source file of the gateway lists after a marker, by a pattern with one group.
std::vector<std::string> namesInSource(const char* file, const char* from, const char* pattern) {
  QFile f(QStringLiteral(KESTRIO_GATEWAY_SOURCE_DIR "/") + QString::fromLatin1(file));
  std::vector<std::string> out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  std::string source = f.readAll().toStdString();
  const size_t at = source.find(from);
  if (at == std::string::npos) return out;
  source = source.substr(at);
  const std::regex re(pattern);
  std::set<std::string> seen;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), re); it != std::sregex_iterator(); ++it)
    if (seen.insert((*it)[1]).second) out.push_back((*it)[1]);
  return out;
}

// The gateway's functions and its own procedures, as its sources register them.
std::vector<std::string> gatewayFunctionNames() {
  return namesInSource("functions_handler.cpp", "& registry() {", R"re(\{"([a-z0-9-]+)",\s*\{)re");
}
std::vector<std::string> gatewayRpcNames() {
  return namesInSource("rest_handler.cpp", "HttpResponse RestCall::rpc(", R"re(name == "([a-z0-9_]+)")re");
}

std::vector<Finding> probeGateway(const Probe& p, const std::vector<Table>& tables, std::vector<std::string>* names,
                                  std::vector<std::string>* undescribed) {
  std::vector<Finding> found;
  std::vector<Table> compared = tables;
  for (const Table& w : watchedTables()) compared.push_back(w);
  for (const std::string& name : gatewayFunctionNames()) {
    names->push_back("function " + name);
    auto row = kFunctionBodies.find(name);
    if (row == kFunctionBodies.end()) {
      undescribed->push_back("function {\"" + name + "\", R\"({})\"},");
      continue;
    }
    probeCall(p, "function " + name, "/functions/v1/" + QString::fromStdString(name), "app_public", row->second,
              compared, &found);
  }
  for (const std::string& name : gatewayRpcNames()) {
    names->push_back("rpc " + name);
    auto row = kGatewayRpcs.find(name);
    if (row == kGatewayRpcs.end()) {
      undescribed->push_back("gateway rpc {\"" + name + "\", R\"({})\"},");
      continue;
    }
    probeCall(p, "rpc " + name, "/rest/v1/rpc/" + QString::fromStdString(name), "app_public", row->second,
              compared, &found);
  }
  return found;
}

std::vector<Finding> probeBuckets(const Probe& p, std::vector<std::string>* buckets) {
  std::vector<Finding> found;
  const std::vector<std::string> needles = p.victim.needles();
  Json rows = harness().query("SELECT id FROM storage.buckets ORDER BY id");
  if (failed(rows)) return found;
  const QString store = p.victim.store;
  // The store's objects as each bucket names them: "<store>/..." or "stores/<store>/...".
  const QStringList folders = {store, "stores/" + store};
  for (const Json& b : rows) {
    const QString bucket = QString::fromStdString(text(b["id"]));
    buckets->push_back(bucket.toStdString());
    for (const QString& folder : folders) {
      Reply up = send("POST", "/storage/v1/object/" + bucket + "/" + folder + "/1001.pdf", "zq-victim receipt",
                      with(serviceHeaders(), "Content-Type", "application/pdf"));
      if (up.status != 200) found.push_back({"", "", "seeding " + bucket.toStdString() + ": " + up.body.toStdString()});
    }
    auto objectCount = [&] {
      Json n = harness().query("SELECT count(*)::text AS n FROM storage.objects WHERE bucket_id = $1 AND name ~ $2",
                               {bucket, needleRegex(needles)});
      return failed(n) ? std::string("?") : text(n[0]["n"]);
    };
    auto flag = [&](const char* op, const Outsider& o) {
      found.push_back(
          {"storage " + bucket.toStdString() + " " + op, o.name, bucket.toStdString() + ": " + op + " by " + o.name});
    };
    for (const Outsider& o : p.outsiders) {
      for (const QString& folder : folders) {
        const QString object = bucket + "/" + folder + "/1001.pdf";
        Reply list = post("/storage/v1/object/list/" + bucket, Json{{"prefix", folder.toStdString()}}, o.headers);
        if (list.status == 200 && list.json().is_array() && !list.json().empty()) flag("list", o);
        if (get("/storage/v1/object/" + object, o.headers).status == 200) flag("read", o);
        if (get("/storage/v1/object/public/" + object, o.headers).status == 200) flag("public read", o);
        Reply up = send("POST", "/storage/v1/object/" + bucket + "/" + folder + "/1002.pdf", "outsider",
                        with(o.headers, "Content-Type", "application/pdf"));
        if (up.status == 200) flag("upload", o);
        Reply put =
            send("PUT", "/storage/v1/object/" + object, "outsider", with(o.headers, "Content-Type", "application/pdf"));
        if (put.status == 200) flag("overwrite", o);
        Reply sign = post("/storage/v1/object/sign/" + object, Json{{"expiresIn", 60}}, o.headers);
        if (sign.status == 200) flag("sign", o);
        const std::string before = objectCount();
        send("DELETE", "/storage/v1/object/" + bucket,
             QByteArray::fromStdString(Json{{"prefixes", {(folder + "/1001.pdf").toStdString()}}}.dump()), o.headers);
        if (objectCount() != before) flag("remove", o);
        // Put back what an open bucket let an outsider change, so the next caller meets the same store.
        send("PUT", "/storage/v1/object/" + object, "zq-victim receipt",
             with(serviceHeaders(), "Content-Type", "application/pdf"));
        send("DELETE", "/storage/v1/object/" + bucket,
             QByteArray::fromStdString(Json{{"prefixes", {(folder + "/1002.pdf").toStdString()}}}.dump()),
             serviceHeaders());
      }
    }
  }
  return found;
}

QString wsUrl() {
  QString base = harness().url();
  base.replace("http://", "ws://");
  return base + "/realtime/v1/websocket?apikey=" + harness().anonKey() + "&vsn=1.0.0";
}

bool isChange(const Json& m) { return m.is_object() && m.value("event", "") == "postgres_changes"; }

// Joins one channel for the given changes and waits until it is subscribed.
bool joinChanges(WsClient& ws, const std::string& topic, const Json& spec, const QString& token) {
  Json payload = {{"config", {{"postgres_changes", Json::array({spec})}}}};
  if (!token.isEmpty()) payload["access_token"] = token.toStdString();
  ws.send({{"topic", topic}, {"event", "phx_join"}, {"payload", payload}, {"ref", "1"}, {"join_ref", "1"}});
  Json sys =
      ws.waitFor([&](const Json& m) { return m.value("event", "") == "system" && m.value("topic", "") == topic; });
  return sys.is_object() && sys["payload"].value("status", "") == "ok";
}

// Each table of the realtime publication gets an update of one of the store's rows, and a
// table no other table refers to a deletion and re-insertion of it, while every outsider
// listens to every table: nothing reaches them. The owner listens too; its copy of a last
// change marks the end, since changes are delivered in the order they happen.
std::vector<Finding> probeRealtime(const Probe& p, const std::vector<Table>& tables) {
  std::vector<Finding> found;
  const std::vector<std::string> needles = idsOf(p.victim);
  WsClient ws(wsUrl());
  if (!ws.connected()) return {{"", "", "realtime: no connection"}};
  const Json everything = {{"event", "*"}, {"schema", "app_public"}, {"table", "*"}};
  for (size_t i = 0; i < p.outsiders.size(); ++i)
    if (!joinChanges(ws, "realtime:outsider-" + std::to_string(i), everything, p.outsiders[i].token))
      return {{"", "", "realtime: " + p.outsiders[i].name + " could not join"}};
  if (!joinChanges(ws, "realtime:owner", everything, p.victim.ownerToken))
    return {{"", "", "realtime: the owner could not join"}};

  Json published = harness().query(
      "SELECT t.tablename, EXISTS (SELECT 1 FROM pg_constraint c WHERE c.contype = 'f' "
      "  AND c.confrelid = (quote_ident(t.schemaname) || '.' || quote_ident(t.tablename))::regclass)::text AS "
      "referenced "
      "FROM pg_publication_tables t WHERE t.pubname = 'supabase_realtime' AND t.schemaname = 'app_public'");
  if (failed(published)) return {{"", "", "realtime: reading the publication: " + published.dump()}};
  for (const Json& row : published) {
    auto table = std::find_if(tables.begin(), tables.end(), [&](const Table& t) {
      return t.schema == "app_public" && t.name == text(row["tablename"]);
    });
    if (table == tables.end() || table->pk.empty()) continue;
    const QString name = qualified(*table);
    const QString key = QString::fromStdString(table->pk.front());
    const QString one = QString("(SELECT ctid FROM %1 t WHERE row_to_json(t)::text ~ $1 LIMIT 1)").arg(name);
    QStringList statements = {QString("UPDATE %1 SET \"%2\" = \"%2\" WHERE ctid = %3").arg(name, key, one)};
    if (text(row["referenced"]) != "true")
      statements << QString(
                        "WITH d AS (DELETE FROM %1 WHERE ctid = %2 RETURNING *) "
                        "INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT * FROM d")
                        .arg(name, one);
    for (const QString& sql : statements) {
      Json r = harness().query(sql, {needleRegex(needles)});
      if (failed(r)) found.push_back({"", "", "realtime: changing " + table->name + ": " + r.dump()});
    }
  }
  Json end = harness().query(
      "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
      "VALUES ($1::uuid, 'insert', 'msg', 'rights-probe-end', $1::text)",
      {p.victim.store});
  if (failed(end)) return {{"", "", "realtime: the last change: " + end.dump()}};
  Json last = ws.waitFor([](const Json& m) {
    return isChange(m) && m.value("topic", "") == "realtime:owner" &&
           m["payload"]["data"]["record"].value("entity_id", "") == "rights-probe-end";
  });
  if (!last.is_object()) found.push_back({"", "", "realtime: the owner never received the store's last change"});
  for (const Json& m : ws.drain()) {
    const std::string topic = m.value("topic", "");
    if (!isChange(m) || topic.rfind("realtime:outsider-", 0) != 0) continue;
    const Outsider& o = p.outsiders[std::stoul(topic.substr(18))];
    const std::string table = m["payload"]["data"].value("table", "");
    const std::string record = m["payload"]["data"].dump();
    bool carries = false;
    for (const std::string& n : o.needles) carries = carries || record.find(n) != std::string::npos;
    if (!carries) continue;
    found.push_back({"realtime " + table, o.name,
                     table + " " + m["payload"]["data"].value("type", "") + " delivered to " + o.name});
  }
  return found;
}

// The allow-list's entries that no finding of the run produced; an entry for every caller
// needs a finding from each of the callers.
std::vector<std::string> unusedEntries(const std::map<std::pair<std::string, std::string>, std::string>& allowed,
                                       const std::vector<Finding>& found, const std::vector<std::string>& callers) {
  std::set<std::pair<std::string, std::string>> produced;
  for (const Finding& f : found) produced.insert({f.key, f.caller});
  std::vector<std::string> out;
  for (const auto& [key, reason] : allowed) {
    bool used = produced.count(key) > 0;
    if (key.second == kEveryCaller) {
      used = true;
      for (const std::string& c : callers) used = used && produced.count({key.first, c});
    }
    if (!used) out.push_back(key.first + " / " + key.second);
  }
  return out;
}

}  // namespace

// The whole catalogue as an outsider or a member without the store: nothing of the store
// is read or written, and no function, gateway function or procedure of the gateway
// answers with its data or changes its rows, files or messages, except what the short
// list above opens by design. A new table, view, function or bucket is probed the day it
// is added; a new function must be described in the argument tables first.
TEST(Outsiders, ReachNothingOfAStoreOutsideTheAllowList) {
  Probe& p = probe();
  ASSERT_TRUE(p.error.empty()) << p.error;
  const std::vector<Table> tables = exposedTables();
  ASSERT_FALSE(tables.empty());

  std::vector<std::string> uncovered, functions, buckets, undescribed;
  std::vector<Finding> found = probeTables(p, tables, &uncovered);
  for (Finding& f : probeFunctions(p, tables, &functions, &undescribed)) found.push_back(f);
  for (Finding& f : probeGateway(p, tables, &functions, &undescribed)) found.push_back(f);
  for (Finding& f : probeBuckets(p, &buckets)) found.push_back(f);
  for (Finding& f : probeRealtime(p, tables)) found.push_back(f);

  // A table a caller role can reach but without a row of the store would be probed for nothing.
  EXPECT_TRUE(uncovered.empty()) << "no row of the seeded store in: " << ::testing::PrintToString(uncovered)
                                 << " (add one to victim_store.cpp)";
  EXPECT_FALSE(gatewayFunctionNames().empty()) << "the gateway's function registry was not found in its source";
  EXPECT_TRUE(undescribed.empty()) << "functions without arguments in the walk's tables (rows to start from):\n"
                                   << [&] {
                                        std::string s;
                                        for (const std::string& u : undescribed) s += "    " + u + "\n";
                                        return s;
                                      }();
  for (const Finding& f : found)
    if (!allowed(f.key, f.caller)) ADD_FAILURE() << "open: " << f.what;
  std::vector<std::string> callers;
  for (const Outsider& o : p.outsiders)
    if (o.own.empty()) callers.push_back(o.name);
  for (const std::string& e : unusedEntries(kAllowed, found, callers))
    ADD_FAILURE() << "allowed but produced no finding (remove it): " << e;
}

// The owner's leg: on a store of its own, every write the walk tries for a signed-in
// caller works for the store's owner, so a write the walk reports closed was tried in a
// way that could have worked.
TEST(Outsiders, EveryWriteOfTheWalkWorksForTheOwner) {
  Probe& base = probe();
  ASSERT_TRUE(base.error.empty()) << base.error;
  Probe asOwner;
  asOwner.victim = seedVictimStore("owner-leg");
  ASSERT_TRUE(asOwner.victim.error.empty()) << asOwner.victim.error;
  asOwner.outsiders = {{"the owner", userHeaders(asOwner.victim.ownerToken), "authenticated", asOwner.victim.ownerToken,
                        asOwner.victim.needles()}};
  std::vector<std::string> uncovered;
  Writes writes;
  probeTables(asOwner, exposedTables(), &uncovered, true, &writes);
  ASSERT_FALSE(writes.tried.empty());
  for (const auto& [write, worked] : writes.tried) {
    if (kOwnerCannot.count(write))
      EXPECT_FALSE(worked) << write << " works for the owner: take it off the owner's exceptions";
    else
      EXPECT_TRUE(worked) << write
                          << " failed for the owner: the walk's try of it shows nothing: " << writes.answer[write];
  }
  for (const auto& [write, reason] : kOwnerCannot)
    EXPECT_TRUE(writes.tried.count(write)) << "an owner's exception the walk never tried: " << write;
}

// The walk has teeth: a policy opened by mistake (an insert on one table, an update on
// another, in a throwaway migration) is reported by name, and an allow-list entry that
// produced nothing is reported too.
TEST(Outsiders, AnOpenedPolicyIsReportedByName) {
  Probe& p = probe();
  ASSERT_TRUE(p.error.empty()) << p.error;
  const char* opened[] = {
      "CREATE POLICY rights_probe_open_insert ON app_public.waitlist_tb FOR INSERT TO authenticated WITH CHECK (true)",
      // The gateway answers an insert with the row it wrote, which the caller must be able to read.
      "CREATE POLICY rights_probe_open_read ON app_public.waitlist_tb FOR SELECT TO authenticated USING (true)",
      "CREATE POLICY rights_probe_open_update ON app_public.customer_tb FOR UPDATE TO authenticated "
      "USING (true) WITH CHECK (true)",
      "CREATE POLICY rights_probe_open_read ON app_public.customer_tb FOR SELECT TO authenticated USING (true)"};
  for (const char* sql : opened) ASSERT_FALSE(failed(harness().query(sql))) << sql;
  Probe nobody = p;
  nobody.outsiders = {p.outsiders[2]};  // a member of nothing
  std::vector<Table> tables;
  for (const Table& t : exposedTables())
    if (t.schema == "app_public" && (t.name == "waitlist_tb" || t.name == "customer_tb")) tables.push_back(t);
  std::vector<std::string> uncovered;
  Writes writes;
  std::vector<Finding> found = probeTables(nobody, tables, &uncovered, false, &writes);
  for (const char* name :
       {"rights_probe_open_insert ON app_public.waitlist_tb", "rights_probe_open_read ON app_public.waitlist_tb",
        "rights_probe_open_update ON app_public.customer_tb", "rights_probe_open_read ON app_public.customer_tb"})
    harness().query(QString("DROP POLICY ") + name);
  ASSERT_EQ(tables.size(), 2u);
  std::set<std::string> what;
  for (const Finding& f : found) what.insert(f.what);
  EXPECT_TRUE(what.count("waitlist_tb insert by a member of nothing"))
      << ::testing::PrintToString(what) << " " << writes.answer["insert waitlist_tb"];
  EXPECT_TRUE(what.count("customer_tb patch by a member of nothing")) << ::testing::PrintToString(what);
  EXPECT_FALSE(what.count("waitlist_tb patch by a member of nothing")) << ::testing::PrintToString(what);
  EXPECT_FALSE(what.count("customer_tb insert by a member of nothing")) << ::testing::PrintToString(what);

  const std::map<std::pair<std::string, std::string>, std::string> entries = {
      {{"write waitlist_tb", kNobody}, "produced"},
      {{"write customer_tb", kAnon}, "another caller's"},
      {{"write customer_tb", kEveryCaller}, "one caller of two"}};
  EXPECT_EQ(unusedEntries(entries, found, {kNobody, kAnon}),
            (std::vector<std::string>{"write customer_tb / anon", "write customer_tb / every caller"}));
}

// The function leg has teeth too: a throwaway security-definer function that hands a
// store-only card's balance to any member of the organisation is reported by name for
// each member without the store (the one with a store elsewhere too), though its answer
// carries no id, only the owner's answer; callers outside the organisation, refused by
// it, are not.
TEST(Outsiders, AnOpenedFunctionIsReportedByName) {
  Probe& p = probe();
  ASSERT_TRUE(p.error.empty()) << p.error;
  Json made = harness().query(
      "CREATE FUNCTION app_public.rights_probe_card_balance(p_org_id uuid, p_card_number text) RETURNS numeric "
      "LANGUAGE sql STABLE SECURITY DEFINER SET search_path = app_public, pg_temp AS $$ "
      "  SELECT g.balance FROM app_public.giftcard_tb g "
      "   WHERE g.org_id = p_org_id AND g.card_number = p_card_number AND app_public.is_org_member(p_org_id) $$; "
      "GRANT EXECUTE ON FUNCTION app_public.rights_probe_card_balance(uuid, text) TO authenticated; "
      "NOTIFY pgrst, 'reload schema'");
  ASSERT_FALSE(failed(made)) << made.dump();
  const QString path = "/rest/v1/rpc/rights_probe_card_balance";
  const std::string templ = R"({"p_org_id":"{org}","p_card_number":"{card}"})";
  const Json body = fill(templ, p.placeholders);
  Reply owners;
  for (int i = 0; i < 50 && owners.status != 200; ++i) {
    owners = post(path, body, userHeaders(p.victim.ownerToken));
    if (owners.status != 200) QThread::msleep(100);
  }
  std::vector<Finding> found;
  if (owners.status == 200)
    probeCall(p, "rpc rights_probe_card_balance", path, "app_public", templ, exposedTables(), &found, true);
  harness().query("DROP FUNCTION app_public.rights_probe_card_balance(uuid, text); NOTIFY pgrst, 'reload schema'");
  ASSERT_EQ(owners.status, 200) << "the gateway never served the new function: " << owners.body.toStdString();
  EXPECT_EQ(owners.body.trimmed().toStdString(), "25.00");
  std::set<std::string> callers;
  for (const Finding& f : found) {
    EXPECT_EQ(f.key, "rpc rights_probe_card_balance") << f.what;
    callers.insert(f.caller);
  }
  EXPECT_EQ(callers, (std::set<std::string>{kOtherStore, kStoreless, kRemoved, kElsewhere}));
}

// Functions are closed unless opened: none of the exposed schemas' own is open to PUBLIC,
// and one created after the migrations is open to no caller role.
TEST(Outsiders, FunctionsAreClosedUnlessOpened) {
  Json open = harness().query(
      "SELECT p.oid::regprocedure::text AS f FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname IN " +
      QString(kExposedSchemas) +
      "  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid "
      "                  AND d.deptype = 'e') "
      "  AND EXISTS (SELECT 1 FROM aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a "
      "              WHERE a.grantee = 0 AND a.privilege_type = 'EXECUTE')");
  ASSERT_FALSE(failed(open)) << open.dump();
  for (const Json& f : open) ADD_FAILURE() << "executable by PUBLIC: " << text(f["f"]);

  Json made = harness().query("CREATE FUNCTION app_public.rights_probe_added() RETURNS int LANGUAGE sql AS 'SELECT 1'");
  ASSERT_FALSE(failed(made)) << made.dump();
  Json can = harness().query(
      "SELECT has_function_privilege('anon', 'app_public.rights_probe_added()', 'EXECUTE')::text AS anon, "
      "       has_function_privilege('authenticated', 'app_public.rights_probe_added()', 'EXECUTE')::text AS "
      "signed_in");
  harness().query("DROP FUNCTION app_public.rights_probe_added()");
  ASSERT_FALSE(failed(can)) << can.dump();
  EXPECT_EQ(text(can[0]["anon"]), "false");
  EXPECT_EQ(text(can[0]["signed_in"]), "false");
}

namespace {

// Deletions of store events, with a filter when one is given.
Json eventDeletes(const QString& filter) {
  Json spec = {{"event", "DELETE"}, {"schema", "app_public"}, {"table", "store_events"}};
  if (!filter.isEmpty()) spec["filter"] = filter.toStdString();
  return spec;
}

QString insertEvent(const QString& store, const QString& entity) {
  Json r = harness().query(
      "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
      "VALUES ($1::uuid, 'insert', 'msg', $2, $1::text) RETURNING id::text AS id",
      {store, entity});
  return failed(r) || r.empty() ? QString() : QString::fromStdString(text(r[0]["id"]));
}

}  // namespace

// Store A's event deletions reach neither store B's station (filtered on its own key),
// nor B's owner asking for A's key, nor an anonymous subscriber of the whole table; B's
// own deletion reaches B, and since deliveries go out in the order of the changes, its
// arrival shows that A's went nowhere.
TEST(RealtimeDeletes, ReachOnlySubscribersAllowedToReadTheRow) {
  const Tenants& t = tenants();
  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  ASSERT_TRUE(joinChanges(ws, "realtime:own-b", eventDeletes("filter_key=eq." + t.storeB), t.tokenB));
  ASSERT_TRUE(joinChanges(ws, "realtime:spy-b", eventDeletes("filter_key=eq." + t.storeA), t.tokenB));
  ASSERT_TRUE(joinChanges(ws, "realtime:anon", eventDeletes({}), {}));
  const QString a = insertEvent(t.storeA, "delete-a");
  const QString b = insertEvent(t.storeB, "delete-b");
  ASSERT_FALSE(a.isEmpty() || b.isEmpty()) << harness().lastError().toStdString();
  for (const QString& id : {a, b})
    ASSERT_FALSE(failed(harness().query("DELETE FROM app_public.store_events WHERE id = $1::uuid", {id})));

  Json own = ws.waitFor([](const Json& m) { return isChange(m) && m.value("topic", "") == "realtime:own-b"; });
  ASSERT_TRUE(own.is_object()) << "store B's own deletion was not delivered";
  const Json& data = own["payload"]["data"];
  EXPECT_EQ(data["type"], "DELETE");
  EXPECT_EQ(data["old_record"]["id"], b.toStdString());
  EXPECT_FALSE(data["old_record"].contains("store_id")) << "a deletion carries only the key";
  for (const Json& m : ws.drain())
    EXPECT_FALSE(isChange(m)) << "delivered to " << m.value("topic", "") << ": " << m.dump();
}

namespace {

// The objects the gateway keeps of a store, one per bucket that names it: logs and
// receipts under "<store>/", the gallery under "stores/<store>/".
std::vector<std::pair<QString, QString>> storeObjects(const QString& store) {
  return {{"logs", store + "/St-1/kestrio_1.zip"},
          {"receipts", store + "/1001.pdf"},
          {"store_gallery", "stores/" + store + "/zq-victim.jpg"}};
}

QString storageFile(const QString& bucket, const QString& name) {
  return QFileInfo(harness().secretFile()).absolutePath() + "/gateway/storage/" + bucket + "/" + name;
}

// Whether the gateway's sweep has taken the store off the deletion queue within a few
// seconds (it runs every two).
bool sweptSoon(const QString& store) {
  for (int i = 0; i < 100; ++i) {
    Json n = harness().query(
        "SELECT count(*)::text AS n FROM app_public.store_storage_deletions WHERE store_id = $1::uuid", {store});
    if (!failed(n) && text(n[0]["n"]) == "0") return true;
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

// Deleting a store, by its own procedure or with its organisation, leaves no row that
// names it, no published record, no storage object (metadata or bytes), and the slug
// its approved request held can be taken again. The store is seeded with a row in every
// table and a file in every bucket; a second store opened from an approved request
// holds the slug.
TEST(DeleteStore, LeavesNothingOnEitherPath) {
  struct Path {
    const char* name;
    bool wholeOrganisation;
  };
  for (const Path& path : {Path{"delete_store", false}, Path{"the organisation's delete", true}}) {
    SCOPED_TRACE(path.name);
    const QString tag = path.wholeOrganisation ? "del-org" : "del-store";
    VictimStore v = seedVictimStore(tag);
    ASSERT_TRUE(v.error.empty()) << v.error;
    const Headers owner = userHeaders(v.ownerToken);
    const std::string slug = "zq-requested-" + tag.toStdString();
    Reply submitted =
        post("/rest/v1/rpc/submit_store_request",
             Json{{"p_store_name", "zq-victim requested"}, {"p_store_slug", slug}, {"p_org_id", v.org.toStdString()}},
             owner);
    ASSERT_EQ(submitted.status, 200) << submitted.body.toStdString();
    Reply approved = post("/rest/v1/rpc/org_review_store_request",
                          Json{{"p_request_id", submitted.json().get<std::string>()}, {"p_status", "approved"}}, owner);
    ASSERT_LT(approved.status, 300) << approved.body.toStdString();
    Json opened =
        harness().query("SELECT id::text AS id FROM app_public.stores WHERE slug = $1", {QString::fromStdString(slug)});
    ASSERT_TRUE(!failed(opened) && opened.size() == 1) << opened.dump();
    const QString requested = QString::fromStdString(text(opened[0]["id"]));
    Reply taken = post("/rest/v1/rpc/is_store_slug_available", Json{{"p_slug", slug}}, owner);
    ASSERT_EQ(taken.body.trimmed().toStdString(), "false") << "the approved request holds its slug";

    for (const QString& store : {v.store, requested})
      for (const auto& [bucket, name] : storeObjects(store)) {
        Reply up =
            send("POST", "/storage/v1/object/" + bucket + "/" + name, "zq-victim file",
                 with(serviceHeaders(), "Content-Type", bucket == "store_gallery" ? "image/jpeg" : "application/pdf"));
        ASSERT_EQ(up.status, 200) << bucket.toStdString() << ": " << up.body.toStdString();
        ASSERT_TRUE(QFileInfo::exists(storageFile(bucket, name)));
      }

    if (path.wholeOrganisation) {
      Reply r = send("DELETE", "/rest/v1/organizations?" + formQuery({{"id", "eq." + v.org.toStdString()}}), {},
                     with(owner, "Prefer", "return=representation"));
      ASSERT_EQ(r.status, 200) << r.body.toStdString();
      ASSERT_EQ(r.json().size(), 1u) << "the owner's delete reached the organisation";
    } else {
      for (const QString& store : {v.store, requested}) {
        Reply r = post("/rest/v1/rpc/delete_store",
                       Json{{"p_org_id", v.org.toStdString()}, {"p_store_id", store.toStdString()}}, owner);
        ASSERT_EQ(r.status, 204) << r.body.toStdString();
      }
    }

    for (const QString& store : {v.store, requested}) {
      EXPECT_TRUE(sweptSoon(store)) << "the store's files were never swept";
      std::vector<std::string> left;
      for (const Table& t : exposedTables())
        if (!t.view && !victimRows(t, {store.toStdString()}).empty()) left.push_back(t.name);
      EXPECT_TRUE(left.empty()) << "rows of the deleted store left in: " << ::testing::PrintToString(left);
      Json objects =
          harness().query("SELECT count(*)::text AS n FROM storage.objects WHERE strpos(name, $1) > 0", {store});
      EXPECT_EQ(text(objects[0]["n"]), "0") << "storage objects of the deleted store";
      for (const auto& [bucket, name] : storeObjects(store)) {
        EXPECT_FALSE(QFileInfo::exists(storageFile(bucket, name))) << "bytes left: " << name.toStdString();
        EXPECT_EQ(get("/storage/v1/object/" + bucket + "/" + name, serviceHeaders()).status, 404) << name.toStdString();
      }
      EXPECT_EQ(get("/storage/v1/object/public/store_gallery/stores/" + store + "/zq-victim.jpg", anonHeaders()).status,
                404);
      // The guest pages' published record is gone too.
      Reply published =
          post("/rest/v1/rpc/get_online_settings", Json{{"p_store_id", store.toStdString()}}, anonHeaders());
      EXPECT_FALSE(carriesVictimData(published, v.needles(), {store.toStdString()})) << published.body.toStdString();
    }

    // Both slugs are free again: a new request may ask for them and a store may take them.
    for (const std::string& freed : {slug, v.slug.toStdString()}) {
      Reply free = post("/rest/v1/rpc/is_store_slug_available", Json{{"p_slug", freed}}, owner);
      EXPECT_EQ(free.body.trimmed().toStdString(), "true") << freed;
      Reply again =
          post("/rest/v1/rpc/create_store",
               Json{{"p_org_id", v.otherOrg.toStdString()}, {"p_store_id", freed}, {"p_name", "zq-again"}}, owner);
      EXPECT_EQ(again.status, 200) << freed << ": " << again.body.toStdString();
    }
  }
}

namespace {

struct CallerCase {
  const char* what;
  const char* function;
  int status;
  // Headers: "anon" (the project's anonymous key), "foreign bearer" (the anonymous key as
  // apikey, a token signed with another secret as the bearer), "foreign key" (such a token
  // as both), "no bearer" (the anonymous key without an Authorization header).
  const char* headers;
};

Headers callerHeaders(const std::string& kind) {
  const QByteArray foreign = kestrio::gateway::projectKey("anon", "another project's secret, long enough to sign");
  const QByteArray anon = harness().anonKey().toUtf8();
  if (kind == "foreign bearer") return {{"apikey", anon}, {"Authorization", "Bearer " + foreign}};
  if (kind == "foreign key") return {{"apikey", foreign}, {"Authorization", "Bearer " + foreign}};
  if (kind == "no bearer") return {{"apikey", anon}};
  return anonHeaders();
}

}  // namespace

// A caller the function does not take is refused before the function runs, by the single
// gateway and by a functions server beside a hosted project alike (this binary runs again
// with KESTRIO_TEST_SPLIT_FUNCTIONS=1).
TEST(FunctionCallers, RefusedBeforeTheFunctionRuns) {
  const CallerCase cases[] = {
      {"a bearer signed with another secret", "guest-order", 401, "foreign bearer"},
      {"a project key signed with another secret", "guest-order", 401, "foreign key"},
      {"a bearer signed with another secret, to a message", "send-email", 401, "foreign bearer"},
      {"no Authorization header", "guest-order-quote", 401, "no bearer"},
      {"an anonymous guest at a staff function", "kh-api-proxy", 401, "anon"},
      {"an anonymous guest at the wallet", "wallet-checkout", 401, "anon"},
      {"an anonymous guest publishing", "instagram-publish", 401, "anon"},
      {"a function that does not exist", "guest-orders", 404, "anon"},
  };
  const std::string store = tenants().storeA.toStdString();
  for (const CallerCase& c : cases) {
    const Json body = {{"store_id", store}, {"kestrio_store_id", store}, {"p_store_id", store}, {"p_uuid", "zq-callers"},
                       {"p_status", "submitted"}, {"p_data", Json::object()}};
    Reply r = post(QStringLiteral("/functions/v1/") + c.function, body, callerHeaders(c.headers));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
  }
  // Nothing of a refused order was stored.
  Json rows = harness().query("SELECT count(*)::int AS n FROM app_public.online_order_tb WHERE uuid = 'zq-callers'");
  ASSERT_FALSE(failed(rows)) << rows.dump();
  EXPECT_EQ(rows[0]["n"], 0);
}

// Split: the gateway standing in for the hosted project answers no function and no guest
// order procedure (a hosted project knows neither), and the functions server answers
// nothing but the functions and their pages.
TEST(FunctionCallers, SplitServersAnswerOnlyTheirOwnPaths) {
  if (!harness().split()) GTEST_SKIP() << "the single gateway serves both";
  const Headers h = anonHeaders();
  EXPECT_EQ(request(harness().url(), "POST", "/functions/v1/guest-order", "{}", h).status, 404);
  EXPECT_EQ(request(harness().url(), "POST", "/rest/v1/rpc/submit_online_order", "{}", h).status, 404);
  EXPECT_EQ(request(harness().url(), "POST", "/rest/v1/rpc/quote_online_order", "{}", h).status, 404);
  const QString functions = harness().baseFor("/functions/v1");
  ASSERT_NE(functions, harness().url());
  for (const char* path : {"/rest/v1/stores", "/auth/v1/settings", "/storage/v1/bucket", "/debug/v1/stats"})
    EXPECT_EQ(request(functions, "GET", path, {}, serviceHeaders()).status, 404) << path;
}

// Beside a hosted project the stand-ins that would report success without reaching
// anyone are off: KitchenHub's proxy and Instagram's login and posting answer 503 with
// their reason, before the function runs, and nothing of a connection or a post is
// written.
TEST(BesideAProject, StandInsAnswer503AndWriteNothing) {
  BackendHarness::Server server = harness().startFunctionsServer({});
  ASSERT_GT(server.pid, 0) << server.output.toStdString();
  const Tenants& t = tenants();
  const std::string store = t.storeA.toStdString();
  auto count = [&](const char* table) {
    Json n = harness().query(QString("SELECT count(*)::text AS n FROM app_public.%1 WHERE store_id = $1::uuid")
                                 .arg(QLatin1String(table)),
                             {t.storeA});
    return failed(n) ? std::string("?") : text(n[0]["n"]);
  };
  const std::string accounts = count("instagram_accounts"), posts = count("instagram_post_log");
  struct Case {
    const char* function;
    const char* method;
    QString query;
    Json body;
    const char* reason;
  };
  const Case cases[] = {
      {"kh-api-proxy", "POST", {},
       Json{{"action", "acceptOrder"}, {"kestrio_store_id", store}, {"order_id", "zq-kh"}, {"prep_time_minutes", 15}},
       "KitchenHub cannot be reached: no KitchenHub client is set up"},
      {"kh-api-proxy", "POST", {}, Json{{"action", "getStore"}, {"kestrio_store_id", store}, {"store_id", "zq-kh"}},
       "KitchenHub cannot be reached: no KitchenHub client is set up"},
      {"instagram-publish", "POST", {},
       Json{{"store_id", store}, {"image_url", "https://example.test/a.jpg"}, {"caption", "zq"}},
       "Instagram posting is not set up"},
      {"instagram-auth-callback", "GET", "?state=" + QString(64, 'a') + "&code=zq", Json(), "Instagram posting is not set up"},
  };
  for (const Case& c : cases) {
    const QString path = QStringLiteral("/functions/v1/") + c.function + c.query;
    Reply r = request(server.url, c.method, path, c.body.is_null() ? QByteArray() : QByteArray::fromStdString(c.body.dump()),
                      with(userHeaders(t.tokenA), "Content-Type", "application/json"));
    EXPECT_EQ(r.status, 503) << c.function << ": " << r.body.toStdString();
    EXPECT_EQ(r.json().value("error", ""), c.reason) << c.function;
  }
  EXPECT_EQ(count("instagram_accounts"), accounts);
  EXPECT_EQ(count("instagram_post_log"), posts);
  // The tests-only switch serves them again.
  BackendHarness::Server local = harness().startFunctionsServer({{"KESTRIO_LOCAL_INTEGRATIONS", "on"}});
  ASSERT_GT(local.pid, 0) << local.output.toStdString();
  Reply served = request(local.url, "POST", "/functions/v1/kh-api-proxy",
                         QByteArray::fromStdString(cases[1].body.dump()), userHeaders(t.tokenA));
  EXPECT_NE(served.status, 503) << served.body.toStdString();
  harness().stopServer(local);
  harness().stopServer(server);
}

// Beside a hosted project the receipt the functions server lays out goes into the
// project's "receipts" bucket through its storage API, and the link (the functions
// server's own /receipt/ path) opens that PDF.
TEST(BesideAProject, AGuestReceiptIsStoredInTheProjectsBucketAndItsLinkOpensIt) {
  // A folder of its own, as a functions server has beside a hosted project: nothing it
  // writes there is the project's.
  QTemporaryDir own;
  ASSERT_TRUE(own.isValid());
  BackendHarness::Server server = harness().startFunctionsServer({{"KESTRIO_DATA_DIR", own.path().toStdString()}});
  ASSERT_GT(server.pid, 0) << server.output.toStdString();
  const QString store = tenants().storeA;
  const QString uuid = QStringLiteral("zq-split-receipt-%1").arg(QDateTime::currentMSecsSinceEpoch());
  // A taken order: one line, none held for payment.
  const Json order{{"uuid", uuid.toStdString()},
                   {"kind", "pickup"},
                   {"daily_seq", 41},
                   {"data",
                    {{"details", Json::array({Json{{"id", "l1"}, {"name", "Ramen"}, {"qty", 1}, {"price", "7.25"}}})},
                     {"order", {{"grand_total", "7.25"}}}}}};
  ASSERT_FALSE(
      failed(harness().query("INSERT INTO app_public.online_order_tb (uuid, store_id, status, data, submitted_at) "
                             "VALUES ($1, $2::uuid, 'submitted', $3::jsonb, now())",
                             {uuid, store, QString::fromStdString(order.dump())})));
  Reply r = request(
      server.url, "POST", "/functions/v1/guest-receipt",
      QByteArray::fromStdString(Json{{"store_id", store.toStdString()}, {"order_id", uuid.toStdString()}}.dump()),
      with(serviceHeaders(), "Content-Type", "application/json"));
  ASSERT_EQ(r.status, 200) << r.body.toStdString() << server.output.toStdString();
  const QString link = QString::fromStdString(r.json().value("link", ""));
  const QString prefix = server.url + "/receipt/";
  ASSERT_TRUE(link.startsWith(prefix)) << link.toStdString();
  const QString name = link.mid(prefix.size());
  EXPECT_TRUE(name.startsWith(store + "/")) << name.toStdString();
  // In the project's bucket, through the project's own storage, marked as laid out here.
  Reply stored = send("GET", "/storage/v1/object/receipts/" + name, {}, serviceHeaders());
  EXPECT_EQ(stored.status, 200) << stored.body.toStdString();
  EXPECT_TRUE(stored.body.startsWith("%PDF-"));
  const Json row = harness().query(
      "SELECT metadata ->> 'laid_by' AS by, metadata ->> 'order_uuid' AS uuid FROM storage.objects "
      "WHERE bucket_id = 'receipts' AND name = $1",
      {name});
  ASSERT_FALSE(failed(row));
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(text(row[0]["by"]), "backend");
  EXPECT_EQ(text(row[0]["uuid"]), uuid.toStdString());
  // The link answers the PDF.
  Reply pdf = request(server.url, "GET", "/receipt/" + name);
  EXPECT_EQ(pdf.status, 200) << pdf.body.toStdString();
  EXPECT_TRUE(pdf.body.startsWith("%PDF-")) << pdf.body.left(40).toStdString();
  EXPECT_EQ(pdf.body, stored.body);
  harness().stopServer(server);
}

// The functions server acts as each caller's role: a database user that cannot take
// one of anon, authenticated and service_role is refused at the start, with the role
// named, rather than answering the store's own people "not a member".
TEST(BesideAProject, AFunctionsServerThatCannotActAsACallerRefusesToStart) {
  struct Case {
    const char* user;
    const char* roles;    // granted to it
    const char* missing;  // named in the refusal; none: it starts
  };
  const Case cases[] = {
      {"zq_functions_no_authenticated", "anon, service_role", "authenticated"},
      {"zq_functions_no_anon", "authenticated, service_role", "anon"},
      {"zq_functions_all", "anon, authenticated, service_role", nullptr},
  };
  const QString base = harness().dbUrl();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Json made = harness().query(QString("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN; GRANT %2 TO %1")
                                    .arg(QLatin1String(c.user), QLatin1String(c.roles)));
    ASSERT_FALSE(failed(made)) << made.dump();
    QString url = base;
    url.replace(QRegularExpression("user=[^ ]+"), QString("user=") + c.user);
    BackendHarness::Server server = harness().startFunctionsServer({{"KESTRIO_DB_URL", url.toStdString()}});
    if (c.missing) {
      EXPECT_EQ(server.pid, 0) << "started without " << c.missing;
      EXPECT_TRUE(server.output.contains(QString("cannot act as ") + c.missing)) << server.output.toStdString();
    } else {
      EXPECT_GT(server.pid, 0) << server.output.toStdString();
    }
    harness().stopServer(server);
  }
}

// Beside a hosted project a receipt's link names the functions server, which answers it
// from the project's storage for a day: the PDF the link names, nothing else.
TEST(BesideAProject, TheFunctionsServerAnswersReceiptLinksFromTheProjectsStorage) {
  BackendHarness::Server server = harness().startFunctionsServer({});
  ASSERT_GT(server.pid, 0) << server.output.toStdString();
  const QString store = tenants().storeA;
  const QString name = store + "/1700000000000_zq-receipt-order.pdf";
  Reply up = send("POST", "/storage/v1/object/receipts/" + name, "%PDF zq-receipt",
                  with(serviceHeaders(), "Content-Type", "application/pdf"));
  ASSERT_EQ(up.status, 200) << up.body.toStdString();
  Reply pdf = request(server.url, "GET", "/receipt/" + name);
  EXPECT_EQ(pdf.status, 200) << pdf.body.toStdString();
  EXPECT_EQ(pdf.body, "%PDF zq-receipt");
  EXPECT_EQ(pdf.header("content-type"), "application/pdf");
  EXPECT_EQ(request(server.url, "GET", "/receipt/" + store + "/1700000000001_zq-other.pdf").status, 404);
  // A day old, the link reads nothing.
  harness().query("UPDATE storage.objects SET created_at = now() - interval '25 hours' WHERE name = $1", {name});
  EXPECT_EQ(request(server.url, "GET", "/receipt/" + name).status, 404);
  harness().stopServer(server);
}

namespace {

// A stand-in of the project's storage that answers every request with the same PDF, each
// after a pause, on a thread of its own.
class SlowStorage {
 public:
  explicit SlowStorage(int delayMs) : delayMs_(delayMs) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0 || stop_) {
          if (c >= 0) ::close(c);
          return;
        }
        std::string got;
        char buf[4096];
        while (got.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::recv(c, buf, sizeof buf, 0);
          if (n <= 0) break;
          got.append(buf, static_cast<size_t>(n));
        }
        ++served_;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        const std::string body = "%PDF zq-slow-storage";
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  ~SlowStorage() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  QString url() const { return QString("http://127.0.0.1:%1").arg(port_); }
  int served() const { return served_; }

 private:
  int fd_ = -1, port_ = 0, delayMs_;
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

}  // namespace

// Two requests on one connection to the functions server, the first a receipt link it
// answers from a slow project storage, the second sent while it waits: the answers come
// in the order of the requests, the receipt's first.
TEST(BesideAProject, AReceiptReadFromTheProjectIsAnsweredBeforeTheNextRequest) {
  SlowStorage storage(700);
  ASSERT_FALSE(storage.url().endsWith(":0"));
  BackendHarness::Server server = harness().startFunctionsServer({{"KESTRIO_PROJECT_URL", storage.url().toStdString()}});
  ASSERT_GT(server.pid, 0) << server.output.toStdString();
  const QString name = tenants().storeA + "/1700000000002_zq-pipelined.pdf";
  Reply up = send("POST", "/storage/v1/object/receipts/" + name, "%PDF zq-receipt",
                  with(serviceHeaders(), "Content-Type", "application/pdf"));
  ASSERT_EQ(up.status, 200) << up.body.toStdString();
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", static_cast<quint16>(QUrl(server.url).port()));
  ASSERT_TRUE(socket.waitForConnected(5000));
  // The second comes while the first waits on the storage.
  socket.write("GET /receipt/" + name.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  socket.waitForBytesWritten(1000);
  QThread::msleep(200);
  socket.write("OPTIONS /functions/v1/guest-order HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray got;
  for (int i = 0; i < 100 && !(got.contains("204 ") && got.contains("zq-slow-storage")); ++i) {
    socket.waitForReadyRead(100);
    got += socket.readAll();
  }
  EXPECT_EQ(storage.served(), 1);
  EXPECT_TRUE(got.startsWith("HTTP/1.1 200 ")) << got.toStdString();
  const qsizetype receipt = got.indexOf("zq-slow-storage"), options = got.indexOf("HTTP/1.1 204 ");
  EXPECT_TRUE(receipt > 0 && options > receipt) << got.toStdString();
  harness().stopServer(server);
}
