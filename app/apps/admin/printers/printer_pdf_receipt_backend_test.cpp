// The PDF receipt panel's test delivery against the real gateway: the PDF in the
// bucket and the mail in the outbox.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/apps/admin/printers/printer_pdf_receipt.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"

namespace kestrio {
namespace {

// Gives the test the shared backend fixture under a suite name of its own.
class PdfDelivery : public events_test::BackendTest {};

// Sends one test e-mail for a newly created store, then looks the results up by that store's id,
// so rows of other stores do not count.
TEST_F(PdfDelivery, TheTestEmailStoresThePdfAndMailsItsLink) {
  events_test::Member staff = events_test::signIn("pdf-panel-staff");
  const QString storeId = events_test::createStore({&staff});
  // The panel has no store context here: the store's name and id reach the receipt through this
  // callback, and the sample order is built from the template's defaults.
  StoreReceiptPrinting receipts([storeId] {
    ReceiptPrintContext c;
    c.storeId = storeId;
    c.station = "counter";
    c.storeData = {{"name", "Pdf Panel Diner"}};
    c.publicWebBase = QStringLiteral("https://pages.example.test");
    return c;
  });
  QStringList messages;
  PrinterPanelDeps deps;
  deps.client = staff.client.get();
  deps.receipts = &receipts;
  deps.snack = [&messages](const QString& m) { messages << m; };
  PdfReceiptPanel panel(deps);
  // The surrounding spaces check that the address is trimmed, both in the message and in the
  // recipient below.
  panel.emailField()->setText("  manager@example.test ");
  // Runs the event loop until the send has finished, so the message and the stored rows can be
  // read right after.
  QCoro::waitFor(panel._sendTestEmail());
  ASSERT_EQ(messages, QStringList{"Test receipt emailed to manager@example.test"});

  const Json stored = events_test::harness().query(
      "SELECT name, metadata->>'mimetype' AS type FROM storage.objects WHERE bucket_id = 'receipts' AND name LIKE $1",
      {storeId + "/%"});
  ASSERT_TRUE(stored.is_array()) << stored.dump();
  ASSERT_EQ(stored.size(), 1u) << stored.dump();
  EXPECT_EQ(stored[0].at("type"), "application/pdf");
  const Json mail = events_test::harness().query(
      "SELECT channel, recipient, subject, body FROM dev.outbox WHERE store_id = $1 ORDER BY id DESC", {storeId});
  ASSERT_TRUE(mail.is_array()) << mail.dump();
  ASSERT_EQ(mail.size(), 1u) << mail.dump();
  EXPECT_EQ(mail[0].at("channel"), "email");
  EXPECT_EQ(mail[0].at("recipient"), "manager@example.test");
  // The sample order is not numbered; the subject names the store.
  EXPECT_TRUE(QString::fromStdString(mail[0].at("subject").get<std::string>()).startsWith("Your receipt from Pdf Panel Diner"))
      << mail[0].at("subject");
  // Ties the two results together: the mail must contain the name of the very object that was
  // stored.
  EXPECT_NE(mail[0].at("body").get<std::string>().find(stored[0].at("name").get<std::string>()), std::string::npos);
}

}  // namespace
}  // namespace kestrio
