// The platform console's pages offscreen over the real gateway: the home's one check,
// platform settings as a super administrator sees and edits them, organisations and
// accounts as the backend lets each user touch them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <qcoro/qcorotask.h>

#include "app/guards/auth_session_source.h"
#include "app/pages/admin_console/admin_home_page.h"
#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/admin_console/manage_orgs_page.h"
#include "app/pages/admin_console/manage_users_page.h"
#include "app/pages/admin_console/platform_settings_page.h"
#include "app/pages/auth/page_snack.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using events_test::harness;
using events_test::Member;
using supabase::testing::waitUntil;

struct ConsolePagesNav {
  QStringList went;
  bool canBack = false;
  ConsoleNav nav() {
    ConsoleNav n;
    n.go = [this](const QString& to) { went << QStringLiteral("go ") + to; };
    n.push = [this](const QString& to) { went << QStringLiteral("push ") + to; };
    n.back = [this] {
      if (canBack) went << QStringLiteral("back");
      return canBack;
    };
    n.canGoBack = [this] { return canBack; };
    return n;
  }
};

// Records the sign-out so the test can tell it came before the way to the landing page.
class ConsolePagesAuth : public AuthSessionSource {
 public:
  explicit ConsolePagesAuth(QStringList& log) : log_(log) {}
  bool hasSession() const override { return true; }
  QCoro::Task<SignOutResult> signOut() override {
    log_ << QStringLiteral("signed out");
    co_return SignOutResult::success(SignOutOutcome::done, SignedOut{});
  }

 private:
  QStringList& log_;
};

template <typename D>
D* consolePagesDialog(QWidget* page, const char* name) {
  D* found = nullptr;
  waitUntil([&] {
    for (D* d : page->findChildren<D*>(QString::fromLatin1(name)))
      if (d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

void consolePagesClick(QWidget* root, const char* name) {
  auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

QString consolePagesOrg(const char* name, const std::vector<std::pair<const Member*, const char*>>& members) {
  Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ($1) RETURNING id::text",
                             {QString::fromLatin1(name)});
  const QString id = QString::fromStdString(org.at(0).value("id", std::string()));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {id, user->userId, QString::fromLatin1(role)});
  return id;
}

QStringList consolePagesCardTitles(const ConsoleListArea* list, const char* cardName) {
  QStringList titles;
  for (QWidget* card : list->cardsHost()->findChildren<QWidget*>(QString::fromLatin1(cardName))) {
    if (!card->isVisibleTo(list->cardsHost())) continue;
    titles << card->findChild<QLabel*>(QStringLiteral("cardTitle"))->text();
  }
  return titles;
}

QWidget* consolePagesCard(const ConsoleListArea* list, const char* cardName, const char* property, const QString& value) {
  for (QWidget* card : list->cardsHost()->findChildren<QWidget*>(QString::fromLatin1(cardName)))
    if (card->isVisibleTo(list->cardsHost()) && card->property(property).toString() == value) return card;
  return nullptr;
}

// Answers every request with a JSON null, as a backend whose is_super_admin gives null would.
class ConsolePagesNullBackend : public QTcpServer {
 public:
  ConsolePagesNullBackend() {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4\r\n"
                        "Connection: close\r\n\r\nnull");
          socket->disconnectFromHost();
        });
      }
    });
  }
};

class ConsolePages : public events_test::BackendTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
    super_ = new Member(events_test::signIn("console-super"));
    harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid)", {super_->userId});
    plain_ = new Member(events_test::signIn("console-plain"));
  }
  static void TearDownTestSuite() {
    delete super_;
    delete plain_;
  }
  static inline Member* super_ = nullptr;
  static inline Member* plain_ = nullptr;
};

TEST_F(ConsolePages, HomeChecksOnceAndRefusesWhoIsNoSuperAdmin) {
  {
    ConsolePagesNav nav;
    AdminHomePage page(*super_->client, nullptr, nav.nav());
    EXPECT_EQ(page.view(), QStringLiteral("checking"));
    ASSERT_TRUE(waitUntil([&] { return page.view() != u"checking"; }));
    EXPECT_EQ(page.view(), QStringLiteral("console"));
    EXPECT_EQ(page.titleBar()->title(), QStringLiteral("Platform Administration"));
    QStringList routes;
    for (QWidget* card : page.findChildren<QWidget*>(QStringLiteral("adminCard")))
      routes << card->property("route").toString();
    EXPECT_EQ(routes, (QStringList{"/admin/organizations", "/admin/users", "/admin/settings", "/admin/store-requests"}));
    // Nothing to go back to: the landing page.
    page.titleBar()->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
    EXPECT_EQ(nav.went, QStringList{"go /landing"});
  }
  {
    // A plain account, and a check that fails (logged), both see the refusal.
    supabase::SupabaseOptions options;
    options.url = QStringLiteral("http://127.0.0.1:1");
    options.anonKey = harness().anonKey();
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    supabase::SupabaseClient unreachable(options);
    QStringList logged;
    setLogSink([&logged](LogLevel level, const QString&, const QString& message, const QString&) {
      if (level == LogLevel::error) logged << message;
    });
    struct Case {
      const char* name;
      supabase::SupabaseClient* client;
      bool logs;
    };
    ConsolePagesNullBackend nullBackend;
    options.url = QStringLiteral("http://127.0.0.1:%1").arg(nullBackend.serverPort());
    supabase::SupabaseClient answersNull(options);
    const Case cases[] = {{"plain account", plain_->client.get(), false},
                          {"null answer", &answersNull, false},
                          {"failed check", &unreachable, true}};
    for (const Case& c : cases) {
      logged.clear();
      QStringList steps;
      ConsolePagesAuth auth(steps);
      ConsolePagesNav nav;
      AdminHomePage page(*c.client, &auth, nav.nav());
      ASSERT_TRUE(waitUntil([&] { return page.view() != u"checking"; }, 15000)) << c.name;
      EXPECT_EQ(page.view(), QStringLiteral("denied")) << c.name;
      EXPECT_EQ(page.titleBar()->title(), QStringLiteral("Access Denied")) << c.name;
      EXPECT_EQ(!logged.filter(QStringLiteral("Error checking super admin: ")).isEmpty(), c.logs) << c.name;
      consolePagesClick(&page, "backToLogin");
      ASSERT_TRUE(waitUntil([&] { return !nav.went.isEmpty(); })) << c.name;
      steps << nav.went;
      EXPECT_EQ(steps, (QStringList{"signed out", "go /landing"})) << c.name;
    }
    setLogSink({});
  }
}

TEST_F(ConsolePages, PlatformSettingsMaskSensitiveValuesAndKeepTheirDialogsOpen) {
  harness().query("DELETE FROM app_public.platform_settings");
  harness().query(
      "INSERT INTO app_public.platform_settings (id, label, value, value_type, is_sensitive) VALUES "
      "('a_short', 'Short Secret', 'x', 'text', true), "
      "('b_pem', 'PEM Key', E'-----BEGIN KEY-----\\nAAAA\\n-----END KEY-----', 'pem', true), "
      "('c_empty', 'Empty Secret', '', 'secret', true), "
      "('d_clear', 'Clear Secret', 'hunter2', 'secret', false)");
  ConsolePagesNav nav;
  PlatformSettingsPage page(*super_->client, nav.nav());
  page.resize(800, 600);
  ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  QStringList lines;
  for (const char* id : {"a_short", "b_pem", "c_empty", "d_clear"})
    lines << consolePagesCard(page.listArea(), "settingCard", "settingId", QString::fromLatin1(id))
                 ->findChild<QLabel*>(QStringLiteral("valueLine"))
                 ->text();
  const QString bullets(8, QChar(0x2022));
  EXPECT_EQ(lines, (QStringList{bullets, bullets, "(not set)", "hunter2"}));

  // The add dialog: JSON and PEM take eight lines and back keeps the text; a tap
  // outside (Escape) leaves it open; a blank label closes it and writes nothing.
  page.addSetting();
  auto* add = consolePagesDialog<QDialog>(&page, "addPlatformSetting");
  ASSERT_NE(add, nullptr);
  auto* field = add->findChild<QStackedWidget*>(QStringLiteral("valueField"));
  add->findChild<QLineEdit*>(QStringLiteral("valueLine"))->setText(QStringLiteral("{\"a\":1}"));
  auto* type = add->findChild<QComboBox*>(QStringLiteral("valueType"));
  type->setCurrentIndex(type->findData(QStringLiteral("json")));
  EXPECT_EQ(field->currentWidget()->objectName(), QStringLiteral("valueBlock"));
  EXPECT_EQ(add->findChild<QPlainTextEdit*>(QStringLiteral("valueBlock"))->toPlainText(), QStringLiteral("{\"a\":1}"));
  type->setCurrentIndex(type->findData(QStringLiteral("text")));
  EXPECT_EQ(field->currentWidget()->objectName(), QStringLiteral("valueLine"));
  EXPECT_EQ(add->findChild<QLineEdit*>(QStringLiteral("valueLine"))->text(), QStringLiteral("{\"a\":1}"));
  add->reject();
  EXPECT_TRUE(add->isVisible());
  add->findChild<QLineEdit*>(QStringLiteral("settingId"))->setText(QStringLiteral("new_one"));
  add->findChild<QLineEdit*>(QStringLiteral("label"))->setText(QStringLiteral("   "));
  consolePagesClick(add, "confirm");
  ASSERT_TRUE(waitUntil([&] { return !add->isVisible(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(harness().query("SELECT 1 FROM app_public.platform_settings WHERE id = 'new_one'").empty());
  EXPECT_EQ(page.listArea()->state(), QStringLiteral("cards"));

  // Editing: a sensitive one-line value is hidden, an unmarked secret is not; saving writes it.
  struct Edit {
    const char* id;
    bool hidden;
  };
  for (const Edit& e : {Edit{"a_short", true}, Edit{"d_clear", false}}) {
    for (const PlatformSetting& s : page.settings())
      if (s.id == QString::fromLatin1(e.id)) page.editSetting(s);
    auto* edit = consolePagesDialog<QDialog>(&page, "editPlatformSetting");
    ASSERT_NE(edit, nullptr) << e.id;
    auto* value = edit->findChild<QLineEdit*>(QStringLiteral("valueLine"));
    EXPECT_EQ(value->echoMode() == QLineEdit::Password, e.hidden) << e.id;
    if (!e.hidden) {
      value->setText(QStringLiteral("swordfish"));
      consolePagesClick(edit, "confirm");
    } else {
      consolePagesClick(edit, "cancel");
    }
    ASSERT_TRUE(waitUntil([&] { return !edit->isVisible(); })) << e.id;
  }
  ASSERT_TRUE(waitUntil([&] { return pageSnackText(&page) == u"Clear Secret updated successfully"; }))
      << pageSnackText(&page).toStdString();
  EXPECT_EQ(harness().query("SELECT value FROM app_public.platform_settings WHERE id = 'd_clear'").at(0).value(
                "value", std::string()),
            "swordfish");
}

TEST_F(ConsolePages, OrganisationsAreTheBackendsAnswerForEachUser) {
  const QString mine = consolePagesOrg("Plain Own Org", {{plain_, "owner"}});
  const QString theirs = consolePagesOrg("Someone Else Org", {});
  EXPECT_EQ(ManageOrgsPage::shownName(Json::parse(R"({"id":"x"})")), QStringLiteral("Unnamed Organization"));
  EXPECT_EQ(ManageOrgsPage::shownName(Json::parse(R"({"id":"x","name":""})")), QStringLiteral("Unnamed Organization"));

  ConsolePagesNav nav;
  ManageOrgsPage plainPage(*plain_->client, nav.nav());
  ASSERT_TRUE(waitUntil([&] { return plainPage.listArea()->state() == u"cards"; }));
  EXPECT_TRUE(consolePagesCard(plainPage.listArea(), "orgCard", "orgId", mine));
  EXPECT_FALSE(consolePagesCard(plainPage.listArea(), "orgCard", "orgId", theirs));
  // Renaming another's organisation fails with the backend's word.
  plainPage.renameOrg(theirs, QStringLiteral("Someone Else Org"));
  auto* rename = consolePagesDialog<QDialog>(&plainPage, "textDialog");
  ASSERT_NE(rename, nullptr);
  rename->findChild<QLineEdit*>(QStringLiteral("field"))->setText(QStringLiteral("Taken"));
  consolePagesClick(rename, "confirm");
  ASSERT_TRUE(waitUntil([&] { return !pageSnackText(&plainPage).isEmpty(); }));
  EXPECT_TRUE(pageSnackText(&plainPage).startsWith(QStringLiteral("Failed to rename organization: ")))
      << pageSnackText(&plainPage).toStdString();

  // The console sees both, newest first, and deletes with the exact name typed.
  ManageOrgsPage superPage(*super_->client, nav.nav());
  ASSERT_TRUE(waitUntil([&] { return superPage.listArea()->state() == u"cards"; }));
  const QStringList titles = consolePagesCardTitles(superPage.listArea(), "orgCard");
  EXPECT_LT(titles.indexOf(QStringLiteral("Someone Else Org")), titles.indexOf(QStringLiteral("Plain Own Org")));
  superPage.deleteOrg(theirs, QStringLiteral("Someone Else Org"));
  auto* confirm = consolePagesDialog<QDialog>(&superPage, "exactNameDialog");
  ASSERT_NE(confirm, nullptr);
  auto* typed = confirm->findChild<QLineEdit*>(QStringLiteral("field"));
  auto* button = confirm->findChild<QPushButton*>(QStringLiteral("confirm"));
  typed->setText(QStringLiteral("someone else org"));
  EXPECT_FALSE(button->isEnabled());
  typed->setText(QStringLiteral("  Someone Else Org "));
  EXPECT_TRUE(button->isEnabled());
  button->click();
  ASSERT_TRUE(waitUntil([&] { return pageSnackText(&superPage) == u"Organization deleted successfully"; }))
      << pageSnackText(&superPage).toStdString();
  EXPECT_TRUE(harness().query("SELECT 1 FROM app_public.organizations WHERE id = $1::uuid", {theirs}).empty());
}

TEST_F(ConsolePages, UsersSearchTrimmedAndTheBadgeFollowsGrantAndRevoke) {
  harness().query("UPDATE app_public.user_profiles SET display_name = 'Plain Person', updated_at = now() "
                  "WHERE user_id = $1::uuid",
                  {plain_->userId});
  ConsolePagesNav nav;
  ManageUsersPage page(*super_->client, nav.nav());
  ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  auto badgeShown = [&] {
    QWidget* card = consolePagesCard(page.listArea(), "userCard", "userId", plain_->userId);
    return card && card->findChild<QLabel*>(QStringLiteral("superAdminBadge")) != nullptr;
  };
  EXPECT_FALSE(badgeShown());

  page.searchField()->setText(QStringLiteral("   "));
  EXPECT_EQ(page.listArea()->state(), QStringLiteral("cards"));
  page.searchField()->setText(QStringLiteral("  PLAIN person "));
  EXPECT_EQ(consolePagesCardTitles(page.listArea(), "userCard"), QStringList{"Plain Person"});
  page.searchField()->setText(QStringLiteral(" Nobody Here "));
  EXPECT_EQ(page.listArea()->state(), QStringLiteral("empty"));
  EXPECT_EQ(page.listArea()->emptyTitle(), QStringLiteral("No users matching \"Nobody Here\""));
  page.searchField()->setText(QStringLiteral("plain person"));

  for (bool grant : {true, false}) {
    page.toggleSuperAdmin(plain_->userId, !grant);
    auto* ask = consolePagesDialog<QDialog>(&page, "consoleDialog");
    ASSERT_NE(ask, nullptr);
    consolePagesClick(ask, "confirm");
    const QString said = grant ? QStringLiteral("Super admin privileges granted") : QStringLiteral("Super admin privileges revoked");
    ASSERT_TRUE(waitUntil([&] { return pageSnackText(&page) == said; })) << pageSnackText(&page).toStdString();
    ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards" && badgeShown() == grant; })) << grant;
    // The search stays and applies to the reloaded list.
    EXPECT_EQ(consolePagesCardTitles(page.listArea(), "userCard"), QStringList{"Plain Person"});
  }

  // A plain account reads no accounts and may not grant.
  ManageUsersPage plainPage(*plain_->client, nav.nav());
  ASSERT_TRUE(waitUntil([&] { return plainPage.listArea()->state() == u"empty"; }));
  plainPage.toggleSuperAdmin(plain_->userId, false);
  auto* ask = consolePagesDialog<QDialog>(&plainPage, "consoleDialog");
  ASSERT_NE(ask, nullptr);
  consolePagesClick(ask, "confirm");
  ASSERT_TRUE(waitUntil([&] { return !pageSnackText(&plainPage).isEmpty(); }));
  EXPECT_TRUE(pageSnackText(&plainPage).startsWith(QStringLiteral("Failed to update user: ")));
}

}  // namespace
}  // namespace kestrio
