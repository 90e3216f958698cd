/*
 * Drives the item editor as a station would: a fixture opens the dialog over a shown window, taps
 * its on-screen keys by their labels and compares the field's text after each tap. The price tests
 * check the shifting cents and the upper limit; the others check the caret, shift, and what OK and
 * Cancel hand back. One opening gives one stored task, which is awaited after the dialog closes.
 * The rules test calls the helper functions directly, without a dialog.
 */
#include "app/apps/orders/dispatcher/item_editor.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/item_keyboards.h"
#include "app/platform/await_task_for_test.h"

namespace kestrio {
namespace {

using testing::tap;
using testing::waitUntil;

// The task is declared after the window and so destroyed before it: a test that ends with the
// dialog still open drops the task while the window is alive.
class ItemEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(1024, 800);
    window.show();
  }
  // Opens the editor and waits until it has prepared its first field.
  ItemEditorDialog* open(ItemEditorInput in) {
    // Kept in a member instead of awaited, since the task finishes only when the dialog closes and
    // no key could be tapped before. The next line relies on the dialog existing as soon as the
    // call returns.
    task.emplace(item_editor::show_item_editor(&window, in.initialField, in.name, in.title, in.price, in.qty,
                                               in.defaultTax, in.tax, in.itemLabel));
    auto* dialog = window.findChild<ItemEditorDialog*>();
    // EXPECT, because gtest's ASSERT macros need a function returning void; callers assert the
    // returned pointer themselves.
    EXPECT_NE(dialog, nullptr);
    if (dialog) EXPECT_TRUE(waitUntil([&] { return dialog->fieldWidget(dialog->activeField())->hasFocus(); }));
    return dialog;
  }
  // Moves the task out, so it works once per open(), and only after OK, Cancel or finish() has
  // ended the dialog.
  std::optional<ItemEditorResult> result() { return awaitTask(std::move(*task)); }
  // Taps each key and records the field's text after it.
  QStringList typed(ItemEditorDialog* d, const QStringList& keys) {
    QStringList shown;
    for (const QString& k : keys) {
      EXPECT_TRUE(tap(d, k)) << k.toStdString();
      shown << d->text(d->activeField());
    }
    return shown;
  }
  QWidget window;
  std::optional<QCoro::Task<std::optional<ItemEditorResult>>> task;
};

ItemEditorInput priceAt(double price) {
  ItemEditorInput in;
  in.initialField = ItemEditorField::price;
  in.name = "Burger";
  in.title = "Edit Item";
  in.price = price;
  in.qty = 1;
  // Differs from the tax of 8.25, so a test can tell which of the two the clear key or OK used.
  in.defaultTax = 8;
  in.tax = 8.25;
  in.itemLabel = "Burger";
  return in;
}

TEST_F(ItemEditorTest, PriceKeysShiftCentsInFromTheRight) {
  ItemEditorDialog* d = open(priceAt(0));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->text(ItemEditorField::price), "0.00");
  EXPECT_EQ(typed(d, {"1", "2", "3", "4", "←", "CC"}),
            (QStringList{"0.01", "0.12", "1.23", "12.34", "1.23", "0.00"}));
  // The double zero shifts by two places at once: 12 cents become 1200, shown as 12.00.
  EXPECT_EQ(typed(d, {"1", "2", "00"}), (QStringList{"0.01", "0.12", "12.00"}));
  EXPECT_TRUE(d->fieldWidget(ItemEditorField::price)->hasFocus()) << "keys never take the focus";
  EXPECT_EQ(d->keyboard(), ItemEditorKeyboard::number);
}

TEST_F(ItemEditorTest, PriceStopsAtTheLargestAmount) {
  struct Case {
    double start;
    QString key;
    QString shown;
  };
  // 999999 cents and a 7 would pass the limit, so nothing changes. 1000.00 and "00" would be
  // 100000.00 and ends at the limit instead of staying put. 1250 cents and a 3 give 12503.
  const Case cases[] = {{9999.99, "7", "9999.99"}, {1000.00, "00", "9999.99"}, {12.50, "3", "125.03"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    ItemEditorDialog* d = open(priceAt(c.start));
    ASSERT_TRUE(d);
    EXPECT_EQ(typed(d, {c.key}), QStringList{c.shown});
    // Ends this case's dialog and uses up its task before open() stores the next one.
    d->finish();
    result();
  }
}

TEST_F(ItemEditorTest, NumberFieldsAddAtTheRememberedCaret) {
  ItemEditorDialog* d = open(priceAt(0));
  ASSERT_TRUE(d);
  d->_set_active_field(ItemEditorField::qty);
  auto* qty = static_cast<QLineEdit*>(d->fieldWidget(ItemEditorField::qty));
  EXPECT_EQ(qty->selectedText(), "1.00") << "an activated number field is highlighted";
  // The highlight is not typed over: 2 lands behind 1.00. The point is refused because the text
  // already has one, CC puts in 1, and 5 follows it.
  EXPECT_EQ(typed(d, {"2", ".", "CC", "5"}), (QStringList{"1.002", "1.002", "1", "15"}));
  d->_set_active_field(ItemEditorField::tax);
  EXPECT_EQ(d->text(ItemEditorField::tax), "8.25");
  EXPECT_EQ(typed(d, {"CC"}), QStringList{"8"}) << "clear puts the store's tax back";
}

TEST_F(ItemEditorTest, ReactivatingKeepsTheCaretAndSwitchesShiftOff) {
  ItemEditorInput in = priceAt(0);
  in.initialField = ItemEditorField::name;
  in.name = "";
  ItemEditorDialog* d = open(in);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->keyboard(), ItemEditorKeyboard::text);
  ASSERT_TRUE(tap(d, "⇧"));
  EXPECT_EQ(typed(d, {"A", "B"}), (QStringList{"A", "AB"})) << "letters show and type in upper case; shift stays on";
  auto* name = static_cast<QPlainTextEdit*>(d->fieldWidget(ItemEditorField::name));
  QTextCursor c = name->textCursor();
  c.setPosition(1);
  name->setTextCursor(c);
  // Activates the field that is already active: shift goes off, but the caret must stay between A
  // and B.
  d->_set_active_field(ItemEditorField::name);
  EXPECT_FALSE(d->shift());
  EXPECT_EQ(name->textCursor().position(), 1) << "the active field keeps its caret";
  // With shift off the key is labelled and types "c". It goes in at position 1, the space follows
  // it, and the backspace removes just that space.
  EXPECT_EQ(typed(d, {"c", "Space", "←"}), (QStringList{"AcB", "Ac B", "AcB"}));
}

TEST_F(ItemEditorTest, OkReadsTheFieldsOrFallsBack) {
  {
    ItemEditorInput in = priceAt(4.5);
    in.name = "  ";
    ItemEditorDialog* d = open(in);
    ASSERT_TRUE(d);
    ASSERT_TRUE(tap(d, "OK"));
    EXPECT_EQ(result(), std::nullopt) << "a blank name gives no result";
  }
  {
    ItemEditorInput in = priceAt(4.5);
    in.name = " Fries ";
    ItemEditorDialog* d = open(in);
    ASSERT_TRUE(d);
    static_cast<QLineEdit*>(d->fieldWidget(ItemEditorField::price))->clear();  // a physical keyboard
    static_cast<QLineEdit*>(d->fieldWidget(ItemEditorField::qty))->setText("2.5");
    ASSERT_TRUE(tap(d, "OK"));
    const auto r = result();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "Fries");
    EXPECT_EQ(r->price, 4.5) << "an emptied field keeps the value it opened with";
    EXPECT_EQ(r->qty, 2.5);
    EXPECT_EQ(r->tax, 8.25) << "the tax, not the default tax";
  }
  {
    // Typed on a physical keyboard past what the pads can key: each keeps its value.
    struct Case {
      const char *price, *qty, *tax;
    };
    // Price 100000 is above the 9999.99 limit, a quantity of 0 is refused like a negative one, and
    // so is a tax of 101. OK still closes with a result, made of the opening values.
    for (const Case& c : {Case{"-5", "-1", "-8"}, Case{"100000", "0", "250"}, Case{"1e12", "1e12", "101"}}) {
      ItemEditorDialog* d = open(priceAt(4.5));
      ASSERT_TRUE(d);
      static_cast<QLineEdit*>(d->fieldWidget(ItemEditorField::price))->setText(c.price);
      static_cast<QLineEdit*>(d->fieldWidget(ItemEditorField::qty))->setText(c.qty);
      static_cast<QLineEdit*>(d->fieldWidget(ItemEditorField::tax))->setText(c.tax);
      ASSERT_TRUE(tap(d, "OK"));
      const auto r = result();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->price, 4.5) << c.price;
      EXPECT_EQ(r->qty, 1) << c.qty;
      EXPECT_EQ(r->tax, 8.25) << c.tax;
    }
  }
  {
    ItemEditorDialog* d = open(priceAt(1));
    ASSERT_TRUE(d);
    ASSERT_TRUE(tap(d, "Cancel"));
    EXPECT_EQ(result(), std::nullopt);
  }
}

TEST(ItemEditorRules, KeyHeightsAndCents) {
  // Both keyboards give 36 at 600 and 50 at 1000. Between them the row count matters: 700 with
  // five letter rows gives 43.
  EXPECT_EQ(item_editor::_calcKeyHeight(600, ItemEditorKeyboard::text), 36);
  EXPECT_EQ(item_editor::_calcKeyHeight(600, ItemEditorKeyboard::number), 36);
  EXPECT_EQ(item_editor::_calcKeyHeight(1000, ItemEditorKeyboard::text), 50);
  EXPECT_EQ(item_editor::_calcKeyHeight(1000, ItemEditorKeyboard::number), 50);
  EXPECT_EQ(item_editor::_calcKeyHeight(800, ItemEditorKeyboard::number), 50);
  EXPECT_EQ(item_editor::_calcKeyHeight(700, ItemEditorKeyboard::text), 43);
  EXPECT_EQ(item_editor::_centsToDisplay(5), "0.05");
  EXPECT_EQ(item_editor::_centsToDisplay(1200), "12.00");
  EXPECT_EQ(item_editor::_displayToCents("12.34"), 1234);
  // Text without digits counts as zero cents, not as an error.
  EXPECT_EQ(item_editor::_displayToCents("abc"), 0);
  EXPECT_EQ(ItemTextKeyboard::_effective_char("a", true), "A");
  EXPECT_EQ(ItemTextKeyboard::_effective_char("1", true), "1");
  EXPECT_EQ(ItemTextKeyboard::_effective_char("space", false), " ");
}

}  // namespace
}  // namespace kestrio
