/*
 * Tests the date helpers and pickers, from pure clamping up to a tapped dialog. Table-driven cases
 * run the clamps against one shared January-to-March window. The dialog tests start a pick, find
 * the dialog it opened under the host, change its calendars, close it, and then read the answer.
 * That order matters, because the caller gets nothing until the dialog closes. Another test puts a
 * fake picker in place for a scope and checks that the real dialogs return afterwards.
 */
#include "app/widgets/pickers/pick_date.h"

#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// Both bounds can be picked themselves: the OnFirst and OnLast cases expect them back unchanged,
// while 21 March, one day past the last, is pulled back to 20 March.
const QDate kPickFirst(2026, 1, 10);
const QDate kPickLast(2026, 3, 20);

struct PickClampCase {
  const char* name;
  QDate initial;
  QDate expected;
};
const PickClampCase kPickClampCases[] = {
    {"Inside", QDate(2026, 2, 14), QDate(2026, 2, 14)},
    {"OnFirst", kPickFirst, kPickFirst},
    {"OnLast", kPickLast, kPickLast},
    {"BeforeFirst", QDate(2025, 12, 31), kPickFirst},
    {"AfterLast", QDate(2026, 3, 21), kPickLast},
    {"Invalid", QDate(), kPickFirst},
};

class PickDateClamp : public ::testing::TestWithParam<PickClampCase> {};

TEST_P(PickDateClamp, OpensInsideTheBounds) {
  EXPECT_EQ(clampPickDate(GetParam().initial, kPickFirst, kPickLast), GetParam().expected);
}

// The name field becomes part of the gtest name, so names in a table must be unique and hold just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PickDateClamp, ::testing::ValuesIn(kPickClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PickRangeClampCase {
  const char* name;
  DateRange initial;
  DateRange expected;
};
// The start wins over the end: 9 to 5 February becomes 9 to 9. In NoEnd the invalid end clamps to
// the first date, 10 January, which lies before the 3 February start and is lifted to it.
const PickRangeClampCase kPickRangeClampCases[] = {
    {"Inside", {QDate(2026, 2, 1), QDate(2026, 2, 5)}, {QDate(2026, 2, 1), QDate(2026, 2, 5)}},
    {"OneDay", {QDate(2026, 2, 1), QDate(2026, 2, 1)}, {QDate(2026, 2, 1), QDate(2026, 2, 1)}},
    {"EndBeforeStart", {QDate(2026, 2, 9), QDate(2026, 2, 5)}, {QDate(2026, 2, 9), QDate(2026, 2, 9)}},
    {"BothOutside", {QDate(2025, 1, 1), QDate(2027, 1, 1)}, {kPickFirst, kPickLast}},
    {"NoEnd", {QDate(2026, 2, 3), QDate()}, {QDate(2026, 2, 3), QDate(2026, 2, 3)}},
};

class PickDateRangeClamp : public ::testing::TestWithParam<PickRangeClampCase> {};

TEST_P(PickDateRangeClamp, BothEndsInsideAndInOrder) {
  EXPECT_EQ(clampPickRange(GetParam().initial, kPickFirst, kPickLast), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickDateRangeClamp, ::testing::ValuesIn(kPickRangeClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window hangs on today, not on the initial day. Neither span crosses a 29 February, so 365
// days from 17 December 2026 lands on 17 December of the year before and of the year after.
TEST(PickDate, DatesAroundSpanBothWays) {
  const auto r = datesAround(QDate(2026, 6, 1), QDate(2026, 12, 17), 365);
  EXPECT_EQ(r.initial, QDate(2026, 6, 1));
  EXPECT_EQ(r.first, QDate(2025, 12, 17));
  EXPECT_EQ(r.last, QDate(2027, 12, 17));
}

// Polls until a T under host is visible. found is looked up again on each poll, so null means the
// last look saw no such dialog; callers assert on it before use.
template <typename T>
T* pickDateOpenDialog(QWidget& host) {
  T* found = nullptr;
  testing::waitUntil([&] { return (found = host.findChild<T*>()) != nullptr && found->isVisible(); });
  return found;
}

TEST(PickDate, DialogOffersTheBoundsAndGivesTheChosenDay) {
  QWidget host;
  host.show();
  // A QCoro task starts running when it is called, not when it is awaited, so the dialog can be
  // looked for while the task is still pending.
  auto task = pickDate(&host, QDate(2026, 2, 1), kPickFirst, kPickLast);
  auto* dialog = pickDateOpenDialog<DatePickerDialog>(host);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->calendar()->minimumDate(), kPickFirst);
  EXPECT_EQ(dialog->calendar()->maximumDate(), kPickLast);
  EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2026, 2, 1));
  dialog->calendar()->setSelectedDate(QDate(2026, 3, 2));
  dialog->accept();
  EXPECT_EQ(QCoro::waitFor(std::move(task)), QDate(2026, 3, 2));
}

TEST(PickDate, DismissedDialogGivesNothing) {
  QWidget host;
  host.show();
  auto task = pickDate(&host, QDate(2026, 2, 1), kPickFirst, kPickLast);
  auto* dialog = pickDateOpenDialog<DatePickerDialog>(host);
  ASSERT_NE(dialog, nullptr);
  // The selection is moved before the dismissal, so an answer of 2 March would show that a
  // rejected choice leaked out.
  dialog->calendar()->setSelectedDate(QDate(2026, 3, 2));
  dialog->reject();
  EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
}

TEST(PickDateRange, EndBeforeStartCannotBeConfirmed) {
  QWidget host;
  host.show();
  auto task = pickDateRange(&host, {QDate(2026, 2, 1), QDate(2026, 2, 7)}, kPickFirst, kPickLast);
  auto* dialog = pickDateOpenDialog<DateRangePickerDialog>(host);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->startCalendar()->minimumDate(), kPickFirst);
  EXPECT_EQ(dialog->endCalendar()->maximumDate(), kPickLast);
  EXPECT_TRUE(dialog->confirmButton()->isEnabled());
  // 20 January is inside the bounds but before the 1 February start, so it is the order of the two
  // dates that disables the button here.
  dialog->endCalendar()->setSelectedDate(QDate(2026, 1, 20));
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());
  dialog->endCalendar()->setSelectedDate(QDate(2026, 2, 12));
  // An assert, not an expect: a disabled button ignores the click, and the wait below would then
  // have no answer to receive.
  ASSERT_TRUE(dialog->confirmButton()->isEnabled());
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  const DateRange expected{QDate(2026, 2, 1), QDate(2026, 2, 12)};
  EXPECT_EQ(QCoro::waitFor(std::move(task)), std::optional<DateRange>(expected));
}

TEST(PickDateRange, CancelGivesNothing) {
  QWidget host;
  host.show();
  auto task = pickDateRange(&host, {QDate(2026, 2, 1), QDate(2026, 2, 7)}, kPickFirst, kPickLast);
  auto* dialog = pickDateOpenDialog<DateRangePickerDialog>(host);
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
}

TEST(PickDate, InjectedPickerIsAskedAndItsAnswerKeptInBounds) {
  // Declared outside the scope because the fake picker holds both by reference, and asked is
  // counted again after the picker is gone.
  std::vector<DatePickRequest> asked;
  std::optional<DateRange> rangeAnswer = DateRange{QDate(2026, 3, 1), QDate(2026, 2, 1)};
  {
    ScopedDatePicker scoped({[&](QWidget*, DatePickRequest r) -> QCoro::Task<std::optional<QDate>> {
                               asked.push_back(r);
                               co_return QDate(2027, 1, 1);
                             },
                             [&](QWidget*, DateRangePickRequest) -> QCoro::Task<std::optional<DateRange>> {
                               co_return rangeAnswer;
                             }});
    // Bounds apply on the way in and on the way out: 1 January 2025 reaches the fake as 10 January
    // 2026, and its answer of 1 January 2027 comes back as 20 March 2026. The fake ignores its
    // host, so null will do.
    EXPECT_EQ(QCoro::waitFor(pickDate(nullptr, QDate(2025, 1, 1), kPickFirst, kPickLast)), kPickLast);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].initial, kPickFirst);
    EXPECT_EQ(asked[0].first, kPickFirst);
    EXPECT_EQ(asked[0].last, kPickLast);
    // A backwards range from the picker is no answer.
    EXPECT_EQ(QCoro::waitFor(pickDateRange(nullptr, {}, kPickFirst, kPickLast)), std::nullopt);
  }
  // The dialogs are back once the scope ends.
  QWidget host;
  host.show();
  auto task = pickDate(&host, QDate(2026, 2, 1), kPickFirst, kPickLast);
  auto* dialog = pickDateOpenDialog<DatePickerDialog>(host);
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
  // Still one request: the last pick went to a dialog and not to the fake.
  EXPECT_EQ(asked.size(), 1u);
}


// Each picker's confirm tapped as a finger taps it, inside the running event loop: the
// picked value reaches the caller (a dialog deleted as it closed took the waiting
// caller's resumption along unrun, and the pick was lost).
TEST(PickDateDialogs, ATapOfConfirmGivesTheCallerThePick) {
  {
    SCOPED_TRACE("day");
    QWidget host;
    host.show();
    testing::Answer<std::optional<QDate>> picked(pickDate(&host, QDate(2026, 2, 1), kPickFirst, kPickLast));
    auto* dialog = pickDateOpenDialog<DatePickerDialog>(host);
    ASSERT_NE(dialog, nullptr);
    dialog->calendar()->setSelectedDate(QDate(2026, 3, 2));
    // The day dialog has no accessor for its confirm button, unlike the range dialog, so it is
    // found by its label. If the label changes, the assert below stops the test.
    QPushButton* confirm = nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == u"OK") confirm = b;
    ASSERT_NE(confirm, nullptr);
    testing::tapInLoop(confirm);
    ASSERT_TRUE(picked.given());
    EXPECT_EQ(picked.value(), QDate(2026, 3, 2));
  }
  {
    SCOPED_TRACE("range");
    QWidget host;
    host.show();
    testing::Answer<std::optional<DateRange>> picked(
        pickDateRange(&host, {QDate(2026, 2, 1), QDate(2026, 2, 7)}, kPickFirst, kPickLast));
    auto* dialog = pickDateOpenDialog<DateRangePickerDialog>(host);
    ASSERT_NE(dialog, nullptr);
    // Only the end is moved, so the answer must keep the initial start of 1 February.
    dialog->endCalendar()->setSelectedDate(QDate(2026, 2, 12));
    testing::tapInLoop(dialog->confirmButton());
    ASSERT_TRUE(picked.given());
    const DateRange expected{QDate(2026, 2, 1), QDate(2026, 2, 12)};
    EXPECT_EQ(picked.value(), std::optional<DateRange>(expected));
  }
}

}  // namespace
}  // namespace kestrio
