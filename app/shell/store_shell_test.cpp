// The store shell's look, offscreen: the controls' style follows every theme change, its
// sheet set once on opening and once per change, and the terminal console's texts follow
// the store's language.
#include <gtest/gtest.h>

#include "app/poslink2/console/l10n.h"
#include "app/shell/store_shell.h"
#include "app/theme/test_store_look.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

TEST(StoreShellStyle, EveryThemeChangeRestylesTheControls) {
  TestStoreLook look(QStringLiteral("modern"));
  auto* page = new QWidget;
  StoreShell shell(StoreShellInputs{QStringLiteral("s1"), &look, {}, {}}, page);
  shell.resize(400, 300);
  shell.show();
  for (const QString theme : {"modern", "dark", "cafe"}) {
    SCOPED_TRACE(theme.toStdString());
    QCoro::waitFor(look.setTheme(theme));
    const ui::Palette expected = ui::paletteFor(theme);
    // The page below reads the store's palette, and the sheet carries its colours.
    EXPECT_EQ(ui::paletteOf(page).surface, expected.surface);
    EXPECT_EQ(ui::paletteOf(page).primary, expected.primary);
    EXPECT_TRUE(shell.styleSheet().contains(QStringLiteral("background: ") + ui::css(expected.surface)));
    EXPECT_TRUE(shell.styleSheet().contains(QStringLiteral("kRole=\"pin-key\"")));       // the controls' rules
    EXPECT_TRUE(shell.styleSheet().contains(QStringLiteral("kestrioRole=\"appBar\"")));  // the theme's own
  }
}

// The terminal console's texts follow the store's language; a language the console
// lacks gives its English texts.
TEST(StoreShellTexts, TheConsoleTextsFollowTheStoresLanguage) {
  TestStoreLook look(QStringLiteral("modern"), QLocale(QLocale::Chinese, QLocale::China));
  auto* page = new QWidget;
  StoreShell shell(StoreShellInputs{QStringLiteral("s1"), &look, {}, {}}, page);
  EXPECT_EQ(poslink::S::of(page).search(), QStringLiteral("搜索"));
  look.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(poslink::S::of(page).search(), QStringLiteral("Search"));
  look.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
  EXPECT_EQ(poslink::S::of(page).close(), QStringLiteral("关闭"));
  look.setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
  EXPECT_EQ(poslink::S::of(page).close(), QStringLiteral("Close"));
  EXPECT_FALSE(poslink::S::maybeOf(page).has_value());
}

// Counts the style changes the store shell is sent: one for each style sheet set on it,
// once it or a screen below it has been polished.
class ShellStyleChanges : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::StyleChange && receiver->objectName() == u"storeShell") ++count;
    return false;
  }
};

TEST(StoreShellStyle, OpeningAndEachThemeChangeSetTheSheetOnce) {
  TestStoreLook look(QStringLiteral("modern"));
  auto* page = new QWidget;
  // Already polished, as a navigator with its screens up is, so that a second sheet set
  // while the shell is built would restyle and be seen.
  page->ensurePolished();
  ShellStyleChanges changes;
  QCoreApplication::instance()->installEventFilter(&changes);
  StoreShell shell(StoreShellInputs{QStringLiteral("s1"), &look, {}, {}}, page);
  EXPECT_EQ(changes.count, 1) << "opening";
  shell.resize(400, 300);
  shell.show();
  struct Step {
    const char* theme;
    int sheets;
  };
  const Step steps[] = {{"dark", 1}, {"dark", 0}, {"cafe", 1}, {"modern", 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.theme);
    changes.count = 0;
    QCoro::waitFor(look.setTheme(QString::fromLatin1(step.theme)));
    EXPECT_EQ(changes.count, step.sheets);
  }
  QCoreApplication::instance()->removeEventFilter(&changes);
}

}  // namespace
}  // namespace kestrio
