#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QListWidget>
#include <QScroller>
#include <QVBoxLayout>

#include "app/theme/test_store_look.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/theme/touch_mouse_scroll_behavior.h"

namespace kestrio {
namespace {

struct SelectionCase {
  const char* name;
  const char* stored;
  AppTheme expected;
};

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

TEST(GetThemeData, LightPresetsCarryComponentsAndDarkDoesNot) {
  const ThemeData& cafe = getThemeData("cafe");
  const ThemeData& modern = getThemeData("modern");
  const ThemeData& dark = getThemeData("dark");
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
  EXPECT_EQ(modern.scheme.shadow, QColor(Qt::black));
  // Built once: the same object every time.
  EXPECT_EQ(&getThemeData("dark"), &dark);
}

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

TEST(ThemeNotifier, UnknownStoredNameCountsAsModern) {
  TestStoreLook look("Dark");
  ThemeNotifier notifier(look);
  EXPECT_EQ(notifier.currentTheme(), AppTheme::modern);
  QCoro::waitFor(notifier.toggleTheme());
  EXPECT_EQ(look.name, "cafe");
}

TEST(ThemeNotifier, ForwardsEveryChangeOfTheStore) {
  TestStoreLook look;
  ThemeNotifier notifier(look);
  int notifications = 0;
  QObject::connect(&notifier, &ThemeNotifier::changed, [&] { ++notifications; });
  emit look.changed();  // e.g. the station changed
  EXPECT_EQ(notifications, 1);
}

TEST(TouchMouseScrollBehavior, ListsShownInTheFrameScrollByMouseDrag) {
  QWidget frame;
  auto* layout = new QVBoxLayout(&frame);
  TouchMouseScrollBehavior::install(&frame);
  auto* list = new QListWidget;
  layout->addWidget(list);
  QListWidget outside;
  frame.show();
  outside.show();
  EXPECT_TRUE(QScroller::hasScroller(list->viewport()));
  EXPECT_FALSE(QScroller::hasScroller(outside.viewport()));
}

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

}  // namespace
}  // namespace kestrio
