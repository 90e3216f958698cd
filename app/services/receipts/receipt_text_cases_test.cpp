// The receipt's text message, e-mail and stored file name, over the case table the guest
// site runs too: the backend accepts a guest's message only in this form, word for word.
#include <gtest/gtest.h>

#include "app/domain/orders/test/rule_cases.h"
#include "app/services/receipts/receipt_delivery_service.h"

namespace kestrio {
namespace {

using testing::caseName;
using testing::ruleCases;
using testing::ruleSection;

TEST(ReceiptTextCases, MessagesAndFileNames) {
  const Json table = ruleCases("receipt_texts");
  const auto q = [](const Json& v) { return QString::fromStdString(v.get<std::string>()); };
  for (const Json& c : ruleSection(table, "cases")) {
    EXPECT_EQ(ReceiptDeliveryService::_smsBody(q(c["ticket"]), q(c["store"]), q(c["link"])), q(c["sms"]))
        << caseName(c);
    EXPECT_EQ(ReceiptDeliveryService::_emailSubject(q(c["ticket"]), q(c["store"])), q(c["subject"])) << caseName(c);
    EXPECT_EQ(ReceiptDeliveryService::_emailHtml(q(c["ticket"]), q(c["store"]), q(c["link"])).toStdString(),
              c["html"].get<std::string>())
        << caseName(c);
  }
  for (const Json& c : ruleSection(table, "object_paths"))
    EXPECT_EQ(ReceiptDeliveryService::objectPath(q(c["store"]), c["order"], c["now_ms"].get<qint64>()), q(c["want"]))
        << caseName(c);
}

}  // namespace
}  // namespace kestrio
