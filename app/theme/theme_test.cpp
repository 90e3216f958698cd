/*
 * Checks theme selection, the notifier, drag scrolling and the wheel guard against real Qt
 * objects. The notifier tests run on an in-memory store look and wait for each coroutine to end
 * before they check the result. The scrolling and wheel tests show real widgets, because both
 * behaviours hang on events Qt sends around showing. The wheel guard is installed on the
 * application and stays there for the tests that run later in the same process.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QListWidget>
#include <QScroller>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/theme/test_store_look.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/theme/wheel_guard.h"

namespace kestrio {
namespace {

struct SelectionCase {
  const char* name;
  const char* stored;
  AppTheme expected;
};

// Each row goes through both the preset lookup and the name parser, so the two cannot drift apart.
// Matching is exact: a capital letter or a leading blank is enough to fall back to modern.
TEST(GetThemeData, PicksThePresetByExactName) {
  const SelectionCase cases[] = {
      {"cafe", "cafe", AppTheme::cafe},
      {"modern", "modern", AppTheme::modern},
      {"dark", "dark", AppTheme::dark},
      {"empty gives modern", "", AppTheme::modern},
      {"capital letter gives modern", "Dark", AppTheme::modern},
      {"blank padded gives modern", " cafe", AppTheme::modern},
      {"unknown gives modern", "sepia", AppTheme::modern},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(getThemeData(QString::fromUtf8(c.stored)).theme, c.expected) << c.name;
    EXPECT_EQ(appThemeFromName(QString::fromUtf8(c.stored)), c.expected) << c.name;
  }
}

// Pins what sets the presets apart, with literal colours so that an edit to the table shows up
// here.
TEST(GetThemeData, LightPresetsCarryComponentsAndDarkDoesNot) {
  const ThemeData& cafe = getThemeData("cafe");
  const ThemeData& modern = getThemeData("modern");
  const ThemeData& dark = getThemeData("dark");
  // Stops the test here if a preset lacks components, since they are dereferenced below.
  ASSERT_TRUE(cafe.components && modern.components);
  EXPECT_FALSE(dark.components);
  EXPECT_TRUE(dark.scheme.dark);
  // Light pages use the surface colour, their app bars the primary colour.
  EXPECT_EQ(cafe.pageBackground(), QColor("#FFF8F1"));
  EXPECT_EQ(modern.pageBackground(), QColor("#FAFAF9"));
  EXPECT_EQ(modern.appBarBackground(), QColor("#009688"));
  EXPECT_TRUE(modern.components->appBarCenteredTitle);
  EXPECT_FALSE(cafe.components->appBarCenteredTitle);
  EXPECT_EQ(dark.pageBackground(), QColor("#121212"));
  EXPECT_EQ(dark.scheme.background, QColor("#0A0A0A"));
  EXPECT_FALSE(cafe.scheme.shadow);
  // An empty optional never equals a colour, so this also proves that modern sets a shadow,
  // although its value is 0.
  EXPECT_EQ(modern.scheme.shadow, QColor(Qt::black));
  // Built once: the same object every time.
  EXPECT_EQ(&getThemeData("dark"), &dark);
}

// The look starts with an empty name, which reads as modern, so three toggles write cafe, dark and
// modern. Each write emits changed() once, and the notifier passes it on, hence three
// notifications.
TEST(ThemeNotifier, ToggleCyclesThroughTheThreeThemes) {
  TestStoreLook look;
  ThemeNotifier notifier(look);
  int notifications = 0;
  QObject::connect(&notifier, &ThemeNotifier::changed, [&] { ++notifications; });
  EXPECT_EQ(notifier.currentTheme(), AppTheme::modern);
  QCoro::waitFor(notifier.toggleTheme());
  EXPECT_EQ(look.name, "cafe");
  QCoro::waitFor(notifier.toggleTheme());
  EXPECT_EQ(look.name, "dark");
  EXPECT_EQ(notifier.themeData().theme, AppTheme::dark);
  QCoro::waitFor(notifier.toggleTheme());
  EXPECT_EQ(look.name, "modern");
  EXPECT_EQ(look.writes, 3);
  EXPECT_EQ(notifications, 3);
}

// If "Dark" were taken for dark, the toggle would store "modern"; storing "cafe" shows that the
// step started from modern.
TEST(ThemeNotifier, UnknownStoredNameCountsAsModern) {
  TestStoreLook look("Dark");
  ThemeNotifier notifier(look);
  EXPECT_EQ(notifier.currentTheme(), AppTheme::modern);
  QCoro::waitFor(notifier.toggleTheme());
  EXPECT_EQ(look.name, "cafe");
}

// Emits the signal without any write, so the forwarding does not depend on setTheme().
TEST(ThemeNotifier, ForwardsEveryChangeOfTheStore) {
  TestStoreLook look;
  ThemeNotifier notifier(look);
  int notifications = 0;
  QObject::connect(&notifier, &ThemeNotifier::changed, [&] { ++notifications; });
  emit look.changed();  // e.g. the station changed
  EXPECT_EQ(notifications, 1);
}

// The list is created after install() and gets the frame as its parent through the layout, so only
// its Show event can have enabled it. The second list has no parent and must stay untouched.
TEST(TouchMouseScrollBehavior, ListsShownInTheFrameScrollByMouseDrag) {
  QWidget frame;
  auto* layout = new QVBoxLayout(&frame);
  TouchMouseScrollBehavior::install(&frame);
  auto* list = new QListWidget;
  layout->addWidget(list);
  QListWidget outside;
  frame.show();
  outside.show();
  // hasScroller() only asks, whereas QScroller::scroller() would create one and spoil the check.
  EXPECT_TRUE(QScroller::hasScroller(list->viewport()));
  EXPECT_FALSE(QScroller::hasScroller(outside.viewport()));
}

// The second list proves that the filter was at work, so the first one's missing scroller comes
// from exclude().
TEST(TouchMouseScrollBehavior, AnAreaWithItsOwnDragIsLeftAlone) {
  QWidget frame;
  auto* layout = new QVBoxLayout(&frame);
  TouchMouseScrollBehavior::install(&frame);
  auto* own = new QListWidget;
  TouchMouseScrollBehavior::exclude(own);
  layout->addWidget(own);
  auto* grabbed = new QListWidget;
  layout->addWidget(grabbed);
  frame.show();
  EXPECT_FALSE(QScroller::hasScroller(own->viewport()));
  EXPECT_TRUE(QScroller::hasScroller(grabbed->viewport()));
}

// One wheel turn down over the middle of `w`, as the pointer sends it.
void turnWheel(QWidget* w) {
  const QPointF at = QRectF(w->rect()).center();
  // An angle delta of 120 is one notch of a common wheel, and a negative y turns it down.
  QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  // Delivered at once and through the application's event filters, so the guard has acted when
  // this returns.
  QCoreApplication::sendEvent(w, &wheel);
}

// Every control gets the same wheel turn twice, first without and then with the focus. Only the
// page may move the first time, and only the control the second time.
TEST(WheelGuard, ControlsInAScrollingPageTakeTheWheelOnlyWhenFocused) {
  WheelGuard::install();
  WheelGuard::install();  // once for the program, however often asked
  // The factory and the reader hide the control's type, so one loop serves all three.
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
    std::function<int(QWidget*)> value;
  };
  // The start values leave room for a turn down: the combo box moves on from index 0, and the spin
  // box can drop below 5.
  const Case cases[] = {
      {"combo box",
       [] {
         auto* c = new QComboBox;
         c->addItems({"default", "vip", "bar"});
         return c;
       },
       [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
      {"spin box",
       [] {
         auto* s = new QSpinBox;
         s->setRange(0, 99);
         s->setValue(5);
         return s;
       },
       [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
      {"slider",
       [] {
         auto* s = new QSlider(Qt::Horizontal);
         s->setRange(0, 99);
         s->setValue(50);
         return s;
       },
       [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QScrollArea page;
    page.resize(300, 200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Takes the focus later, so that the tested control is surely without it.
    auto* other = new QSpinBox;
    column->addWidget(other);
    QWidget* control = c.make();
    column->addWidget(control);
    // Makes the content far taller than the 200 pixel page, otherwise the scroll bar would have no
    // range.
    column->addSpacing(2000);
    // Comes after the layout is filled, because the scroll area sizes the content when it receives
    // it.
    page.setWidget(content);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The guard changes the policy on the Polish event, which showing the page has sent by now.
    EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus) << "a wheel gives no focus";
    const int before = c.value(control);
    QScrollBar* bar = page.verticalScrollBar();
    other->setFocus();
    turnWheel(control);
    EXPECT_EQ(c.value(control), before) << "unfocused, the wheel edits nothing";
    EXPECT_GT(bar->value(), 0) << "and scrolls the page instead";
    const int scrolled = bar->value();
    control->setFocus();
    // Focus needs an active window, which the window system may grant late, so the test waits up
    // to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 2000));
    turnWheel(control);
    EXPECT_NE(c.value(control), before) << "focused, it takes the wheel";
    // An unchanged bar shows that the second turn was not also passed to the page.
    EXPECT_EQ(bar->value(), scrolled);
  }
}

// The two cases the guard must let through: a page's own scroll bar, although it is a slider by
// class, and a control with no scroll area around it.
TEST(WheelGuard, ScrollBarsAndControlsOutsideAScrollingPageKeepTheWheel) {
  WheelGuard::install();
  QScrollArea page;
  page.resize(300, 200);
  auto* content = new QWidget;
  content->setMinimumHeight(2000);
  page.setWidget(content);
  QSpinBox outside;
  outside.setValue(5);
  page.show();
  outside.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  turnWheel(page.verticalScrollBar());
  EXPECT_GT(page.verticalScrollBar()->value(), 0);
  EXPECT_FALSE(WheelGuard::guards(page.verticalScrollBar()));
  turnWheel(&outside);
  EXPECT_NE(outside.value(), 5) << "a lone control is no page to scroll";
}

}  // namespace
}  // namespace kestrio
