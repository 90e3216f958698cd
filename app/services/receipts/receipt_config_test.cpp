/*
 * Pins down how the static readers of ReceiptPrinter pick a value and which labels they produce,
 * using small Json literals and no printer object. The first test covers precedence between the
 * printer entry, the top level and the fallback, the second the two sources of tip presets, and
 * the last the titles, payment status, server and customer. Chinese text is fetched from the
 * localizations at run time, so a changed translation does not break the expectations.
 */
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/services/receipts/receipt_printer.h"

namespace kestrio {
namespace {

using R = ReceiptPrinter;

TEST(ReceiptConfigReaders, TheOverrideEntryWinsExceptANumberOverAText) {
  const Json config = {{"printer", {{"print_tax", false}, {"kind_size", "1"}, {"label", ""}, {"flag_text", "true"}}},
                       {"print_tax", true},
                       {"kind_size", 2},
                       {"label", "top"},
                       {"item_size", " 2 "},
                       {"bad", "2.5"},
                       {"on", true},
                       {"one", 1},
                       {"nothing", nullptr}};
  EXPECT_FALSE(R::_cfgBool(config, "print_tax", true));
  // The entry holds the text "1" and the top level the number 2, and the number wins. In the next
  // check there is no number, so the text is used.
  EXPECT_EQ(R::_cfgInt(config, "kind_size", 9), 2);
  EXPECT_EQ(R::_cfgInt(Json{{"printer", {{"kind_size", "1"}}}}, "kind_size", 2), 1);
  EXPECT_EQ(R::_cfgInt(config, "item_size", 1), 2);
  EXPECT_EQ(R::_cfgInt(config, "bad", 7), 7);
  EXPECT_EQ(R::_cfgInt(config, "absent", 7), 7);
  // A fraction is cut, not rounded.
  EXPECT_EQ(R::_cfgInt(Json{{"cc_amount_size", 1.9}}, "cc_amount_size", 1), 1);
  EXPECT_EQ(R::_cfgStr(config, "label", "fb"), "top");
  EXPECT_EQ(R::_cfgStr(Json{{"label", ""}}, "label", "fb"), "fb");
  EXPECT_EQ(R::_cfgStr(Json{{"flag", false}}, "flag", "fb"), "false");
  struct Case {
    const char* key;
    bool fallback;
    bool expected;
  };
  // The text "true", the number 1 and null all give false although their fallback is true. The
  // fallback counts for an absent key, not for a value of the wrong type.
  for (const Case c : {Case{"flag_text", true, false}, Case{"on", false, true}, Case{"one", true, false},
                       Case{"nothing", true, false}, Case{"absent", true, true}, Case{"absent", false, false}})
    EXPECT_EQ(R::_cfgBool(config, c.key, c.fallback), c.expected) << c.key;
}

TEST(ReceiptConfigReaders, TipPresetsFromTheTopLevelElseTheGratuityList) {
  auto presets = [](const Json& config) { return R::_tipPresetPercents(config); };
  // tip3 is 0 and dropped, and the 20 in the printer entry is not looked at. Comparing doubles
  // exactly works because 15 / 100 rounds to the same value as the literal 0.15.
  EXPECT_EQ(presets(Json{{"tip1", 15}, {"tip2", "18"}, {"tip3", 0}, {"printer", {{"tip3", 20}}}}),
            (std::vector<double>{0.15, 0.18}));
  const Json fees = {{"fees", {{"gratuity", Json::array({0.15, "0.18", 0.2, 0.25})}}}};
  EXPECT_EQ(presets(fees), (std::vector<double>{0.15, 0.18, 0.2}));
  EXPECT_TRUE(presets(Json{{"fees", {{"gratuity", Json::array({0, 0, 0, 0})}}}}).empty());
  EXPECT_EQ(R::_numOrNull(Json("x")), std::nullopt);
  EXPECT_EQ(R::_numOrNull(Json(" 2.5")), 2.5);
}

TEST(ReceiptLabels, TitlesStatusesServerAndCustomer) {
  const l10n::AppLocalizations en(l10n::AppLanguage::en);
  EXPECT_EQ(R::_serviceLabelForLocale(" to-go ", en), en.text("togo"));
  EXPECT_EQ(R::_serviceLabelForLocale("dine in", en), "Dine In");
  EXPECT_EQ(R::_serviceLabelForLocale("CATERING job", en), "Catering job");
  EXPECT_EQ(R::_serviceLabelForLocale("", en), "");
  for (const Json& config : {Json::object(), Json{{"dual_lan", true}}, Json{{"lan2_only", true}, {"lan2_code", "ja"}}})
    EXPECT_EQ(R::orderTitle("", config), "ORDER") << config.dump();
  const QString zhDineIn = l10n::localizationsForCode("zh").text("dinein");
  // In a title the second language comes first, and it is Chinese when lan2_code is absent. The
  // status labels below put English first.
  EXPECT_EQ(R::orderTitle("dinein", Json{{"dual_lan", true}}), zhDineIn + " Dine In");
  EXPECT_EQ(R::orderTitle("dinein", Json{{"dual_lan", true}, {"lan2_code", "en"}}), "Dine In");
  EXPECT_EQ(R::orderTitle("dinein", Json{{"lan2_only", true}}), zhDineIn);

  const Json unpaid = {{"facts", {{"unpaid", true}}}};
  const QString zhUnpaid = l10n::localizationsForCode("zh").text("recall_unpaid");
  EXPECT_EQ(R::_statusLabelFromFacts(unpaid, Json{{"dual_lan", true}, {"lan2_code", "zh"}}, ""), "UnPaid " + zhUnpaid);
  EXPECT_EQ(R::_statusLabelFromFacts(unpaid, Json{{"dual_lan", true}, {"lan2_code", "en"}}, ""), "UnPaid");
  EXPECT_EQ(R::_statusLabelFromFacts(unpaid, Json::object(), ""), "UnPaid");
  EXPECT_EQ(R::_statusLabelFromFacts(Json{{"facts", Json::object()}}, Json::object(), "PAID"), "Paid");
  // Without facts the passed status is used, trimmed and capitalised; the ticket's own status "x"
  // is ignored.
  EXPECT_EQ(R::_statusLabelFromFacts(Json{{"status", "x"}}, Json::object(), " pending "), "Pending");
  // A void outranks the passed PAID.
  EXPECT_EQ(R::_statusLabelFromFacts(Json{{"facts", {{"order_voided", true}, {"unpaid", false}}}}, Json::object(), "PAID"),
            "** VOID **");
  EXPECT_EQ(R::_statusLabelFromFacts(Json{{"voided", true}}, Json::object(), ""), "** VOID **");

  EXPECT_EQ(R::_serverName(Json{{"facts", {{"server_name", ""}}}, {"server_name", "Ana"}}, Json::object()), "");
  EXPECT_EQ(R::_serverName(Json{{"server_name", "Ana"}}, Json::object()), "Ana");
  // With no clean function passed, the line break becomes a question mark, as the ë in the
  // customer name does below.
  EXPECT_EQ(R::_serverName(Json{{"cashier", "Bo\n"}}, Json::object()), "Bo?");
  // A numeric id is turned into text when there is no name to show.
  EXPECT_EQ(R::_serverName(Json::object(), Json{{"server_id", 7}}), "7");
  const auto customer = R::_customerInfo(Json{{"facts", {{"customer_phone", "555"}, {"customer_name", "Zoë"}}}});
  EXPECT_EQ(customer.phone, "555");
  EXPECT_EQ(customer.name, "Zo?");
}

}  // namespace
}  // namespace kestrio
