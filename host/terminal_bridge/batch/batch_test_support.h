#pragma once
// The Batch group's tests run on a session with the Batch plugin; sales go straight
// through the terminal's Transaction group.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/test/plugin_fixture.h"

namespace POSLinkBatch::testing {

class BatchFixture : public kestrio::host::testing::PluginFixture<POSLinkPluginBatch> {
 public:
  // An approved sale of `cents` with that ECR reference; returns its reference number.
  std::u16string sale(const char16_t* cents, const char16_t* ecrReference = u"") {
    using kestrio::terminal::ComText;
    using kestrio::terminal::LibraryObject;
    auto request = library.makeObject("POSLinkSemiIntegration.Transaction.DoCreditRequest");
    request->set("transactionType", std::int32_t{2});
    auto amounts = library.makeObject("POSLinkAdmin.Util.AmountRequest");
    amounts->set("transactionAmount", ComText(cents));
    request->set("amountInformation", std::shared_ptr<LibraryObject>(amounts));
    auto trace = library.makeObject("POSLinkSemiIntegration.Util.TraceRequest");
    trace->set("ecrReferenceNumber", ComText(ecrReference));
    request->set("traceInformation", std::shared_ptr<LibraryObject>(trace));
    session.currentTerminal()->transaction()->doCredit(request);
    return library.batch().empty() ? std::u16string() : library.batch().back().referenceNumber;
  }
};

inline std::string utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace POSLinkBatch::testing
