/*
 * Checks how the version page splits a build string, what its rows show with and without
 * information, and how it behaves around a slow load. The page gets its data from a loader
 * coroutine given to its constructor, so a test picks the answer and, with a gate object, the
 * moment it comes. Tests read rows back through rowValue, copy them with copyRow and look at the
 * clipboard, while navigation is seen as paths in the fixture's locations.
 */
#include "app/apps/admin/version/version_page.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSysInfo>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/shell/app_bar.h"

namespace kestrio {
namespace {

TEST(PackageInfoFrom, SplitsVersionAndBuild) {
  struct Case {
    const char* name;
    const char* buildNumber;
    bool present;
    const char* version;
    const char* build;
  };
  const Case cases[] = {
      {"version and build", "1.2.3+45", true, "1.2.3", "45"},
      {"version and commit", "18.0.0+1a2b3c4d", true, "18.0.0", "1a2b3c4d"},
      {"no plus", "2.0.1", true, "2.0.1", ""},
      {"empty", "", false, "", ""},
      {"blank", "  ", false, "", ""},
  };
  for (const Case& c : cases) {
    auto info = packageInfoFrom("Kestrio", "kestrio", c.buildNumber);
    // ASSERT ends the test on a mismatch, so the checks after the next line run only where a value
    // was expected and given. An empty and a blank string must both give no info at all, not one
    // with an empty version.
    ASSERT_EQ(info.has_value(), c.present) << c.name;
    if (!info) continue;
    EXPECT_EQ(info->version, c.version) << c.name;
    EXPECT_EQ(info->buildNumber, c.build) << c.name;
    EXPECT_EQ(info->appName, "Kestrio") << c.name;
    EXPECT_EQ(info->packageName, "kestrio") << c.name;
  }
}

class VersionPageTest : public ::testing::Test {
 protected:
  // The loader answers without suspending, so the tests check the loaded rows right after open()
  // returns, with no settling of their own.
  VersionPage& open(std::optional<PackageInfo> info) {
    page = std::make_unique<VersionPage>(f.pageContext(), [info]() -> QCoro::Task<std::optional<PackageInfo>> {
      co_return info;
    });
    f.host(page.get(), QSize(900, 900));
    return *page;
  }
  QString appName() const {
    auto* label = page->findChild<QLabel*>("versionAppName");
    return label ? label->text() : QString();
  }

  // Declared before page and so destroyed after it: the page goes while the fixture that hosts it
  // and supplied its context still stands.
  AdminPageFixture f;
  std::unique_ptr<VersionPage> page;
};

TEST_F(VersionPageTest, ShowsVersionBuildAndTheirJoin) {
  open(packageInfoFrom("Kestrio POS", "kestrio", "1.2.3+45"));
  EXPECT_FALSE(page->loading());
  // The longer name tells a loaded name from the fallback that the test without information
  // expects.
  EXPECT_EQ(appName(), "Kestrio POS");
  EXPECT_EQ(page->rowValue("Version"), "1.2.3");
  EXPECT_EQ(page->rowValue("Build Number"), "45");
  EXPECT_EQ(page->rowValue("Package Name"), "kestrio");
  EXPECT_EQ(page->rowValue("Software Version"), "1.2.3+45");
  page->copyRow("Software Version");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1.2.3+45");
  EXPECT_EQ(page->lastSnack(), "Copied to clipboard");
}

TEST_F(VersionPageTest, AVersionWithoutBuildShowsNoDanglingPlus) {
  open(packageInfoFrom("Kestrio", "kestrio", "2.0.1"));
  EXPECT_EQ(page->rowValue("Version"), "2.0.1");
  // A missing build reads Unknown in its own row but is left out of the joined one: 2.0.1, not
  // 2.0.1+ or 2.0.1+Unknown.
  EXPECT_EQ(page->rowValue("Build Number"), "Unknown");
  EXPECT_EQ(page->rowValue("Software Version"), "2.0.1");
}

TEST_F(VersionPageTest, WithoutInformationShowsTheFallbacks) {
  open(std::nullopt);
  EXPECT_FALSE(page->loading());
  EXPECT_EQ(appName(), "Kestrio");
  for (const char* label : {"Version", "Build Number", "Package Name", "Software Version"}) {
    EXPECT_EQ(page->rowValue(label), "Unknown") << label;
  }
  page->copyRow("Build Number");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Unknown");
}

TEST_F(VersionPageTest, PlatformRowNamesTheRunningSystem) {
  open(packageInfoFrom("Kestrio", "kestrio", "1.0.0+1"));
  const QString platform = page->rowValue("Platform");
  ASSERT_FALSE(platform.isEmpty());
#if defined(Q_OS_LINUX)
  EXPECT_EQ(platform, "Linux");
#endif
  EXPECT_TRUE(platform.compare(QSysInfo::kernelType(), Qt::CaseInsensitive) == 0 ||
              platform == QSysInfo::prettyProductName())
      << platform.toStdString();
  page->copyRow("Platform");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), platform);
}

TEST_F(VersionPageTest, AboutNoticeCarriesThisYearAndLogsEntryLeadsToTheLogPage) {
  open(packageInfoFrom("Kestrio", "kestrio", "1.0.0+1"));
  auto* notice = page->findChild<QLabel*>("versionNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->text().contains(QString::number(QDate::currentDate().year())));
  EXPECT_TRUE(notice->text().contains("Kestrio"));
  auto* entry = page->findChild<QWidget*>("applicationLogsEntry");
  ASSERT_NE(entry, nullptr);
  QTest::mouseClick(entry, Qt::LeftButton);
  ASSERT_FALSE(f.locations.isEmpty());
  EXPECT_EQ(f.locations.last(), "/s/s1/admin/logs");
}

TEST_F(VersionPageTest, WhileLoadingOnlyTheIndicatorShowsAndBackWorks) {
  QObject gate;  // opens when it is named
  page = std::make_unique<VersionPage>(f.pageContext(), [&gate]() -> QCoro::Task<std::optional<PackageInfo>> {
    co_await qCoro(&gate, &QObject::objectNameChanged);
    co_return packageInfoFrom("Kestrio", "kestrio", "9.9.9+9");
  });
  f.host(page.get(), QSize(900, 900));
  EXPECT_TRUE(page->loading());
  EXPECT_NE(page->findChild<QWidget*>("versionLoading"), nullptr);
  // An empty string means the row is not there yet; a row that lacks data would read Unknown.
  EXPECT_TRUE(page->rowValue("Version").isEmpty());
  emit page->findChild<AppBar*>()->backRequested();
  ASSERT_FALSE(f.locations.isEmpty());
  EXPECT_EQ(f.locations.last(), "/s/s1/admin");

  // objectNameChanged fires only on a real change; the gate starts without a name, so this
  // releases the loader.
  gate.setObjectName("open");
  settleAdminPage();
  EXPECT_FALSE(page->loading());
  EXPECT_EQ(page->findChild<QWidget*>("versionLoading"), nullptr);
  EXPECT_EQ(page->rowValue("Version"), "9.9.9");
}

TEST_F(VersionPageTest, ALoadEndingAfterThePageClosedChangesNothing) {
  QObject gate;  // opens when it is named
  bool answered = false;
  page = std::make_unique<VersionPage>(f.pageContext(), [&]() -> QCoro::Task<std::optional<PackageInfo>> {
    co_await qCoro(&gate, &QObject::objectNameChanged);
    answered = true;
    co_return packageInfoFrom("Kestrio", "kestrio", "1.0.0+1");
  });
  // The page is never hosted here, so its loader must have been started by construction alone. The
  // gate opens only after the page is gone, and answered tells a load that ran to its end from one
  // that was never resumed.
  page.reset();
  gate.setObjectName("open");
  settleAdminPage();
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace kestrio
