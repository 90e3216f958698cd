// The delivery partners' admin pages over one frame: each partner's description gives
// the same behaviour with its own texts, panes and menu actions.
#include "app/apps/admin/delivery_partner/partner_admin_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <stdexcept>

#include "app/apps/admin/admin_dynamic/admin_sections.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/delivery_partner/partner_menu_pane.h"
#include "app/services/delivery/kh_service.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/shell/app_bar.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"

namespace kestrio {
namespace {

// Both partners' requests in one: the menu calls are counted, the rest answers nothing.
class FakePartnerApis final : public KhAdminApi, public ZelmoraAdminApi {
 public:
  // Holds one entry for every getMenu() call, so the tests can check both how often the menu was
  // asked for and which key was sent.
  QStringList menuKeys;
  QCoro::Task<Json> getStore(QString) override { co_return Json::object(); }
  QCoro::Task<Json> getRestaurant(QString) override { co_return Json::object(); }
  QCoro::Task<Json> getMenu(QString key) override {
    menuKeys << key;
    // An empty array still counts as a reply, not as a failure, so fetchMenu() goes on to
    // takeMenu() and no error banner comes up.
    co_return Json::array();
  }
  QCoro::Task<> upsertStoreMap(QString, std::optional<QString>, QString) override { co_return; }
  QString demoKey() const override { return {}; }
};

// One partner's expectations. Both tests run through every case, so a further partner needs a row
// in partnerCases() and no new test.
struct PartnerCase {
  const char* name;
  const char* section;
  // A plain function pointer, as the lambdas capture nothing: each run hands in the documents of
  // its own fixture and gets the partner's document back as the common base type.
  SettingSession& (*document)(SettingsDocuments&);
  void (*provideDocument)(StoreProviders&, SettingsDocuments&);  // by its own type, as the page reads it
  // Kept apart from provideDocument so that a test can try to build the page while the document is
  // there and the requests are not.
  void (*provide)(StoreProviders&, FakePartnerApis&);
  const char* title;
  const char* settingsTile;
  const char* menuTile;
  const char* settingsPane;
  const char* menuPane;
  std::vector<const char*> menuActions;  // tool tips, in order; the last fetches the menu
  const char* noKey;
  // Whether the hint stays visible beside the error banner when no key is set. Once the banner is
  // closed, the hint is expected for both partners.
  bool hintWithError;
};

std::vector<PartnerCase> partnerCases() {
  return {
      {"KitchenHub", "thirdparty_edit_sub", [](SettingsDocuments& d) -> SettingSession& { return d.thirdparty(); },
       [](StoreProviders& p, SettingsDocuments& d) { p.provide(d.thirdparty()); },
       [](StoreProviders& p, FakePartnerApis& api) { p.provide<KhAdminApi>(api); }, "3rd Party", "Settings", "Menu",
       "khSettingsPane", "khMenuAdmin", {"Select All", "Clear All", "Fetch Menu"},
       "Exception: No API key configured. Please set up KitchenHub settings first.", false},
      {"Zelmora", "zelmora_edit_sub", [](SettingsDocuments& d) -> SettingSession& { return d.zelmora(); },
       [](StoreProviders& p, SettingsDocuments& d) { p.provide(d.zelmora()); },
       [](StoreProviders& p, FakePartnerApis& api) { p.provide<ZelmoraAdminApi>(api); }, "Online", "Zelmora",
       "Zelmora Menu", "zelmoraSettingsPane", "zelmoraMenuAdmin", {"Fetch Menu"},
       "Exception: No API key configured. Please set up Zelmora settings first.", true},
  };
}

// Walks one page through its life for each partner: build, settings tab, menu tab, a second fetch,
// back to the settings and out through the app bar. Fixture, requests and providers are new in
// each round, so the recorded keys and locations start empty.
TEST(PartnerAdminPage, EachPartnersPageFollowsItsTabsAndGoesBack) {
  for (const PartnerCase& c : partnerCases()) {
    SCOPED_TRACE(c.name);
    AdminPageFixture f;
    FakePartnerApis api;
    SettingSession& doc = c.document(f.context->documents());
    // The spaces around the key are deliberate: the request further down must carry "KEY", which
    // shows that the pane trims what the document holds.
    f.setData(doc, Json{{"settings", {{"api_key", " KEY "}}}});
    StoreProviders providers;
    c.provideDocument(providers, f.context->documents());
    providers.provide(*f.sync);
    AdminPageContext context = f.pageContext();
    // The context points at the providers and does not copy them, so the requests provided after
    // the first build are seen by the second one through the same context.
    context.providers = &providers;
    const AdminSection* section = findAdminSection(c.section);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->build, nullptr);
    EXPECT_EQ(section->build(context), nullptr) << "no page without the partner's requests";
    c.provide(providers, api);
    auto* page = qobject_cast<PartnerAdminPage*>(section->build(context));
    ASSERT_NE(page, nullptr);
    f.host(page, QSize(1280, 800));

    EXPECT_EQ(page->appBar()->title(), c.title);
    EXPECT_EQ(page->tiles()->width(), 240);
    EXPECT_EQ(page->tiles()->item(0)->text(), c.settingsTile);
    EXPECT_EQ(page->tiles()->item(1)->text(), c.menuTile);
    EXPECT_EQ(page->tabIndex(), 0);
    ASSERT_NE(page->settingsWidget(), nullptr);
    EXPECT_EQ(page->settingsWidget()->objectName(), c.settingsPane);
    EXPECT_EQ(page->menuWidget(), nullptr);
    EXPECT_NE(page->syncButton(), nullptr);
    EXPECT_EQ(page->menuAction(0), nullptr) << "no menu actions on the settings tab";

    page->tiles()->setCurrentRow(1);
    // Lets queued work run. The pane starts its first fetch from a zero timer, so without this the
    // list of keys would still be empty below.
    settleAdminPage();
    EXPECT_EQ(page->tabIndex(), 1);
    EXPECT_EQ(page->settingsWidget(), nullptr);
    ASSERT_NE(page->menuWidget(), nullptr);
    EXPECT_EQ(page->menuWidget()->objectName(), c.menuPane);
    EXPECT_NE(page->syncButton(), nullptr);
    for (std::size_t i = 0; i < c.menuActions.size(); ++i) {
      ASSERT_NE(page->menuAction(i), nullptr) << i;
      EXPECT_EQ(page->menuAction(i)->toolTip(), c.menuActions[i]);
    }
    // One past the last action must answer null: index 3 for KitchenHub with its three actions,
    // index 1 for Zelmora with its single one.
    EXPECT_EQ(page->menuAction(c.menuActions.size()), nullptr);
    EXPECT_EQ(api.menuKeys, QStringList{"KEY"}) << "the menu after the first frame, with the trimmed key";
    // The fetch is the last action in each case, index 2 for KitchenHub and index 0 for Zelmora.
    // Its click must add a second key to the one from the first fetch.
    page->menuAction(c.menuActions.size() - 1)->click();
    settleAdminPage();
    EXPECT_EQ(api.menuKeys.size(), 2);

    // The other direction from the row change above: here the tab is set by code, and the tile
    // list has to follow it.
    page->setTabIndex(0);
    settleAdminPage();
    EXPECT_EQ(page->tiles()->currentRow(), 0);
    EXPECT_EQ(page->menuAction(0), nullptr);
    emit page->appBar()->backRequested();
    EXPECT_EQ(f.locations, QStringList{"/s/s1/admin"});
  }
}

// Checks the pane's failure path: a blank key ends the fetch before a request goes out, and
// closing the banner brings the pane back to its hint.
TEST(PartnerMenuPane, WithoutAKeyEachPartnerSaysWhatToSetUp) {
  for (const PartnerCase& c : partnerCases()) {
    SCOPED_TRACE(c.name);
    AdminPageFixture f;
    FakePartnerApis api;
    SettingSession& doc = c.document(f.context->documents());
    // Two spaces instead of no key at all: they trim to an empty text, which has to count as no
    // key.
    f.setData(doc, Json{{"settings", {{"api_key", "  "}}}});
    StoreProviders providers;
    c.provideDocument(providers, f.context->documents());
    c.provide(providers, api);
    AdminPageContext context = f.pageContext();
    context.providers = &providers;
    auto* page = qobject_cast<PartnerAdminPage*>(findAdminSection(c.section)->build(context));
    ASSERT_NE(page, nullptr);
    f.host(page, QSize(1280, 800));
    EXPECT_EQ(page->syncButton(), nullptr) << "no sync service, no sync button";
    page->setTabIndex(1);
    settleAdminPage();
    auto* pane = qobject_cast<PartnerMenuPane*>(page->menuWidget());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(api.menuKeys.isEmpty());
    EXPECT_EQ(pane->error(), c.noKey);
    // The parts' names share the pane's prefix, so they are derived from its own name:
    // "khMenuAdmin" gives "khMenuError", "khMenuHint" and "khMenuErrorClose".
    EXPECT_TRUE(pane->findChild<QWidget*>(pane->objectName().replace("MenuAdmin", "MenuError"))->isVisibleTo(pane));
    EXPECT_EQ(pane->findChild<QLabel*>(pane->objectName().replace("MenuAdmin", "MenuHint"))->isVisibleTo(pane),
              c.hintWithError);
    EXPECT_FALSE(pane->saveButton()->isVisibleTo(pane));
    pane->findChild<QToolButton*>(pane->objectName().replace("MenuAdmin", "MenuErrorClose"))->click();
    EXPECT_TRUE(pane->error().isEmpty());
    EXPECT_TRUE(pane->findChild<QLabel*>(pane->objectName().replace("MenuAdmin", "MenuHint"))->isVisibleTo(pane))
        << "the hint once the error is closed";
  }
}

}  // namespace
}  // namespace kestrio
