// The string-list editors: the summary rows of both panes, the page's working copy
// (swipe to delete, add, and the two ways of leaving) and the add dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/poslink2/console/editors/string_list_editors.h"
#include "app/poslink2/console/test/bound_toasts.h"
#include "app/poslink2/console/toast_util.h"

namespace kestrio::poslink {
namespace {

// Three texts, so mode 1 counts 3 and mode 2 is 3 * 30 = 90 pixels high.
const QStringList kTexts = {"4111", "5500", "3400"};

// Mode 1 stands for the request pane and mode 2 for the response pane. The rows get no callback,
// which the constructor accepts.
TEST(StringListRow, CountsOnTheRequestPaneAndListsOnTheResponsePane) {
  StringListItem request(2, "cardNumbers", kTexts, 1, {});
  EXPECT_EQ(request.shownText(), "item count: 3");
  EXPECT_EQ(request.height(), 60);
  EXPECT_EQ(StringListItem(2, "cardNumbers", {}, 1, {}).shownText(), "item count: 0");

  StringListItem response(2, "cardNumbers", kTexts, 2, {});
  EXPECT_EQ(response.shownText(), "4111,\n5500,\n3400");
  EXPECT_EQ(response.height(), 90);
  EXPECT_EQ(response.findChild<QPlainTextEdit*>()->toPlainText().split('\n').size(), 3);
  // No texts give 0 * 30, so the row takes no height.
  EXPECT_EQ(StringListItem(2, "cardNumbers", {}, 2, {}).height(), 0);
  EXPECT_EQ(response.open(), nullptr);
}

class StringListPages : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.resize(480, 800);
    screen.show();
  }
  // Declared before toasts, which takes its address: members are destroyed in reverse order, so
  // the window outlives them.
  QWidget screen;
  testing::BoundToasts toasts{&screen};
};

// Follows one row through two pages: the first is left with back(), the second with reject().
TEST_F(StringListPages, SwipeRemovesRenumbersAndOnlyBackStores) {
  std::vector<QStringList> stored;
  auto* row = new StringListItem(1, "tags", kTexts, 1, [&](const QStringList& t) { stored.push_back(t); }, &screen);
  StringListPage* page = row->open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->cardTitles(), (QStringList{"tags -  1", "tags -  2", "tags -  3"}));
  page->dismiss(1);
  // Runs the redraw that dismiss() queued; without it the three old cards would still be there.
  QCoreApplication::processEvents();
  ASSERT_NE(ToastUtil::shownToast(), nullptr);
  // The toast uses the number the card had before the others were renumbered.
  EXPECT_EQ(ToastUtil::shownToast()->text(), "tags -  2 dismissed");
  EXPECT_EQ(page->_dataSource(), (QStringList{"4111", "3400"}));
  EXPECT_EQ(page->cardTitles(), (QStringList{"tags -  1", "tags -  2"}));
  page->findChild<QPushButton*>("admback")->click();
  EXPECT_EQ(stored, std::vector<QStringList>{(QStringList{"4111", "3400"})});
  EXPECT_EQ(row->shownText(), "item count: 2");

  // A platform back leaves the stored texts as they were.
  page = row->open();
  // The page's copy shrinks to one text, but the callback count below stays at 1 because reject()
  // discards the copy.
  page->dismiss(0);
  page->reject();
  EXPECT_EQ(stored.size(), 1u);
}

// The page is on the stack yet has WA_DeleteOnClose, so this test must not close it.
TEST_F(StringListPages, AddDialogAppendsWhatWasTypedEvenWhenErased) {
  StringListPage page("tags", {"a"}, {}, &screen);
  page.addAction();
  auto* dialog = page.findChild<StringListItemAddDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->height(), 120);
  dialog->confirm();  // nothing typed: nothing added, still open
  EXPECT_EQ(page._dataSource(), QStringList{"a"});
  EXPECT_TRUE(dialog->isVisible());
  QTest::keyClicks(dialog->field(), "x");
  // The erase leaves an empty text under the scratch key, which confirm() accepts, unlike a key
  // that was never set.
  QTest::keyClick(dialog->field(), Qt::Key_Backspace);
  dialog->findChild<QPushButton*>("admconfirm")->click();
  EXPECT_EQ(page._dataSource(), (QStringList{"a", ""}));
  EXPECT_FALSE(dialog->isVisible());

  page.addAction();
  // The first dialog is closed but remains a child of the page until its deferred deletion runs,
  // and findChild() would return it ahead of the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  dialog = page.findChild<StringListItemAddDialog*>();
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->field(), "new");
  dialog->findChild<QPushButton*>("admcancel")->click();
  EXPECT_EQ(page._dataSource(), (QStringList{"a", ""}));
}

}  // namespace
}  // namespace kestrio::poslink
