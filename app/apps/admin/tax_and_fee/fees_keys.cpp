// The tax and fee page's rows, in display order, the options of its one choice row,
// and the order a save writes its keys in. Data only.
#include "app/apps/admin/tax_and_fee/fees_keys.h"

namespace kestrio::admin {
namespace {

// Builds a checkbox row. A document without the key counts as false; the empty hint and text
// keyboard only fill the remaining members.
constexpr SettingRow feesCheck(const char* section, const char* key, const char* label) {
  return {section, key, label, RowControl::check, StoredAs::boolean, "false", "", Keyboard::text, false, false};
}

// The absent value is JSON source, so its form has to agree with the stored kind: a text default
// carries its own inner quotes around 0.10, while a decimal default is the bare 0.0. The hint is
// separate and may differ: bar_tip_out shows 0.0, 0.0 and so on in an empty document, though its
// hint reads 0,0,0,0,0,0,0.
constexpr SettingRow feesText(const char* section, const char* key, const char* label, StoredAs stored,
                              const char* absent, const char* hint, Keyboard keyboard) {
  return {section, key, label, RowControl::text, stored, absent, hint, keyboard, false, false};
}

// Each row repeats its section id. Rows of one section stand together in kFeesRows, and a search
// reports the sections it shows by these ids.
constexpr const char* kFeesTax = "fees_sales_tax";
constexpr const char* kFeesCard = "fees_card_fee";
constexpr const char* kFeesTips = "fees_tips_grat";
constexpr const char* kFeesDelivery = "fees_delivery_radius";
constexpr Keyboard kFeesDecimal = Keyboard::decimal;
constexpr Keyboard kFeesPlain = Keyboard::text;

// Display order, independent of the save order below. A key added, removed or renamed here has to
// change in kFeesSaveOrder too: the page test compares the saved keys with that list one by one. A
// new rate kept as a fraction also belongs in the page's kFractionRates, or a value above 1 is
// accepted for it.
constexpr SettingRow kFeesRows[] = {
    feesText(kFeesTax, "tax", "fees_tax", StoredAs::text, "\"0.10\"", "0.10", kFeesDecimal),
    feesText(kFeesTax, "liquor_tax", "fees_liquor_tax", StoredAs::text, "\"0.00\"", "", kFeesDecimal),
    feesText(kFeesTax, "state_tax", "fees_state_tax", StoredAs::text, "\"0.00\"", "", kFeesDecimal),
    feesCheck(kFeesTax, "tax_style_1", "fees_tax_style_1"),
    feesCheck(kFeesTax, "tax_style_2", "fees_tax_style_2"),
    feesCheck(kFeesTax, "tax_included", "fees_tax_included"),
    feesCheck(kFeesTax, "dinein_tax_only", "fees_dinein_tax_only"),
    feesCheck(kFeesTax, "cash_tax_included", "fees_cash_tax_included"),
    feesCheck(kFeesTax, "tax_after_disc", "fees_tax_after_disc"),
    feesCheck(kFeesTax, "price_roundup", "fees_price_roundup"),
    feesCheck(kFeesCard, "enable_cd", "fees_enable_cd"),
    feesText(kFeesCard, "cd", "fees_cd_rate", StoredAs::text, "\"0.00\"", "", kFeesDecimal),
    feesText(kFeesCard, "cd_effective", "fees_cd_effective_rate", StoredAs::text, "\"0.00\"", "", kFeesDecimal),
    feesCheck(kFeesCard, "cd2", "fees_cd2"),
    feesCheck(kFeesCard, "cd_roundup", "fees_cd_roundup"),
    feesText(kFeesCard, "cd_text", "fees_cd_text", StoredAs::text, "\"Pay Cash & Save\"", "Pay Cash & Save", kFeesPlain),
    feesText(kFeesCard, "cd_fee_text", "fees_cd_fee_text", StoredAs::text, "\"CD Fee\"", "CD Fee", kFeesPlain),
    feesText(kFeesCard, "cd_cash_text", "fees_cd_cash_text", StoredAs::text, "\"Cash Price\"", "Cash Price", kFeesPlain),
    feesText(kFeesCard, "cd_cc_text", "fees_cd_credit_text", StoredAs::text, "\"Credit Price\"", "Credit Price", kFeesPlain),
    feesText(kFeesTips, "tip_out", "fees_tip_out", StoredAs::decimal, "0.0", "", kFeesDecimal),
    feesCheck(kFeesTips, "liquor_only", "fees_liquor_only"),
    feesText(kFeesTips, "bar_tip_out", "fees_bar_tip_out", StoredAs::decimalList, "[0.0,0.0,0.0,0.0,0.0,0.0,0.0]", "0,0,0,0,0,0,0", kFeesPlain),
    feesText(kFeesTips, "quick_disc", "fees_quick_disc", StoredAs::decimalList, "[0.15,0.18,0.2]", "0.15, 0.18, 0.20", kFeesPlain),
    feesText(kFeesTips, "gratuity", "fees_grat_label", StoredAs::decimalList, "[0.15,0.18,0.2]", "0.15, 0.18, 0.20", kFeesPlain),
    feesText(kFeesTips, "auto_grat", "fees_auto_grat", StoredAs::decimal, "0.0", "", kFeesDecimal),
    feesText(kFeesTips, "auto_grat_guest_num", "fees_auto_grat_guest_num", StoredAs::integer, "0", "", Keyboard::numeric),
    feesText(kFeesTips, "dinein_grat", "fees_dinein_grat", StoredAs::decimal, "0.0", "", kFeesDecimal),
    feesText(kFeesTips, "extra_dollar", "fees_extra_dollar", StoredAs::text, "\"\"", "", kFeesPlain),
    feesText(kFeesTips, "quick_num", "fees_quick_num", StoredAs::integerList, "[1,2,3,4,5]", "1, 2, 3, 4, 5", kFeesPlain),
    {kFeesDelivery, "delivery_default", "fees_cust_info_default_page", RowControl::choice, StoredAs::choice, "\"delivery\"", "", kFeesPlain, false, false},
    feesText(kFeesDelivery, "delivery_fee", "fees_delivery_fees", StoredAs::decimalList, "[2.0,2.5,3.0,5.0,10.0]", "2, 2.5, 3, 5, 10", kFeesPlain),
    feesText(kFeesDelivery, "by_distance", "fees_by_distance", StoredAs::numberList, "[2,4]", "2, 4", kFeesPlain),
    feesText(kFeesDelivery, "order_hold", "fees_order_hold", StoredAs::text, "\"\"", "", kFeesPlain),
    feesText(kFeesDelivery, "store_radius", "fees_store_radius", StoredAs::text, "\"8\"", "8", kFeesDecimal),
};

// The first member ties an option to its row's key, the second is the value stored, the third its
// label. The row's absent value, delivery, has to be among them, or an empty document has no
// option to tick.
constexpr SettingChoice kFeesChoices[] = {
    {"delivery_default", "delivery", "fees_delivery_label"},
    {"delivery_default", "pickup", "fees_pickup_label"},
};

// Holds each key of kFeesRows once, in another sequence: bar_tip_out precedes liquor_only, and
// three delivery keys precede quick_disc while order_hold and store_radius come last. Moving an
// entry changes the saved document's key order, not the page.
constexpr const char* kFeesSaveOrder[] = {
    "tax", "liquor_tax", "state_tax", "tax_style_1", "tax_style_2", "tax_included", "dinein_tax_only",
    "cash_tax_included", "tax_after_disc", "price_roundup", "enable_cd", "cd", "cd_effective", "cd2", "cd_roundup",
    "cd_text", "cd_fee_text", "cd_cash_text", "cd_cc_text", "tip_out", "bar_tip_out", "liquor_only",
    "delivery_default", "delivery_fee", "by_distance", "quick_disc", "gratuity", "auto_grat", "auto_grat_guest_num",
    "dinein_grat", "extra_dollar", "quick_num", "order_hold", "store_radius",
};

}  // namespace

const SettingsTable& feesSettingsTable() {
  // Built once, on the first call, and alive until the program exits, so a page may keep the
  // reference.
  static const SettingsTable table{kFeesRows, kFeesChoices, kFeesSaveOrder};
  return table;
}

}  // namespace kestrio::admin
