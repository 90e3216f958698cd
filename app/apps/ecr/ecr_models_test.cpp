// The terminal records: map forms, the derived values of a stored payment and the
// code tables of the CodePay protocol.
#include <gtest/gtest.h>

#include "app/apps/ecr/codepay_constants.h"
#include "app/apps/ecr/ecr_models.h"

namespace kestrio {
namespace {

using namespace codepay;

TEST(EcrRecords, ConnectionMapsReadTheirOwnKeysWithDefaults) {
  const auto empty = TcpConnectionSettings::fromMap(Json::object());
  EXPECT_EQ(empty, (TcpConnectionSettings{std::nullopt, std::nullopt, 60000, "TCP"}));
  // Comparing the dumped text also pins the key order: keys come out as toMap inserts them, with
  // tcp_comm_type last rather than sorted.
  EXPECT_EQ(empty.toMap().dump(), R"({"tcp_ip":null,"tcp_port":null,"tcp_timeout":60000,"tcp_comm_type":"TCP"})");

  const auto numeric = TcpConnectionSettings::fromMap(Json{{"tcp_ip", "10.0.0.5"}, {"tcp_port", 10009}});
  EXPECT_EQ(numeric.port, "10009") << "a stored number reads back as its text";

  // The unknown key "other" must be ignored, and the missing wlan_app_id must stay absent instead
  // of becoming empty text.
  const auto wlan = WlanConnectionSettings::fromMap(
      Json{{"wlan_ip", "192.168.1.9"}, {"wlan_port", 4000}, {"other", 1}, {"wlan_timeout", 900}});
  EXPECT_EQ(wlan, (WlanConnectionSettings{"192.168.1.9", 4000, std::nullopt, 900}));
  EXPECT_EQ(wlan.toMap().dump(),
            R"({"wlan_ip":"192.168.1.9","wlan_port":4000,"wlan_app_id":null,"wlan_timeout":900})");
  // This also covers the null that toMap writes for wlan_app_id, which has to read back as absent
  // and not as the text "null".
  EXPECT_EQ(WlanConnectionSettings::fromMap(wlan.toMap()), wlan) << "the map form round-trips";
  EXPECT_EQ(WlanConnectionSettings::fromMap(Json::object()).port, 35779);

  // The address alone decides validity: an empty one fails although port and app id are filled,
  // and a missing app id does no harm.
  EXPECT_FALSE((WlanConnectionSettings{"", 1, "a", 1}).isValid());
  EXPECT_TRUE((WlanConnectionSettings{"h", 1, std::nullopt, 1}).isValid());
}

TEST(EcrRecords, PaymentContextDerivesEveryValueFromTheRecord) {
  const Json ext{{"tcp_ip", "10.0.0.5"}, {"tcp_port", "10009"}, {"tcp_timeout", 30000},
                 {"tcp_comm_type", "HTTP"}, {"wlan_ip", "192.168.1.9"}, {"approval_code", "A1"}};
  // The address for wlan stands in two places, flat in ext_info and nested at the top level, so
  // the result tells which is searched first. The tcp keys exist only in the flat form. The amount
  // is a number on purpose, to show that it reads back as text without padding.
  const EcrPaymentContext stored("o1", 12,
                                 Json{{"merchant_order_no", "WL9"}, {"amount", 12.5}, {"ext_info", ext},
                                      {"wlan_settings", Json{{"wlan_ip", "top"}}}});
  EXPECT_EQ(stored.referenceNumber(), "WL9") << "no trans_id: the merchant order number";
  EXPECT_EQ(stored.amountDollars(), "12.5");
  EXPECT_EQ(stored.gatewayKind(), "");
  ASSERT_TRUE(stored.tcpSettings());
  EXPECT_EQ(*stored.tcpSettings(), ext) << "the flat ext_info is handed on whole";
  EXPECT_EQ(TcpConnectionSettings::fromMap(*stored.tcpSettings()),
            (TcpConnectionSettings{"10.0.0.5", "10009", 30000, "HTTP"}));
  ASSERT_TRUE(stored.wlanSettings());
  EXPECT_EQ((*stored.wlanSettings())["wlan_ip"], "top") << "the top-level map wins over ext_info";

  // Here trans_id is a number and ext_info holds neither flat key, so the settings must be absent
  // rather than an empty map.
  const EcrPaymentContext bare("", 0, Json{{"trans_id", 77}, {"ext_info", Json{{"x", 1}}}});
  EXPECT_EQ(bare.referenceNumber(), "77");
  EXPECT_EQ(bare.amountDollars(), "0.00");
  EXPECT_FALSE(bare.tcpSettings());
  EXPECT_FALSE(bare.wlanSettings());
  EXPECT_EQ(EcrPaymentContext("", 0, Json::object()).referenceNumber(), "");

  // The parameter records hold a reference to the context, so the context has to outlive them;
  // bare is a named local for that reason. The small values check the padding of cents: 5 gives
  // "0.05".
  EXPECT_EQ((EcrTipAdjustParams{bare, 1999}).tipAmountDollars(), "19.99");
  EXPECT_EQ((EcrRefundParams{bare, 5}).amountDollars(), "0.05");
  EXPECT_EQ((EcrRefundParams{bare, 0}).amountDollars(), "0.00");
}

// An error result starts with all its optional fields absent; setting one of them shows that a
// present value is printed bare while the rest print as null.
TEST(EcrRecords, ResultDiagnosticTextNamesAbsentValuesNull) {
  auto r = EcrTransactionResult::error("Declined");
  r.referenceNumber = "R1";
  EXPECT_EQ(r.toString(),
            "EcrTransactionResult(success: false, message: Declined, approvalCode: null, referenceNumber: R1, "
            "cardType: null, maskedAccount: null, approvedAmount: null, entryMode: null)");
}

TEST(CodePayTables, LookupsAndConversions) {
  EXPECT_EQ(CodePayEntryMode::getName("3"), "Chip");
  // An unknown code is shown as itself, whereas an absent one gives empty text.
  EXPECT_EQ(CodePayEntryMode::getName("9"), "9");
  EXPECT_EQ(CodePayEntryMode::getName(std::nullopt), "");
  EXPECT_EQ(CodePayPaymentMethod::getName("WeChatPay"), "WeChat Pay");

  struct Display {
    std::optional<std::string> method, type, expected;
  };
  // Method and type together give "Visa (Credit)", and either one alone stands without brackets.
  // The CashPay row pins a case where both are present and still no bracketed type is added. With
  // neither, the result is absent, not empty.
  for (const auto& c : std::vector<Display>{{"Visa", "2", "Visa (Credit)"},
                                            {std::nullopt, "1", "Debit"},
                                            {"Visa", std::nullopt, "Visa"},
                                            {"CashPay", "Cash", "Cash"},
                                            {std::nullopt, std::nullopt, std::nullopt}})
    EXPECT_EQ(CodePayPaymentMethod::buildDisplayType(c.method, c.type), c.expected)
        << c.method.value_or("-") << " " << c.type.value_or("-");

  EXPECT_TRUE(CodePayResponseCode::isSuccess("0"));
  EXPECT_TRUE(CodePayResponseCode::isSuccess("000"));
  // Codes are matched as text, not by numeric value, so "00" fails although "0" and "000" pass.
  EXPECT_FALSE(CodePayResponseCode::isSuccess("00"));
  EXPECT_EQ(CodePayResponseCode::getMessage("113"), "Duplicate merchant order number");
  EXPECT_EQ(CodePayResponseCode::getMessage("42"), "Error: 42");
  EXPECT_TRUE(CodePayTransStatus::isSuccess("2"));
  EXPECT_FALSE(CodePayTransStatus::isSuccess("3"));

  struct Money {
    std::string in;
    std::optional<std::string> dollars, cents;
  };
  // Each input goes through both conversions, read once as whole cents and once as dollars: "1234"
  // is 12.34 dollars or 123400 cents. "12.345" is no whole number of cents and gives "0.00", but
  // as dollars it rounds to 1235. Empty input is absent, while unreadable text counts as zero.
  for (const auto& c : std::vector<Money>{{"1234", "12.34", "123400"},
                                          {"5", "0.05", "500"},
                                          {"", std::nullopt, std::nullopt},
                                          {"abc", "0.00", "0"},
                                          {"12.345", "0.00", "1235"}}) {
    EXPECT_EQ(CodePayUtils::centsToDollars(c.in), c.dollars) << c.in;
    EXPECT_EQ(CodePayUtils::dollarsToCents(c.in), c.cents) << c.in;
  }
}

}  // namespace
}  // namespace kestrio
