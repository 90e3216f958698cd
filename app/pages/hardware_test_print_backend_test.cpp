// The Hardware page of the demo store as the program's admin route builds it, over the
// real gateway: each card's Test Print reaches its loopback printer and the page says so
// in the bar at its bottom.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QToolButton>

#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/store/store_boundary.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {
namespace {

using testing::DemoProgram;
using testing::jobs;
using testing::waitUntil;

TEST(HardwareTestPrintBackend, EachCardsTestPrintIsConfirmedOnThePage) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  auto* boundary = p.openStore(QStringLiteral("Counter 1"));
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();

  p.router->go(QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/hardware"));
  auto* page = p.find<HardwareEditSub>();
  ASSERT_NE(page, nullptr) << p.router->location().toStdString();
  auto* rail = page->shell()->findChild<QListWidget*>();
  ASSERT_NE(rail, nullptr);

  struct Case {
    const char* entry;   // the rail's label
    const char* button;  // the card's Test Print
    const char* card;    // the text on the card the button sits on
    const char* message;
    testing::LoopbackPrinter DemoProgram::*printer;
  } cases[] = {
      {"Printer Pool", "poolTest", "Receipt", "Test print sent to Receipt", &DemoProgram::receiptPrinter},
      {"Printer Pool", "poolTest", "Kitchen", "Test print sent to Kitchen", &DemoProgram::kitchenPrinter},
      {"Receipt Printer", "receiptTest", "Counter 1", "Test receipt sent for Counter 1", &DemoProgram::receiptPrinter},
      {"Kitchen Printer", "namedPrinterTest", "Kitchen", "Test kitchen print sent to Kitchen",
       &DemoProgram::kitchenPrinter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " / " + c.card);
    // The rail's entry, tapped.
    QListWidgetItem* item = nullptr;
    for (int row = 0; row < rail->count(); ++row)
      if (rail->item(row)->text().section(u'\n', 1).replace(u'\n', u' ') == QLatin1String(c.entry)) item = rail->item(row);
    ASSERT_NE(item, nullptr);
    rail->scrollToItem(item);
    QTest::mouseClick(rail->viewport(), Qt::LeftButton, {}, rail->visualItemRect(item).center());
    // The card's button, found by a label of its card.
    auto* test = p.find<QToolButton>([&](QToolButton* b) {
      if (b->objectName() != QLatin1String(c.button) || !page->shell()->page()->isAncestorOf(b)) return false;
      for (QLabel* label : b->parentWidget()->findChildren<QLabel*>())
        if (label->text().contains(QString::fromLatin1(c.card))) return true;
      return false;
    });
    ASSERT_NE(test, nullptr);
    const testing::LoopbackPrinter& printer = p.*c.printer;
    const std::size_t before = jobs(printer).size();
    testing::tap(test);
    ASSERT_TRUE(waitUntil([&] { return jobs(printer).size() > before; }, 20000));
    EXPECT_EQ(p.snackStartingWith(QString::fromLatin1(c.message)), QString::fromLatin1(c.message));
  }
}

}  // namespace
}  // namespace kestrio
