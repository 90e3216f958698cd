// The terminal facade: which provider runs each operation, what it is handed, and the
// facade's own refusals.
#include <gtest/gtest.h>

#include "app/apps/ecr/codepay_service.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/ecr/test/ecr_station.h"
#include "app/platform/await_task_for_test.h"

namespace kestrio {
namespace {

using testing::EcrStation;

// Covers the precedence in lookupProvider and its rule that only a boolean true counts. The text
// "true" for pax must give no provider.
TEST(EcrService, ProviderFollowsTheStationsBooleanFlags) {
  struct Case {
    const char* name;
    Json flags;
    std::optional<PaymentProvider> expected;
  };
  const std::vector<Case> cases{
      {"pax beats codepay_wlan", Json{{"pax", true}, {"codepay_wlan", true}}, PaymentProvider::pax},
      {"no_gateway beats all", Json{{"pax", true}, {"codepay_wlan", true}, {"no_gateway", true}}, std::nullopt},
      {"same device beats network", Json{{"codepay", true}, {"codepay_wlan", true}}, PaymentProvider::codepay},
      {"network", Json{{"codepay_wlan", true}}, PaymentProvider::codepayWlan},
      {"true as text is ignored", Json{{"pax", "true"}}, std::nullopt},
      {"no flag", Json::object(), std::nullopt},
  };
  EcrStation s;
  for (const auto& c : cases) {
    s.setPaymentFlags(c.flags);
    // A new service for each case, all reading the same station's settings.
    EXPECT_EQ(EcrService(s.ecrContext()).activeProvider(), c.expected) << c.name;
  }
  // Only this copy of the context loses its store, so the last check can still read the real one.
  // The lookup throws inside, catches it and reports `readable` as false.
  EcrContext noStore = s.ecrContext();
  noStore.store = nullptr;
  EXPECT_FALSE(EcrService(noStore).lookupProvider().readable);
  EXPECT_TRUE(EcrService(s.ecrContext()).lookupProvider().readable);
}

// Walks one station through the providers in turn. The PAX fake records its calls and the CodePay
// peer its requests, so each step shows both the result and which terminal was reached.
TEST(EcrService, ChargesGoToTheStationsProvider) {
  EcrStation s;
  s.useCodePayPeer();

  s.setPaymentFlags(Json{{"pax", true}});
  EXPECT_TRUE(awaitTask(EcrService(s.ecrContext()).processSale(2500)).success);
  EXPECT_EQ(awaitTask(EcrService(s.ecrContext()).processSimpleRefund(700)).message, "APPROVED");
  // From here the PAX fake refuses connections, so the batch close has to end with the facade's
  // own message.
  s.pax.connects = false;
  EXPECT_EQ(awaitTask(EcrService(s.ecrContext()).processBatchClose()).message, EcrService::kPaxConnectFailed);
  // The sale and the refund leave two entries each, a connection and then the operation. The batch
  // close leaves only its connection attempt, five in all.
  EXPECT_EQ(s.pax.calls, (std::vector<std::string>{"ensureConnection", "sale 2500", "ensureConnection",
                                                   "refund 700", "ensureConnection"}))
      << "nothing is sent after a failed connection; USB-less stations have no TCP settings to hand on";
  // One each for the sale, the refund and the batch close. The simple refund looks up the provider
  // twice but still makes one service.
  EXPECT_EQ(s.paxServicesMade, 3) << "a new service per operation";

  s.setPaymentFlags(Json{{"codepay_wlan", true}});
  // The payment carries no gateway name; the refund reaches the network terminal through the
  // station's flag alone.
  const EcrPaymentContext paid("o1", 3, Json{{"trans_id", "WL77"}});
  EXPECT_TRUE(awaitTask(EcrService(s.ecrContext()).processRefund(EcrRefundParams{paid, 900})).success);
  EXPECT_EQ(s.peer.requests().back()["biz_data"]["orig_merchant_order_no"], "WL77");
  EXPECT_EQ(awaitTask(EcrService(s.ecrContext()).processSimpleRefund(900)).message,
            EcrService::kSimpleRefundUnsupported);
  // The single request is the refund of WL77; the PAX steps before it never touched this peer.
  EXPECT_EQ(s.peer.requests().size(), 1u) << "a refused simple refund reaches no terminal";

  s.setPaymentFlags(Json{{"codepay", true}});
  // The unavailable message comes from the same-device service itself, which proves the auth was
  // handed to it and not stopped by the facade.
  EXPECT_EQ(awaitTask(EcrService(s.ecrContext()).processAuth(100)).message, CodePayService::kUnavailable);

  s.setPaymentFlags(Json{{"no_gateway", true}});
  EXPECT_EQ(awaitTask(EcrService(s.ecrContext()).processSale(100)).message, EcrService::kNoProvider);
}

// Each row pairs a station's flags with a stored payment and checks the result, the PAX calls and
// the number of peer requests, so a request to the wrong terminal fails the row even if the
// message fits.
TEST(EcrService, StoredPaymentsGoToTheTerminalThatTookThem) {
  EcrStation s;
  s.useCodePayPeer();
  const Json paxExt{{"tcp_ip", "10.0.0.5"}, {"tcp_port", "10009"}, {"tcp_timeout", 60000}, {"tcp_comm_type", "TCP"}};
  struct Case {
    const char* name;
    Json stationFlags;
    Json payment;
    bool tip;
    bool success;
    std::string message;
    std::vector<std::string> paxCalls;
    std::size_t peerRequests;
  };
  const std::string refusal =
      "This transaction was processed on CodePay Same Terminal. Please use the original station or a station with "
      "CodePay WLAN to void.";
  const std::vector<Case> cases{
      {"no gateway, no provider", Json::object(), Json{{"trans_id", ""}}, false, true, "Voided (no gateway)", {}, 0},
      {"no gateway, no provider, tip", Json::object(), Json{{"trans_id", ""}}, true, true,
       "Tip adjusted (no gateway)", {}, 0},
      {"same-device sale on a PAX station", Json{{"pax", true}},
       Json{{"trans_id", "R1"}, {"gw_kind", "CodePay Same Terminal"}}, false, false, refusal, {}, 0},
      {"same-device sale on a network station", Json{{"codepay_wlan", true}},
       Json{{"trans_id", "R1"}, {"gw_kind", "CodePay Same Terminal"}}, false, true, "Approved", {}, 1},
      {"PAX sale at its stored address", Json::object(),
       Json{{"trans_id", "R1"}, {"gw_kind", "PAX"}, {"ext_info", paxExt}}, true, true, "APPROVED",
       {"ensureConnectionWithSettings 10.0.0.5:10009", "adjust R1 1250"}, 0},
      {"Unknown gateway uses the station's provider", Json{{"pax", true}},
       Json{{"trans_id", "R2"}, {"gw_kind", "Unknown"}}, true, true, "APPROVED",
       {"ensureConnection", "adjust R2 1250"}, 0},
      {"Unknown gateway without provider", Json::object(), Json{{"trans_id", "R2"}, {"gw_kind", "Unknown"}}, false,
       false, EcrService::kGatewayNotRecognized, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.setPaymentFlags(c.stationFlags);
    // Emptied for each row, because the expected list names that row's calls only.
    s.pax.calls.clear();
    // The peer's requests add up over the loop, so each row compares the growth from this count.
    const std::size_t before = s.peer.requests().size();
    const EcrPaymentContext stored("o1", 1, c.payment);
    EcrService service(s.ecrContext());
    // The tip of 1250 cents shows up as "1250" at the end of the expected adjust calls; a void row
    // passes no tip.
    const auto r = c.tip ? awaitTask(service.processTipAdjust(EcrTipAdjustParams{stored, 1250}))
                         : awaitTask(service.processVoid(EcrVoidParams{stored}));
    EXPECT_EQ(r.success, c.success);
    EXPECT_EQ(r.message, c.message) << r.toString();
    EXPECT_EQ(s.pax.calls, c.paxCalls);
    EXPECT_EQ(s.peer.requests().size() - before, c.peerRequests);
  }

  // Set after the loop so that the rows above could connect. The payment has a stored address, so
  // the error names it instead of using the general kPaxConnectFailed text.
  s.pax.connects = false;
  const EcrPaymentContext unreachable("o1", 1, Json{{"trans_id", "R1"}, {"gw_kind", "PAX"}, {"ext_info", paxExt}});
  EXPECT_EQ(awaitTask(EcrService(s.ecrContext()).processVoid(EcrVoidParams{unreachable})).message,
            "Cannot connect to PAX terminal at 10.0.0.5:10009");
  // The last row left the station without a provider, which is enough to refuse a same-device
  // payment. The question is answered without a terminal.
  EXPECT_EQ(EcrService(s.ecrContext()).canProcessTipAdjust("CodePay Same Terminal"),
            "This transaction was processed on CodePay Same Terminal. Please use the original station or a station "
            "with CodePay WLAN to adjust tip.");
  // PAX payments are not judged by this check, so it has no objection even while the terminal
  // cannot be reached.
  EXPECT_EQ(EcrService(s.ecrContext()).canProcessVoid("PAX"), std::nullopt);
}

}  // namespace
}  // namespace kestrio
