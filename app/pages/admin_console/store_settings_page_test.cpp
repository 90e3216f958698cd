// The store settings page and its Magensa editor offscreen over the real gateway: the
// defaults of a first visit, the edit controls by type, the credentials dialogs, and
// who may read and write a store's settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/magensa_editor.h"
#include "app/pages/orgs/store_settings_page.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio {
namespace {

using events_test::harness;
using events_test::Member;
using supabase::testing::waitUntil;

// Polls until a dialog of that name is visible below the given widget, because the coroutines open
// their dialogs in their own time; nullptr means none appeared before the wait ran out. Visibility
// is checked since a dialog closed earlier may still be a child under the same name.
template <typename D>
D* storeSettingsDialog(QWidget* page, const char* name) {
  D* found = nullptr;
  waitUntil([&] {
    for (D* d : page->findChildren<D*>(QString::fromLatin1(name)))
      if (d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

// A failed ASSERT returns from this helper only, not from the test that called it, so a missing
// button is recorded as a failure and the test goes on.
void storeSettingsClick(QWidget* root, const char* name) {
  auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

// id → value line, in the order the cards show.
std::vector<std::pair<QString, QString>> storeSettingsLines(const StoreSettingsPage& page) {
  std::vector<std::pair<QString, QString>> out;
  QWidget* host = page.listArea()->cardsHost();
  // The layout is walked item by item because its order is the one on screen. Items without a
  // widget, such as a stretch, and widgets that are not setting cards are skipped; a setting card
  // must hold a "valueLine" label.
  auto* column = host->layout();
  for (int i = 0; i < column->count(); ++i) {
    QWidget* card = column->itemAt(i)->widget();
    if (!card || card->objectName() != u"settingCard") continue;
    out.emplace_back(card->property("settingId").toString(), card->findChild<QLabel*>(QStringLiteral("valueLine"))->text());
  }
  return out;
}

// The ids of one organisation and its store, as text, ready to be query parameters or part of a
// route.
struct StoreSettingsFixture {
  QString orgId;
  QString storeId;
};

// Inserts a new organisation and store on each call, so the tests do not share settings although
// they share the accounts. The rows are written by direct queries, and the organisation comes
// first because the memberships and the store need its id.
StoreSettingsFixture storeSettingsStore(const std::vector<std::pair<const Member*, const char*>>& members) {
  StoreSettingsFixture f;
  f.orgId = QString::fromStdString(
      harness().query("INSERT INTO app_public.organizations (name) VALUES ('Settings Org') RETURNING id::text")
          .at(0)
          .value("id", std::string()));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {f.orgId, user->userId, QString::fromLatin1(role)});
  f.storeId = QString::fromStdString(
      harness().query("INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Harbour Cafe') RETURNING id::text",
                      {f.orgId})
          .at(0)
          .value("id", std::string()));
  // Plain members work in the store: a store membership, as its Members sheet gives one.
  for (const auto& [user, role] : members)
    if (QByteArray(role) == "member")
      harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                      {f.storeId, user->userId});
  return f;
}

// Gives a null Json unless exactly one row matches. The update time is read beside the value, so
// comparing two results also shows a write that moved the time but left the value as it was.
Json storeSettingsRow(const QString& storeId, const char* id) {
  Json rows = harness().query(
      "SELECT value, updated_at::text AS updated_at FROM app_public.org_store_settings WHERE store_id = $1::uuid AND id = $2",
      {storeId, QString::fromLatin1(id)});
  return rows.is_array() && rows.size() == 1 ? rows.at(0) : Json();
}

// The three accounts are signed in once for the whole suite and differ by the memberships a test
// gives them. The outsider is never passed to storeSettingsStore(), so it has no membership in the
// organisations made there.
class StoreSettingsPages : public events_test::BackendTest {
 protected:
  static void SetUpTestSuite() {
    // A failure here ends the set-up with the pointers still null; deleting a null pointer in the
    // tear-down does nothing.
    ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
    owner_ = new Member(events_test::signIn("settings-owner"));
    member_ = new Member(events_test::signIn("settings-member"));
    outsider_ = new Member(events_test::signIn("settings-outsider"));
  }
  static void TearDownTestSuite() {
    delete owner_;
    delete member_;
    delete outsider_;
  }
  static inline Member* owner_ = nullptr;
  static inline Member* member_ = nullptr;
  static inline Member* outsider_ = nullptr;
};

// Follows one store from having no settings, through a reload, to the loss of one row. The page
// gets no store name and a back callback that finds nothing to return to, so both fallbacks are
// covered too.
TEST_F(StoreSettingsPages, FirstVisitCreatesTheDefaultsAndDeletingOneResetsIt) {
  const StoreSettingsFixture f = storeSettingsStore({{owner_, "owner"}});
  StoreSettingsNav nav;
  QStringList went;
  nav.go = [&went](const QString& to) { went << to; };
  // Returning false says there was no page to go back to, which makes the back button use nav.go
  // with the list of stores.
  nav.back = [] { return false; };
  StoreSettingsPage page(*owner_->client, f.orgId, f.storeId, std::nullopt, nav);
  page.resize(800, 600);
  ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  using Lines = std::vector<std::pair<QString, QString>>;
  // Compares the order as well as the values; page.settings().front() further down relies on the
  // payment gateway being first.
  EXPECT_EQ(storeSettingsLines(page), (Lines{{"payment_gateway", "magensa"},
                                             {"magensa_credentials", "(no credentials configured)"},
                                             {"codepay_merchant_no", "(not set)"},
                                             {"codepay_store_no", "(not set)"}}));
  // The name is read when the route gave none.
  ASSERT_TRUE(waitUntil([&] { return page.titleBar()->subtitle() == u"Harbour Cafe"; }));
  page.titleBar()->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
  EXPECT_EQ(went, QStringList{QStringLiteral("/orgs/%1/stores").arg(f.orgId)});

  // All four present: a reload writes nothing.
  const Json before = storeSettingsRow(f.storeId, "payment_gateway");
  page.loadSettings();
  ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  // The whole row is compared, update time included, so rewriting the same "magensa" with a new
  // time would fail here.
  EXPECT_EQ(storeSettingsRow(f.storeId, "payment_gateway"), before);

  // Deleting the gateway says so, and the reload brings "magensa" back.
  harness().query("UPDATE app_public.org_store_settings SET value = 'codepay' WHERE store_id = $1::uuid AND id = 'payment_gateway'",
                  {f.storeId});
  // The stored value was just set to "codepay" behind the page's back, so finding "magensa" at the
  // end proves that the row was made anew and not merely left in place.
  page.deleteSetting(page.settings().front());
  auto* ask = storeSettingsDialog<QDialog>(&page, "consoleDialog");
  ASSERT_NE(ask, nullptr);
  storeSettingsClick(ask, "confirm");
  ASSERT_TRUE(waitUntil([&] { return pageSnackText(&page) == u"Payment Gateway deleted"; }))
      << pageSnackText(&page).toStdString();
  // The snack reports the delete, not the reload after it, so the cards are awaited before the row
  // is read again.
  ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  EXPECT_EQ(storeSettingsRow(f.storeId, "payment_gateway").value("value", std::string()), "magensa");
}

// Covers how values are read into the edit controls: booleans stored in other spellings, a select
// with nothing chosen, and an add dialog with a blank id.
TEST_F(StoreSettingsPages, EditControlsFollowTheType) {
  const StoreSettingsFixture f = storeSettingsStore({{owner_, "owner"}});
  // The rows go in before the page exists, so its first load finds them. 'True' and '1' look like
  // yes but are not the exact text "true", and the second option of the select has no label.
  harness().query(
      "INSERT INTO app_public.org_store_settings (store_id, id, label, value, value_type, options) VALUES "
      "($1::uuid, 'flag_capital', 'Capital', 'True', 'boolean', NULL), "
      "($1::uuid, 'flag_one', 'One', '1', 'boolean', NULL), "
      "($1::uuid, 'choice', 'Choice', '', 'select', '[{\"value\":\"a\",\"label\":\"Alpha\"},{\"value\":\"b\"}]')",
      {f.storeId});
  StoreSettingsPage page(*owner_->client, f.orgId, f.storeId, QStringLiteral("Given Name"), StoreSettingsNav{});
  ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  // A name passed to the constructor is shown as given; here it differs from the stored "Harbour
  // Cafe", so the two cannot be confused.
  EXPECT_EQ(page.titleBar()->subtitle(), QStringLiteral("Given Name"));
  // Returns a copy from the page's current list, because a reload replaces that list; an unknown
  // id gives a default setting.
  auto setting = [&](const char* id) {
    for (const OrgStoreSetting& s : page.settings())
      if (s.id == QString::fromLatin1(id)) return s;
    return OrgStoreSetting{};
  };
  for (const auto& [id, line] : storeSettingsLines(page))
    if (id.startsWith(u"flag")) {
      EXPECT_EQ(line, QStringLiteral("No")) << id.toStdString();
    }

  // A boolean that is not exactly "true" starts off and is written back unchanged.
  for (const char* id : {"flag_capital", "flag_one"}) {
    // Read before the dialog opens, to compare after saving. "True" must still be "True" then, not
    // "true" or "false".
    const std::string stored = storeSettingsRow(f.storeId, id).value("value", std::string());
    page.editSetting(setting(id));
    auto* edit = storeSettingsDialog<QDialog>(&page, "editStoreSetting");
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_FALSE(edit->findChild<QCheckBox*>(QStringLiteral("enabled"))->isChecked()) << id;
    storeSettingsClick(edit, "confirm");
    ASSERT_TRUE(waitUntil([&] { return pageSnackText(&page).endsWith(u" updated"); })) << id;
    EXPECT_EQ(storeSettingsRow(f.storeId, id).value("value", std::string()), stored) << id;
    // Clears the message, or the next pass would take the " updated" left by this one for its own
    // and read the row too early.
    showPageSnack(&page, QString());
    // Saving starts a reload; the next setting is looked up only once the cards are back.
    ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  }

  // A select with an empty value starts with nothing chosen; the label stands for the value.
  page.editSetting(setting("choice"));
  auto* edit = storeSettingsDialog<QDialog>(&page, "editStoreSetting");
  ASSERT_NE(edit, nullptr);
  auto* choice = edit->findChild<QComboBox*>(QStringLiteral("choice"));
  // An index of -1 is the combo box's "nothing selected"; 0 would show Alpha as chosen although
  // the stored value is empty.
  EXPECT_EQ(choice->currentIndex(), -1);
  EXPECT_EQ(choice->itemText(0), QStringLiteral("Alpha"));
  // With no label of its own, the second option shows its value.
  EXPECT_EQ(choice->itemText(1), QStringLiteral("b"));
  // Closes the dialog without saving, so the row count taken next is not disturbed.
  storeSettingsClick(edit, "cancel");

  // A blank id closes the add dialog and writes nothing.
  const size_t rows = harness().query("SELECT id FROM app_public.org_store_settings WHERE store_id = $1::uuid", {f.storeId}).size();
  page.addSetting();
  auto* add = storeSettingsDialog<QDialog>(&page, "addStoreSetting");
  ASSERT_NE(add, nullptr);
  add->findChild<QLineEdit*>(QStringLiteral("settingId"))->setText(QStringLiteral("  "));
  // The label is filled in so that the blank id alone is the reason nothing is written.
  add->findChild<QLineEdit*>(QStringLiteral("label"))->setText(QStringLiteral("Label"));
  storeSettingsClick(add, "confirm");
  ASSERT_TRUE(waitUntil([&] { return !add->isVisible(); }));
  EXPECT_EQ(harness().query("SELECT id FROM app_public.org_store_settings WHERE store_id = $1::uuid", {f.storeId}).size(),
            rows);
}

// Takes the credentials through an add, a save, a read by another account and an edit that must
// not count. Record dialogs change the editor's working copy, and the stored document follows only
// when the editor itself is saved.
TEST_F(StoreSettingsPages, MagensaEditorKeepsOneRecordActive) {
  const StoreSettingsFixture f = storeSettingsStore({{owner_, "owner"}, {member_, "member"}});
  StoreSettingsPage page(*owner_->client, f.orgId, f.storeId, QStringLiteral("Harbour Cafe"), StoreSettingsNav{});
  page.resize(800, 600);
  ASSERT_TRUE(waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  // Looked up anew for each edit, since the page reloads after a save and an earlier copy would
  // still hold the old document.
  auto credentials = [&] {
    for (const OrgStoreSetting& s : page.settings())
      if (s.id == u"magensa_credentials") return s;
    return OrgStoreSetting{};
  };
  auto summary = [&] {
    for (const auto& [id, line] : storeSettingsLines(page))
      if (id == u"magensa_credentials") return line;
    return QString();
  };

  // The first credential becomes active; the password is kept as typed.
  page.editSetting(credentials());
  auto* editor = storeSettingsDialog<MagensaCredentialsDialog>(&page, "magensaCredentials");
  ASSERT_NE(editor, nullptr);
  // With nothing stored yet, the editor shows its empty notice in place of records.
  EXPECT_NE(editor->findChild<QLabel*>(QStringLiteral("noCredentials")), nullptr);
  storeSettingsClick(editor, "addCredential");
  // Searched below the editor, not the page, as the record dialog is opened from there.
  auto* record = storeSettingsDialog<QDialog>(editor, "magensaRecord");
  ASSERT_NE(record, nullptr);
  // The blanks around the name are there to be removed: the summary below must read "user", while
  // the blanks in the password must survive.
  record->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral(" user "));
  auto* password = record->findChild<QLineEdit*>(QStringLiteral("password"));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // One click on the eye turns the masked field into plain text.
  record->findChild<QToolButton*>(QStringLiteral("passwordEye"))->click();
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  password->setText(QStringLiteral(" p w "));
  storeSettingsClick(record, "confirm");
  // The record must have reached the working copy before "save" is clicked, or the editor would
  // save an empty list.
  ASSERT_TRUE(waitUntil([&] { return editor->working().records.size() == 1; }));
  storeSettingsClick(editor, "save");
  ASSERT_TRUE(waitUntil([&] { return pageSnackText(&page) == u"Magensa credentials updated"; }))
      << pageSnackText(&page).toStdString();
  // The test typed only a user name and password, so the words before the brackets come from what
  // the record dialog starts with.
  ASSERT_TRUE(waitUntil([&] { return summary() == u"TSYS - Production (user)"; })) << summary().toStdString();
  // The setting's value is itself a JSON document kept as text, so it is parsed once more before
  // its fields are checked.
  const Json stored = Json::parse(storeSettingsRow(f.storeId, "magensa_credentials").value("value", std::string()));
  EXPECT_EQ(stored.at("records").at(0).value("password", std::string()), " p w ");
  // Nobody chose an active record: the first one added is marked by its id.
  EXPECT_EQ(stored.at("active_id"), stored.at("records").at(0).at("id"));

  // A plain member of the store reads the document without the password.
  StoreSettingsPage memberPage(*member_->client, f.orgId, f.storeId, QStringLiteral("Harbour Cafe"), StoreSettingsNav{});
  ASSERT_TRUE(waitUntil([&] { return memberPage.listArea()->state() == u"cards"; }));
  for (const OrgStoreSetting& s : memberPage.settings())
    if (s.id == u"magensa_credentials") {
      // Searches the raw text for the key's name, so a password field that is present but null or
      // empty would fail as well.
      EXPECT_FALSE(s.value.contains(QStringLiteral("password"))) << s.value.toStdString();
    }

  // An emptied user name leaves the record as it was; a record dialog's "Cancel" changes nothing.
  page.editSetting(credentials());
  editor = storeSettingsDialog<MagensaCredentialsDialog>(&page, "magensaCredentials");
  ASSERT_NE(editor, nullptr);
  // The test starts the coroutine itself for record 0, with the editor as context, instead of
  // clicking through to it.
  QCoro::connect(editor->editRecord(0), editor, [] {});
  record = storeSettingsDialog<QDialog>(editor, "magensaRecord");
  ASSERT_NE(record, nullptr);
  // Blanks only, which trimming turns into an empty name.
  record->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("   "));
  storeSettingsClick(record, "confirm");
  ASSERT_TRUE(waitUntil([&] { return !record->isVisible(); }));
  // Confirming must leave the changed flag unset as well as the name, so the editor does not take
  // this for an edit.
  EXPECT_FALSE(editor->working().changed);
  EXPECT_EQ(editor->working().records.at(0).value("username", std::string()), "user");
  storeSettingsClick(editor, "cancel");

  // Another organisation's member can neither read nor write the store's settings.
  StoreSettingsPage outsiderPage(*outsider_->client, f.orgId, f.storeId, std::nullopt, StoreSettingsNav{});
  // This account is signed in but has no membership here, so its page must end in the error state
  // and not in an empty list.
  ASSERT_TRUE(waitUntil([&] { return outsiderPage.listArea()->state() == u"error"; }));
  // Only the start is compared, because the rest of the text depends on the error behind it.
  EXPECT_TRUE(outsiderPage.listArea()->errorText().startsWith(QStringLiteral("Error loading settings: ")));
}

}  // namespace
}  // namespace kestrio
