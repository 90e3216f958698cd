/*
 * Checks the section table and the host that builds pages from it. AdminHostFixture supplies a
 * page context with or without the open store's providers, AdminDynamic is built from it, and
 * adminDynamicShown reduces the resulting page to one text that a case can compare. The later
 * tests follow the way back from the two fallback pages and check that a setting changed on one
 * page is found by the next.
 */
#include "app/apps/admin/admin_dynamic/admin_dynamic.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSet>

#include "app/apps/admin/admin_dynamic/admin_sections.h"
#include "app/apps/admin/common/settings_row_list.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/apps/admin/logs/log_admin_page.h"
#include "app/apps/admin/report/report_edit_sub.h"
#include "app/apps/admin/layout/house_layout_editor.h"
#include "app/apps/admin/menu_edit/menu_edit_sub.h"
#include "app/apps/admin/menu_settings_edit/menu_settings_edit_sub.h"
#include "app/apps/admin/mod_edit/mod_edit_sub.h"
#include "app/apps/admin/tax_and_fee/tax_and_fee_edit_sub.h"
#include "app/apps/admin/version/version_page.h"
#include "app/apps/admin/workflow/workflow_edit_sub.h"
#include "app/data/app_utils.h"
#include "app/shell/unavailable_page.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"

namespace kestrio {
namespace {

// What the host shows, as one text.
QString adminDynamicShown(QWidget* page) {
  // The two fallbacks are recognised first. _UnknownPage gives its section in brackets, and
  // UnavailablePage gives the page name of its table row.
  if (auto* unknown = qobject_cast<_UnknownPage*>(page)) return "_UnknownPage(" + unknown->section() + ")";
  if (auto* unavailable = qobject_cast<UnavailablePage*>(page)) return unavailable->pageName();
  if (qobject_cast<WorkflowSettingsPage*>(page)) return QStringLiteral("WorkflowSettingsPage");
  if (qobject_cast<FeesSettingsPage*>(page)) return QStringLiteral("FeesSettingsPage");
  if (qobject_cast<HardwareEditSub*>(page)) return QStringLiteral("HardwareEditSub");
  if (qobject_cast<ReportSettingsPage*>(page)) return QStringLiteral("ReportSettingsPage");
  if (qobject_cast<VersionPage*>(page)) return QStringLiteral("VersionPage");
  if (qobject_cast<LogAdminPage*>(page)) return QStringLiteral("LogAdminPage");
  if (qobject_cast<HouseLayoutEditor*>(page)) return QStringLiteral("HouseLayoutEditor");
  if (qobject_cast<MenuEditSub*>(page)) return QStringLiteral("MenuEditSub");
  if (qobject_cast<ModEditSub*>(page)) return QStringLiteral("ModEditSub");
  if (qobject_cast<MenuSettingsEditSub*>(page)) return QStringLiteral("MenuSettingsEditSub");
  // Pages without a cast above are known by their object name, which is why some expected texts
  // start with a small letter.
  return page ? page->objectName() : QStringLiteral("nothing");
}

// Adds what an open store provides to the plain page fixture: the store context, seven settings
// documents and the sync service. f has to be declared before providers, because the constructor
// takes those objects from f, and because members are destroyed in reverse order, so providers
// goes before the objects it was given.
struct AdminHostFixture {
  AdminPageFixture f;
  StoreProviders providers;
  AdminHostFixture() {
    providers.provide(*f.context);
    providers.provide(f.context->documents().workflow());
    providers.provide(f.context->documents().fees());
    providers.provide(f.context->documents().store());
    providers.provide(f.context->documents().payment());
    providers.provide(f.context->documents().users());
    providers.provide(f.context->documents().report());
    providers.provide(f.context->documents().house());
    providers.provide(*f.sync);
  }
  // The context points at this fixture's own providers, so the fixture must outlive any page built
  // from it.
  AdminPageContext inStore() {
    AdminPageContext c = f.pageContext();
    c.providers = &providers;
    return c;
  }
};

// Holds the table to what _loadPage relies on: the suffix it appends, keys that don't repeat,
// since the lookup stops at the first match, and a page name to show when a builder returns null.
TEST(AdminSections, EveryKeyOnceAndEveryTileHasARow) {
  QSet<QString> keys;
  for (const AdminSection& section : adminSections()) {
    const QString key = QString::fromLatin1(section.key.data(), qsizetype(section.key.size()));
    EXPECT_TRUE(key.endsWith("_edit_sub")) << key.toStdString();
    EXPECT_FALSE(keys.contains(key)) << key.toStdString();
    keys.insert(key);
    EXPECT_FALSE(section.page.empty()) << key.toStdString();
  }
  // The 25 dashboard tiles plus mod, menu_settings and logs, which have a row but no tile. A new
  // row changes this number.
  EXPECT_EQ(keys.size(), 28);
  // Looks from the dashboard's side: a tile without a row would open _UnknownPage.
  for (const QString& tile : adminKeys()) EXPECT_NE(findAdminSection(tile + "_edit_sub"), nullptr) << tile.toStdString();
  EXPECT_EQ(findAdminSection("Menu_edit_sub"), nullptr);
}

TEST(AdminDynamic, BuildsTheSectionsPage) {
  struct Case {
    const char* section;
    bool inStore;
    const char* shown;
  };
  // For restaurant the text tells which page came up: "storeSettingsPage" is the built widget's
  // object name, "StoreSettingsPage" the name in the table row, shown when the builder returns
  // null. For workflow and report both ways give the same text.
  const Case cases[] = {
      {"workflow", true, "WorkflowSettingsPage"},
      {"tax_and_fee", true, "FeesSettingsPage"},
      {"hardware", true, "HardwareEditSub"},
      {"restaurant", true, "storeSettingsPage"},
      {"store_hours", true, "storeHoursPage"},
      {"payment", true, "paymentSettingsPage"},
      {"report", true, "ReportSettingsPage"},
      {"version", true, "VersionPage"},
      {"layout", true, "HouseLayoutEditor"},
      {"layout", false, "HouseLayoutEditor"},
      {"customer", true, "customerAdminPage"},
      {"messaging", true, "messagingAdminPage"},
      {"wallet", true, "walletAdminPage"},
      {"instagram", true, "instagramAdminPage"},
      {"gallery", true, "galleryAdminPage"},
      {"menu", true, "MenuEditSub"},
      // Pages not built yet name themselves; so do the built ones outside an open store.
      {"menu", false, "MenuEditSub"},
      {"workflow", false, "WorkflowSettingsPage"},
      {"restaurant", false, "StoreSettingsPage"},
      {"report", false, "ReportSettingsPage"},
      // Reached from other pages, without a tile.
      {"mod", true, "ModEditSub"},
      {"menu_settings", true, "MenuSettingsEditSub"},
      {"logs", true, "LogAdminPage"},
      // Section keys are compared exactly.
      {"Menu", true, "_UnknownPage(Menu)"},
      {"fees", true, "_UnknownPage(fees)"},
      {"", true, "_UnknownPage()"},
  };
  for (const Case& c : cases) {
    // A new host for each case keeps one page's documents away from the next. It is declared
    // before the page, so it is destroyed after it.
    AdminHostFixture host;
    AdminDynamic page(c.inStore ? host.inStore() : host.f.pageContext(), c.section);
    EXPECT_EQ(adminDynamicShown(page.page()), c.shown) << c.section;
  }
}

TEST(AdminDynamic, TheUnknownPageNamesTheSectionAndLeadsBackToTheDashboard) {
  AdminHostFixture host;
  AdminDynamic page(host.inStore(), "Menu");
  auto* unknown = qobject_cast<_UnknownPage*>(page.page());
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->findChild<QLabel*>("unknownAdminSection")->text(), "No page defined for Menu");
  unknown->goBack();
  // goBack ends in go with the dashboard's location, and the fixture records that one step.
  EXPECT_EQ(host.f.locations, QStringList{"/s/s1/admin"});
}

TEST(AdminDynamic, APushedPageGoesBackToThePageItCovered) {
  struct Case {
    const char* name;
    bool pushed;
    QStringList locations;
  };
  // The flag is also what pop returns. True means the covered page is back, so no location is
  // recorded; false sends the user to the dashboard.
  const Case cases[] = {{"pushed", true, {}}, {"opened from the dashboard", false, {"/s/s1/admin"}}};
  for (const Case& c : cases) {
    AdminHostFixture host;
    // Outside an open store the wallet section names its page.
    AdminPageContext context = host.f.pageContext();
    int pops = 0;
    context.pop = [&pops, pushed = c.pushed] {
      ++pops;
      return pushed;
    };
    AdminDynamic page(context, "wallet");
    auto* unavailable = qobject_cast<UnavailablePage*>(page.page());
    ASSERT_NE(unavailable, nullptr) << c.name;
    unavailable->goBack();
    // One call in both cases: pop is asked first, even when go has to follow.
    EXPECT_EQ(pops, 1) << c.name;
    EXPECT_EQ(host.f.locations, c.locations) << c.name;
  }
}

// Both hosts share one fixture and so one workflow document. What the first page changes must
// reach the second as a stored value, not as a pending change.
TEST(AdminDynamic, EachEntryBuildsAFreshPageFromTheStoredSettings) {
  AdminHostFixture host;
  // Starts from an empty document, where use_table is off, so the single click below turns it on.
  host.f.setData(host.f.context->documents().workflow(), Json::object());
  {
    // The inner block destroys the first page before the second is built, so the second can't read
    // the box from a live page.
    AdminDynamic first(host.inStore(), "workflow");
    auto* page = qobject_cast<WorkflowSettingsPage*>(first.page());
    ASSERT_NE(page, nullptr);
    page->rows()->checkBox("use_table")->click();
    settleAdminPage();
    EXPECT_TRUE(page->form().changed("use_table"));
  }
  AdminDynamic second(host.inStore(), "workflow");
  auto* page = qobject_cast<WorkflowSettingsPage*>(second.page());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->rows()->checkBox("use_table")->isChecked());
  // The same value that counted as changed on the first page is the starting point here, so a new
  // page begins with this row unchanged.
  EXPECT_FALSE(page->form().changed("use_table"));
}

}  // namespace
}  // namespace kestrio
