/*
 * Drives the PDF receipt panel through its public coroutines against an admin page fixture, with
 * no backend client. The fixture class opens a panel on the fixture's store and collects its snack
 * texts, so the tests can compare exactly what was reported. They cover the rendered preview,
 * destroying the panel in mid-run, refused sends and the pricing of the sample orders.
 */
#include "app/apps/admin/printers/printer_pdf_receipt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/domain/orders/menu_insert.h"
#include "app/domain/orders/order_pricing.h"
#include "app/services/receipts/test/pdf_reader.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

class PdfPanel : public ::testing::Test {
 protected:
  // Replaces any earlier panel. The store context is set in both cases; only the printers document
  // is optional. No client is set, which is what the failed sends below rely on.
  PdfReceiptPanel& open(bool withPrinters) {
    PrinterPanelDeps deps;
    deps.printers = withPrinters ? &f.context->documents().printers() : nullptr;
    deps.context = f.context.get();
    deps.snack = [this](const QString& m) { messages << m; };
    panel = std::make_unique<PdfReceiptPanel>(deps);
    return *panel;
  }
  // Waits for the coroutine and then for pending events. The result is null if no preview was
  // opened, so callers check it first.
  PdfPreviewDialog* preview() {
    QCoro::waitFor(panel->_previewPdf());
    settleAdminPage();
    return panel->previewDialog();
  }

  // Members are destroyed in reverse order: the panel goes first, while the message list and the
  // store context it refers to still exist.
  AdminPageFixture f;
  QStringList messages;
  std::unique_ptr<PdfReceiptPanel> panel;
};

TEST_F(PdfPanel, PreviewRendersEveryPageWithOrWithoutThePrintersDocument) {
  // The run without the document comes first. The second writes a trailer text into it, and the
  // last check wants that text in the PDF only when the panel was given the document.
  for (bool withPrinters : {false, true}) {
    SCOPED_TRACE(withPrinters);
    messages.clear();
    if (withPrinters) {
      f.setData(f.context->documents().printers(),
                Json{{"receipt", {{"settings", {{"cust_trailer", "See you soon"}}}}}});
    }
    open(withPrinters);
    PdfPreviewDialog* dialog = preview();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
    EXPECT_EQ(dialog->problem(), "");
    EXPECT_GE(dialog->pageCount(), 1);
    EXPECT_EQ(dialog->findChildren<QLabel*>("pdfPage").size(), dialog->pageCount());
    EXPECT_TRUE(dialog->bytes().startsWith("%PDF"));
    EXPECT_TRUE(dialog->printButton()->isEnabled());
    EXPECT_EQ(testing::pdfLines(dialog->bytes()).join(' ').contains(QStringLiteral("See you soon")), withPrinters);
    EXPECT_FALSE(panel->generating());
  }
}

TEST_F(PdfPanel, ClosingThePanelWhileGeneratingShowsNothing) {
  open(true);
  // The task runs at once up to its first suspension, so the busy flag is already set on the next
  // line. The panel is then destroyed while the coroutine waits on its timer.
  QCoro::Task<> running = panel->_previewPdf();
  EXPECT_TRUE(panel->generating());
  panel.reset();
  // Resuming must end quietly: the coroutine sees that its panel is gone and leaves without a
  // dialog or a message.
  QCoro::waitFor(std::move(running));
  settleAdminPage();
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<PdfPreviewDialog*>(w), nullptr);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PdfPanel, BlankAddressesSendNothing) {
  // The first four inputs are blank after trimming and stop at the address check. The last two
  // pass it and stop at the missing client, which shows the order of the checks.
  struct Case {
    QString typed;
    bool email;
    const char* message;
  } cases[] = {{"", true, "Enter an email address"},
               {"   ", true, "Enter an email address"},
               {"", false, "Enter a phone number"},
               {" \t ", false, "Enter a phone number"},
               {"a@b.test", true, "Email failed: no connection to the backend"},
               {"+15551234567", false, "SMS failed: no connection to the backend"}};
  open(true);
  for (const Case& c : cases) {
    messages.clear();
    if (c.email) {
      panel->emailField()->setText(c.typed);
      QCoro::waitFor(panel->_sendTestEmail());
    } else {
      panel->phoneField()->setText(c.typed);
      QCoro::waitFor(panel->_sendTestText());
    }
    // Comparing the whole list also proves that each attempt reports exactly once.
    EXPECT_EQ(messages, QStringList{c.message}) << c.typed.toStdString();
  }
}

TEST_F(PdfPanel, SampleOrdersArePricedLikeARealOrderOfTheirLines) {
  // The store's tax rate goes onto the order and, as for a line rung up from the menu,
  // onto every line: the preview prints the tax and total a real order would.
  f.setData(f.context->documents().fees(), Json{{"tax", "0.08"}});
  // The tax rate is already in the fees document, and the order reads it when it is built.
  open(false);
  struct Case {
    bool delivery;
    std::size_t lines;
    const char* subTotal;
    const char* service;
  } cases[] = {
      {false, 3, "42.45", "dinein"},  // 14.95 + 2 x 10.50 + 6.50
      {true, 2, "33.00", "delivery"},   // 2 x 12.50 + 8.00
  };
  for (const Case& c : cases) {
    const Json order = panel->_buildTestOrder(c.delivery);
    EXPECT_EQ(order["data"]["details"].size(), c.lines);
    EXPECT_EQ(order["data"]["order"]["tax_rate"], "0.08");
    EXPECT_EQ(order["data"]["order"]["sub_total"], c.subTotal) << order["data"]["order"].dump();
    // The default of -1 makes a missing number fail as well.
    EXPECT_GE(order.value("daily_seq", -1), 1) << "a ticket number, not the draft's";

    // The same lines rung up from a menu into a fresh order of the same store.
    Json menu = Json::object();
    // Turns each sample line into a menu item. The id uses the menu's size before the insertion,
    // so the first line becomes item-0, the second item-1, matching the counter k below.
    for (const Json& l : order["data"]["details"]) {
      const std::string id = "item-" + std::to_string(menu.size());
      menu[id] = Json{{"id", id}, {"kind", "ITEM"}, {"name", l["name"]},
                      {"prices", {{"unit_price", {{"price", l["unit_price"]}}}}}};
    }
    // Copying the order keeps its id and tax settings; only the lines are emptied, so a difference
    // in the totals can come only from how the lines were made.
    Json real = order;
    real["data"]["details"] = Json::array();
    std::size_t k = 0;
    for (const Json& l : order["data"]["details"]) {
      const std::string id = "item-" + std::to_string(k++);
      // The lookup ignores the category and finds items by id, with a null value for an unknown
      // one. The dish's modifier is not inserted, which leaves the totals alone because it costs
      // 0.00.
      insertDetailFromMenuIntoTicket(
          "cat", nullptr, id, [&menu](const std::string&, const std::string& node) { return menu.value(node, Json()); },
          real.value("uuid", std::string()), std::stoll(l["count"].get<std::string>()), c.service, real);
    }
    calcPrices(real);
    for (const char* key : {"sub_total", "tax", "grand_total"})
      EXPECT_EQ(order["data"]["order"][key], real["data"]["order"][key]) << key << " " << c.service;
    EXPECT_NE(order["data"]["order"]["grand_total"], order["data"]["order"]["sub_total"]) << "the tax is in it";
    // Pricing it again, as a real order is on every change, gives the same totals.
    Json again = order;
    // Guards against a total that grows or picks up tax twice when pricing runs on an order
    // already priced.
    calcPrices(again);
    EXPECT_EQ(again["data"]["order"], order["data"]["order"]);
  }
  // The modifier hangs under the first dish and is not a line of its own.
  EXPECT_EQ(panel->_buildTestOrder(false)["data"]["details"][0]["subs"][0]["kind"], "MOD");
}

}  // namespace
}  // namespace kestrio
