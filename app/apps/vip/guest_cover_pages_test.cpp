// The guest cover offscreen: its arrangement by window size, the tap anywhere below the
// bar, the theme the guest page opens in, and the back arrow.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "app/apps/vip/vip_cover_page.h"
#include "app/apps/waiting/wait_cover_page.h"
#include "app/shell/app_bar.h"
#include "app/theme/theme_data.h"
#include "app/widgets/orientation_scope.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// A waitlist cover with a host made of counters and lists, so a test can see what the cover asked
// for without a router or a real form.
struct CoverStation {
  CoverStation() {
    GuestCoverDeps deps;
    deps.storeName = QStringLiteral("Kiko Reno");
    deps.exit = [this] { ++exits; };
    // Looked up again at each call, so a test changes the theme by setting themeName while the
    // cover is open.
    deps.theme = [this]() -> const ThemeData& { return getThemeData(themeName); };
    deps.pushPage = [this](QWidget* page) { pushed.push_back(page); };
    deps.pulse = [this] { ++pulses; };
    cover = std::make_unique<WaitCoverPage>(std::move(deps), [this]() -> QWidget* {
      ++forms;
      return new QLabel(QStringLiteral("form"));
    });
  }
  // The cover gives pushed pages away, so the station has to delete them. The QPointers are null
  // for pages that are already gone, which makes the delete harmless.
  ~CoverStation() {
    for (QPointer<QWidget>& p : pushed) delete p.data();
  }
  void size(int w, int h) {
    cover->resize(w, h);
    cover->show();
    // Lets the queued resize and layout events run, so the arrangement read afterwards belongs to
    // the new size.
    QCoreApplication::processEvents();
  }
  // Looks for a visible label of that name, since a hidden one could still hold the text of
  // another arrangement; without one it returns an empty string.
  QString text(const char* name) const {
    for (QLabel* l : cover->findChildren<QLabel*>(QString::fromLatin1(name)))
      if (l->isVisibleTo(cover.get())) return l->text();
    return {};
  }

  // Declared before the cover and so destroyed after it, because the cover's theme callback reads
  // it.
  QString themeName = QStringLiteral("modern");
  std::unique_ptr<WaitCoverPage> cover;
  std::vector<QPointer<QWidget>> pushed;
  int exits = 0, pulses = 0, forms = 0;
};

TEST(GuestCoverPage, ArrangementFollowsTheWindow) {
  struct Case {
    const char* name;
    int w, h;
    bool wide, isShort;
  };
  // The edges of both rules: width must exceed height to be wide, so 800 by 800 is not, and a
  // height of 600 is not yet short while 599 is.
  const Case cases[] = {
      {"square", 800, 800, false, false},
      {"landscape exactly 600 high", 1024, 600, true, false},
      {"landscape under 600", 1024, 599, true, true},
      {"portrait", 600, 1000, false, false},
      {"small portrait", 360, 560, false, true},
  };
  for (const Case& c : cases) {
    CoverStation s;
    s.size(c.w, c.h);
    EXPECT_EQ(s.cover->wide(), c.wide) << c.name;
    EXPECT_EQ(s.cover->isShort(), c.isShort) << c.name;
    EXPECT_LE(s.cover->scale(), 1.0) << c.name;
    QWidget* block = s.cover->findChild<QWidget*>(QStringLiteral("guestCoverBlock"));
    // Stops this test before the size checks below would use a null pointer.
    ASSERT_NE(block, nullptr);
    // The block fits the body, scaled down when it must be.
    EXPECT_LE(block->sizeHint().width(), s.cover->body()->width()) << c.name;
    EXPECT_LE(block->sizeHint().height(), s.cover->body()->height()) << c.name;
  }
  CoverStation tiny;
  tiny.size(300, 260);
  EXPECT_LT(tiny.cover->scale(), 1.0) << "a block that does not fit is drawn smaller";
  CoverStation large;
  large.size(2000, 1400);
  EXPECT_EQ(large.cover->scale(), 1.0) << "and never larger";
}

TEST(GuestCoverPage, TheWaitlistCoverTexts) {
  CoverStation s;
  s.size(800, 1000);
  EXPECT_EQ(s.cover->appBar()->title(), "Waiting List");
  EXPECT_EQ(s.text("guestCoverWelcome"), "Welcome to");
  EXPECT_EQ(s.text("guestCoverStore"), "Kiko Reno");
  EXPECT_EQ(s.text("guestCoverPrompt"), "Tap anywhere to join\nthe waiting list");
  EXPECT_EQ(s.text("guestCoverNote"), "We'll send you a text when\nyour table is ready");
}

TEST(GuestCoverPage, TheVipCoverOpensThePageItsHostNames) {
  GuestCoverDeps deps;
  deps.storeName = QStringLiteral("Kiko Reno");
  // Plain pointers are enough here, as the test deletes the single page itself at the end.
  std::vector<QWidget*> pushed;
  deps.pushPage = [&](QWidget* page) { pushed.push_back(page); };
  deps.pulse = [] {};
  VipCoverPage vip(std::move(deps), [] { return new QLabel(QStringLiteral("check-in")); });
  vip.resize(800, 1000);
  vip.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(vip.appBar()->title(), "VIP Check-In");
  EXPECT_EQ(vip.findChild<QLabel*>(QStringLiteral("guestCoverPrompt"))->text(), "Tap anywhere to\ncheck in as VIP");
  QTest::mouseClick(vip.body(), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_EQ(pushed.size(), 1u);
  // The cast works just when the label was pushed directly. The waitlist cover wraps its form in
  // an OrientationScope, where this cast would give null.
  auto* page = qobject_cast<QLabel*>(pushed[0]);
  ASSERT_NE(page, nullptr) << "opened as it is, with no orientation of its own";
  EXPECT_EQ(page->text(), "check-in");
  delete page;
}

TEST(GuestCoverPage, ATapAnywhereOpensTheFormInTheThemeOfThatMoment) {
  CoverStation s;
  s.size(1024, 700);
  // Empty space in the body's corner, away from every text.
  QTest::mouseClick(s.cover->body(), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_EQ(s.pushed.size(), 1u);
  EXPECT_EQ(s.pulses, 1);
  // What is pushed is the wrapper, not the form label, so both orientation and palette are read
  // from it.
  auto* scope = qobject_cast<OrientationScope*>(s.pushed[0].data());
  ASSERT_NE(scope, nullptr) << "the form is held in portrait";
  EXPECT_EQ(scope->orientations(), Qt::PortraitOrientation);
  EXPECT_FALSE(ui::paletteOf(scope).dark);

  // Changed while the first form is still open, to show that a form takes its theme when it is
  // made.
  s.themeName = QStringLiteral("dark");
  QTest::mouseClick(s.cover->body(), Qt::LeftButton, {}, s.cover->body()->rect().center());
  ASSERT_EQ(s.pushed.size(), 2u);
  EXPECT_TRUE(ui::paletteOf(s.pushed[1]).dark) << "the next guest gets the new theme";
  EXPECT_FALSE(ui::paletteOf(s.pushed[0]).dark) << "the open form keeps its own";
  EXPECT_EQ(s.forms, 2) << "a new form for each guest";
}

TEST(GuestCoverPage, TheBackArrowRunsTheHostsExitAndTheCoverStays) {
  CoverStation s;
  s.size(800, 800);
  // The signal is raised directly, so the test does not depend on where the bar draws its arrow.
  emit s.cover->appBar()->backRequested();
  EXPECT_EQ(s.exits, 1);
  EXPECT_TRUE(s.pushed.empty());
  // The exit callback here just counts and does not close anything, as when a host says no, so the
  // next tap must still open a form.
  QTest::mouseClick(s.cover->body(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(s.pushed.size(), 1u) << "a refused exit leaves a working cover";
}

}  // namespace
}  // namespace kestrio
