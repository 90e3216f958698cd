/*
 * Drives the widget with key events, so the filters and the name shaping run as they do for a
 * guest. Each case goes through the same path in a fresh window: the Tab order, then a card that
 * every field's check refuses, then one that is accepted and handed back.
 */
#include "app/apps/online_order/widgets/card_fields_widget.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <vector>

namespace kestrio {
namespace {

// Both arrangements: Tab walks the fields as they are shown, each form names a bad month
// its own way, and the name is shaped only where it asks to be.
TEST(CardFieldsWidget, BothArrangementsCheckAndHandBackTheCard) {
  // The cases differ in arrangement, month message and name shaping; the expected values beside
  // the options follow from those three.
  struct Case {
    const char* name;
    CardFieldsWidget::Options options;
    std::vector<const char*> tabOrder;  // the fields' captions' order
    const char* badMonth;
    const char* typedName;
    const char* keptName;
  } cases[] = {
      {"the card dialog",
       {CardFieldsWidget::Arrangement::numberFirst, false, "Invalid month"},
       {"number", "expiry", "cvv", "name"},
       "Invalid month",
       "ada lovelace",
       "ada lovelace"},
      {"the tip page",
       {CardFieldsWidget::Arrangement::nameFirst, true, "Invalid"},
       {"name", "number", "expiry", "cvv"},
       "Invalid",
       "ada lovelace",
       "Ada Lovelace"},
  };
  for (const Case& c : cases) {
    QWidget window;
    // The window is both the palette source and the parent, so it deletes the fields at the end of
    // each case.
    auto* fields = new CardFieldsWidget(c.options, &window, &window);
    const std::map<QString, QLineEdit*> byName{{"number", fields->numberField()},
                                               {"expiry", fields->expiryField()},
                                               {"cvv", fields->cvvField()},
                                               {"name", fields->nameField()}};
    window.show();
    // Keyboard focus is only dependable once the window is on screen, and the Tab walk below
    // relies on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    byName.at(c.tabOrder.front())->setFocus();
    // Each round checks the focused field before pressing Tab, so a wrong order fails at the first
    // field out of place.
    for (const char* next : c.tabOrder) {
      EXPECT_EQ(QApplication::focusWidget(), byName.at(next)) << c.name << ": " << next;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    // The last digit is off by one: the usual card checksum gives 31 here, and 30, a multiple of
    // ten, for the number ending in 1 used below. The length is right, so only the checksum can
    // refuse it.
    QTest::keyClicks(fields->numberField(), "4111111111111112");
    // Month 13 is outside 1 to 12 and brings up the message each form sets for itself.
    QTest::keyClicks(fields->expiryField(), "1329");
    QTest::keyClicks(fields->cvvField(), "12");
    EXPECT_FALSE(fields->complete()) << c.name << ": a two-digit code";
    EXPECT_FALSE(fields->check());
    EXPECT_EQ(fields->messageOf(fields->numberField()), "Invalid card number") << c.name;
    EXPECT_EQ(fields->messageOf(fields->expiryField()), c.badMonth) << c.name;
    // A code that is too short gets the same message as the empty name.
    EXPECT_EQ(fields->messageOf(fields->cvvField()), "Required") << c.name;
    EXPECT_EQ(fields->messageOf(fields->nameField()), "Required") << c.name;

    // Emptied first, or the second round would be typed onto the first. The name had nothing typed
    // into it yet.
    for (QLineEdit* f : {fields->numberField(), fields->expiryField(), fields->cvvField()}) f->clear();
    QTest::keyClicks(fields->numberField(), "4111111111111111");
    QTest::keyClicks(fields->expiryField(), "1229");
    // The leading blank is dropped by the field's digit filter, while the blanks after the name
    // below stay until values() trims them.
    QTest::keyClicks(fields->cvvField(), " 123");
    QTest::keyClicks(fields->nameField(), QString::fromLatin1(c.typedName) + "  ");
    EXPECT_TRUE(fields->complete()) << c.name;
    EXPECT_TRUE(fields->check()) << c.name;
    for (QLineEdit* f : {fields->numberField(), fields->expiryField(), fields->cvvField(), fields->nameField()})
      EXPECT_EQ(fields->messageOf(f), "") << c.name << ": an accepted field shows no message";
    // The number and expiry come back as plain digits, whatever separators the fields show.
    EXPECT_EQ(fields->values(), (CardFormResult{{"card_number", "4111111111111111"},
                                                {"expiration", "1229"},
                                                {"cvv", "123"},
                                                {"card_holder_name", c.keptName}}))
        << c.name;
  }
}

}  // namespace
}  // namespace kestrio
