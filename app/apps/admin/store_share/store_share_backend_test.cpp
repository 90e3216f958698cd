// Store share against the real gateway: two stores of two organisations, the share and
// fetch tabs over their backend calls, the row's privacy and the passcode's guard.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>

#include "app/apps/admin/store_share/fetch_panel.h"
#include "app/apps/admin/store_share/otp_verify_dialog.h"
#include "app/apps/admin/store_share/share_panel.h"
#include "app/apps/admin/store_share/store_share_remote.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/otp_code_flow.h"
#include "app/widgets/widget_test_support.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// Keeps the messages in the order shown, so a test can read the last one once a call has finished.
class StoreShareRecordedSnacks final : public SnackSink {
 public:
  QStringList shown;
  void showSnackBar(SnackBar snack) override { shown << snack.message; }
};

// A signed-in member of a store of its own organisation, with the store opened locally.
struct StoreShareMember {
  QString email;
  QString userId;
  QString storeId;
  // The remote keeps a reference to this client, so the client is declared first and destroyed
  // after it.
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreShareRemote> remote;
  // Holds the file of the local store. Declared before the context, so the folder is removed after
  // the context is gone.
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
  StoreShareRecordedSnacks snacks;

  // The pointers lead into this member, so a panel built on the result must not outlive it.
  // Confirmation and repeated verification both answer yes at once, which lets a test await
  // _publish() or _import() without a person at the dialog.
  CustomizationEnv env() {
    CustomizationEnv e;
    e.store = context.get();
    e.snacks = &snacks;
    e.shares = remote.get();
    e.confirm = [](QWidget*, ConfirmText) -> QCoro::Task<bool> { co_return true; };
    e.reverify = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
    return e;
  }
};

// Makes the user, organisation, membership and store by SQL, then signs in through the real code
// flow. Ten hex digits of a fresh UUID keep the address unique on the shared backend, where rows
// of earlier tests may remain; the organisation and store names may repeat.
std::unique_ptr<StoreShareMember> storeShareMember(const QString& label) {
  BackendHarness& h = BackendHarness::shared();
  auto m = std::make_unique<StoreShareMember>();
  m->email = label + "-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
  m->userId = h.createUser(m->email);
  const Json org = h.query("INSERT INTO app_public.organizations (name) VALUES ($1) RETURNING id::text", {label});
  const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
  h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin')", {orgId, m->userId});
  const Json store =
      h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, $2) RETURNING id::text", {orgId, label});
  m->storeId = QString::fromStdString(store[0]["id"].get<std::string>());
  supabase::SupabaseOptions options;
  options.url = h.url();
  options.anonKey = h.anonKey();
  m->client = std::make_unique<supabase::SupabaseClient>(options);
  QCoro::waitFor(m->client->auth().initialize());
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
  // result cannot do. A failed sign-in is therefore reported here while the setup goes on.
  EXPECT_TRUE(awaitTask(m->client->auth().signInWithOtpEmail(m->email)).ok());
  // The code can be read only after the line above has asked for it.
  EXPECT_TRUE(awaitTask(m->client->auth().verifyOtp("email", m->email, h.latestCode(m->email))).ok());
  m->remote = makeSupabaseStoreShareRemote(*m->client);
  // The local context loads from a fake backend, while the shares go to the real one. Both use the
  // same store id, so what a panel publishes from the context lands under the row made above.
  m->backend.storeRow = Json{{"id", m->storeId.toStdString()}, {"name", label.toStdString()}};
  auto box = LocalBox::openFile(m->dir.filePath("store.db"), "store");
  m->context = std::make_unique<StoreContext>(box, m->storeId, m->backend);
  (void)awaitTask(m->context->load());
  return m;
}

// Whether the call failed; a failure inside waitFor would never end its loop.
bool storeShareThrows(QCoro::Task<> call) {
  // The task is passed as a parameter and not captured: parameters are moved into the coroutine's
  // frame, while captures stay in the lambda object, which is a temporary here.
  return awaitTask([](QCoro::Task<> call) -> QCoro::Task<bool> {
    try {
      co_await std::move(call);
    } catch (const std::exception&) {
      co_return true;
    }
    co_return false;
  }(std::move(call)));
}

// Reads the row by SQL and not through a member's remote, so the checks on the table do not lean
// on the code under test.
Json storeShareRows(const QString& storeId) {
  return BackendHarness::shared().query(
      "SELECT name, passcode, payload, shared_by::text AS shared_by FROM app_public.store_shares "
      "WHERE source_store_id = $1::uuid",
      {storeId});
}

class StoreShareBackend : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies may use a and b without a
  // null check. Each test gets two new stores, so counts by store id start from zero.
  void SetUp() override {
    ASSERT_TRUE(BackendHarness::shared().ok()) << BackendHarness::shared().error().toStdString();
    a = storeShareMember("share-src");
    b = storeShareMember("share-dst");
  }
  std::unique_ptr<StoreShareMember> a;
  std::unique_ptr<StoreShareMember> b;
};

// Follows one share through its life: published, replaced, reopened, tried by a stranger and
// withdrawn.
TEST_F(StoreShareBackend, PublishTwiceKeepsOneRowThatOnlyItsStoreSeesAndWithdrawRemovesIt) {
  auto share = std::make_unique<SharePanel>(a->env());
  // The panel is still loading after it is built; its state is read once that has ended.
  ASSERT_TRUE(testing::waitUntil([&] { return !share->loading(); }));
  EXPECT_FALSE(share->published());
  EXPECT_EQ(share->selection(), QStringList({"menu", "fees", "workflow", "config"}));

  // These padded values are there to be replaced: the row is not read before the second publish.
  share->nameField()->setText("  First  ");
  share->passcodeField()->setText(" one ");
  QCoro::waitFor(share->_publish());
  EXPECT_EQ(a->snacks.shown.last(), "Settings shared successfully.");
  share->nameField()->setText("Second");
  share->passcodeField()->setText("two");
  // The click adds a fifth key to the four ticked from the start, which gives the five keys
  // counted in the payload below.
  share->chip("kds")->click();
  QCoro::waitFor(share->_publish());
  EXPECT_TRUE(share->published());
  EXPECT_EQ(share->publishButton()->text(), "Update Share");
  EXPECT_EQ(share->storeIdLine()->text(), "Store ID:  " + a->storeId);

  // Two publishes, one row: the second replaced the first because the write conflicts on the store
  // id.
  const Json rows = storeShareRows(a->storeId);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "Second");
  EXPECT_EQ(rows[0]["passcode"], "two");
  EXPECT_EQ(rows[0]["shared_by"], a->userId.toStdString());
  QStringList keys;
  for (auto it = rows[0]["payload"].begin(); it != rows[0]["payload"].end(); ++it) keys << QString::fromStdString(it.key());
  EXPECT_EQ(keys.size(), 5);
  EXPECT_EQ(rows[0]["payload"]["kds"]["id"], "kds");

  // Reopened, the tab shows the row; the other store's member reads and writes nothing of it.
  share = std::make_unique<SharePanel>(a->env());
  ASSERT_TRUE(testing::waitUntil([&] { return !share->loading(); }));
  EXPECT_TRUE(share->published());
  EXPECT_EQ(share->nameField()->text(), "Second");
  EXPECT_EQ(share->passcodeField()->text(), "two");
  EXPECT_EQ(share->selection().size(), 5);
  // A row of another store is simply not found, so the read gives none and no error.
  EXPECT_EQ(awaitTask(b->remote->loadOwn(a->storeId)), std::nullopt);
  // The two refusals look different. Writing a row for another store is an error, while a delete
  // that matches no row still succeeds, so withdraw() returns normally and the row has to be
  // counted to know that it survived.
  EXPECT_TRUE(storeShareThrows(b->remote->upsert("Stolen", "x", Json::object(), a->storeId)));
  EXPECT_FALSE(storeShareThrows(b->remote->withdraw(a->storeId)));
  EXPECT_EQ(storeShareRows(a->storeId).size(), 1u) << "another store's delete reaches no row";

  // Withdrawing also takes the form back to its first state: an empty name and the four keys
  // ticked at the start.
  QCoro::waitFor(share->_withdraw());
  EXPECT_EQ(a->snacks.shown.last(), "Share withdrawn.");
  EXPECT_FALSE(share->published());
  EXPECT_TRUE(share->nameField()->text().isEmpty());
  EXPECT_EQ(share->selection(), QStringList({"menu", "fees", "workflow", "config"}));
  EXPECT_TRUE(storeShareRows(a->storeId).empty());
}

// Store a shares, b guesses. The panel's messages are checked first, then the limit on failed
// tries through the remote itself.
TEST_F(StoreShareBackend, AWrongPasscodeFindsNothingAndTheEleventhTryFailsEvenWhenRight) {
  QCoro::waitFor(a->remote->upsert("Menu", "right", Json{{"menu", {{"id", "menu"}, {"data", Json::object()}}}},
                                   a->storeId));
  // The panel calls as b's user, so its failed tries count against b and leave a's own count
  // alone.
  FetchPanel fetch(b->env());
  struct Case {
    const char* name;
    QString storeId;
    QString passcode;
    QString error;
  };
  // The last three share one message, so the answer does not tell a store without a share from a
  // wrong passcode. Of the four, the last is the one that names a's store with a wrong passcode,
  // and so the one that enters the count at the end.
  const Case cases[] = {
      {"blank", "  ", "x", "Store ID and passcode are required."},
      {"malformed store id", "pizza-main", "right", "Store not found or incorrect passcode."},
      {"store without share", b->storeId, "right", "Store not found or incorrect passcode."},
      {"wrong passcode", a->storeId, "wrong", "Store not found or incorrect passcode."},
  };
  for (const Case& c : cases) {
    fetch.storeIdField()->setText(c.storeId);
    fetch.passcodeField()->setText(c.passcode);
    QCoro::waitFor(fetch._fetch());
    EXPECT_EQ(fetch.errorText(), c.error) << c.name;
    EXPECT_FALSE(fetch.payload().has_value()) << c.name;
  }

  // The fetch succeeds with blanks around the id, so they are dropped for the call; the headline
  // below still quotes the text as typed.
  fetch.storeIdField()->setText(" " + a->storeId + " ");
  fetch.passcodeField()->setText("right");
  QCoro::waitFor(fetch._fetch());
  ASSERT_TRUE(fetch.payload().has_value()) << fetch.errorText().toStdString();
  EXPECT_EQ(fetch.previewHeadline()->text(), "Settings from \" " + a->storeId + " \"");
  fetch._reset();

  // One wrong try above; nine more reach the limit of ten within the hour.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(awaitTask(b->remote->fetchForeign("wrong", a->storeId)), std::nullopt);
  // The right passcode now gives the same empty result as a wrong one, with no exception to tell
  // the caller that the limit was reached.
  EXPECT_EQ(awaitTask(b->remote->fetchForeign("right", a->storeId)), std::nullopt);
  EXPECT_TRUE(awaitTask(a->remote->fetchForeign("right", a->storeId)).has_value()) << "counted per caller";
  // One wrong try in the panel and nine in the loop make ten. The refused try after them and the
  // successful fetches add no row.
  const Json attempts = BackendHarness::shared().query(
      "SELECT count(*)::int AS n FROM app_public.store_share_attempts WHERE source_store_id = $1::uuid", {a->storeId});
  EXPECT_EQ(attempts[0]["n"], 10);
}

// Sends five entries of mixed quality from a to b and checks which are written, under whose
// identity, and that a PIN survives the move.
TEST_F(StoreShareBackend, ImportWritesEachUsableDocumentAndKeepsTheUsersPasscodes) {
  // The source's users document with a passcode hashed under its own salt.
  UsersSettingsSession& sourceUsers = a->context->documents().users();
  sourceUsers.set_curr({"data", "e1"}, Json{{"kind", "EMPLOYEE"}, {"name", "Kim"}, {"code", "2468"}});
  // After the save the document holds a salt and a code that differs from the typed one; the two
  // checks below make sure of that before the document is shared.
  ASSERT_TRUE(awaitTask(sourceUsers.save()).ok());
  ASSERT_TRUE(sourceUsers.curr({"code_salt"}).is_string());
  ASSERT_NE(sourceUsers.curr({"data", "e1", "code"}), "2468") << "stored hashed";

  Json payload = Json::object();
  // The foreign id and the version 7 are there to be replaced on import; just the data should come
  // through.
  payload["menu"] = Json{{"id", "not-menu"}, {"version", 7}, {"data", {{"menu", {{"POS", {{"kind", "ROOT"}}}}}}}};
  // The whole document goes along, code_salt included. The hash alone could not be checked against
  // a typed PIN in the other store.
  payload["users"] = sourceUsers.curr();
  payload["fees"] = 5;
  payload["workflow"] = Json{{"id", "workflow"}, {"data", Json::array()}};
  payload["no_such_doc"] = Json{{"id", "no_such_doc"}, {"data", Json::object()}};
  // Inserted by SQL because the payload holds entries that are no proper documents, such as a bare
  // number.
  BackendHarness::shared().query(
      "INSERT INTO app_public.store_shares (source_store_id, name, passcode, payload) VALUES ($1::uuid, 'x', 'pc', "
      "$2::jsonb)",
      {a->storeId, QString::fromStdString(payload.dump())});
  // Kept for the comparison at the end: a skipped entry must leave b's document exactly as it was.
  const Json workflowBefore = b->context->documents().workflow().curr();

  FetchPanel fetch(b->env());
  fetch.storeIdField()->setText(a->storeId);
  fetch.passcodeField()->setText("pc");
  QCoro::waitFor(fetch._fetch());
  ASSERT_TRUE(fetch.payload().has_value()) << fetch.errorText().toStdString();
  // The rows are sorted by key, whatever order the payload was filled in. Entries that cannot be
  // imported are listed and ticked as well; they drop out during the import.
  EXPECT_EQ(fetch.rowKeys(), QStringList({"fees", "menu", "no_such_doc", "users", "workflow"}));
  EXPECT_EQ(fetch.selection().size(), 5);
  EXPECT_EQ(fetch.importButton()->text(), "Import Selected (5)");

  // "Start Over" and a ticked row while the import runs change neither its writes nor its count.
  QObject::connect(&fetch, &FetchPanel::documentImported, &fetch, [&fetch](const QString&) {
    // The first signal clears the payload in the middle of the import; later signals find none and
    // do nothing. The second document can still be written only if the import works on its own
    // copy.
    if (fetch.payload()) fetch._reset();
  });
  QCoro::waitFor(fetch._import());
  // Five were ticked and two written, menu and users. The number under fees, the list as
  // workflow's data and the unknown key no_such_doc are passed over.
  EXPECT_EQ(b->snacks.shown.last(), "Imported 2 setting(s). Sync to cloud when ready.");
  EXPECT_FALSE(fetch.payload().has_value());

  const Json menu = b->context->documents().menu().curr();
  // Id, version, store and time are set anew for b's store, so nothing of the source's identity
  // comes along with its data.
  EXPECT_EQ(menu["id"], "menu");
  EXPECT_EQ(menu["version"], -1);
  EXPECT_EQ(menu["store_id"], b->storeId.toStdString());
  EXPECT_TRUE(QString::fromStdString(menu["ts"].get<std::string>()).endsWith('Z'));
  EXPECT_EQ(menu["data"], payload["menu"]["data"]);
  // The import writes locally and leaves the document marked for the next sync, as the message
  // says.
  EXPECT_TRUE(b->context->documents().menu().syncDirty());
  UsersSettingsSession& users = b->context->documents().users();
  EXPECT_EQ(users.curr({"id"}), "users");
  EXPECT_TRUE(users.codeMatches("e1", "2468")) << "the imported PIN still signs in";
  EXPECT_EQ(users.findEntryByCode("2468", "EMPLOYEE"), std::optional<std::string>("e1"));
  EXPECT_EQ(b->context->documents().workflow().curr(), workflowBefore) << "a data list is skipped";
}

// Needs no backend. The fetched document is well formed, so the key alone decides the result;
// "Menu" shows that case counts, and the empty key is refused too.
TEST(StoreShareImportDocument, OnlyTheKeysAStoreMayShareAreWritten) {
  const Json fetched{{"id", "x"}, {"data", {{"k", 1}}}};
  for (const char* key : {"payment", "printers", "pax", "debug", "Menu", ""})
    EXPECT_EQ(store_share::importDocument(key, fetched, "s1", "t"), std::nullopt) << key;
  // Runs over the list itself, so a key added to it later is tested here without a change.
  for (const QString& key : store_share::shareableKeys()) {
    const std::optional<Json> document = store_share::importDocument(key.toStdString(), fetched, "s1", "t");
    ASSERT_TRUE(document.has_value()) << key.toStdString();
    EXPECT_EQ((*document)["data"], fetched["data"]);
  }
}

// Ticks keys that may not be shared and checks that building the payload drops them, even though
// they are selected.
TEST_F(StoreShareBackend, APublishedPayloadHoldsOnlyTheKeysAStoreMayShare) {
  SharePanel share(a->env());
  ASSERT_TRUE(testing::waitUntil([&] { return !share.loading(); }));
  for (const char* key : {"payment", "printers", "debug"}) {
    // The store does have a document for the key; its absence from the payload is then due to the
    // filter and not to a missing session.
    ASSERT_NE(a->context->session(key), nullptr) << key;
    share.toggleKey(key, true);
  }
  const Json payload = share._buildPayload();
  for (const char* key : {"payment", "printers", "debug"}) EXPECT_FALSE(payload.contains(key)) << key;
  EXPECT_EQ(payload["menu"]["id"], "menu");
}

// Runs the dialog against the real service: send, one wrong code, then the right one.
TEST_F(StoreShareBackend, TheVerificationDialogChecksTheCodeFromTheOutbox) {
  BackendHarness& h = BackendHarness::shared();
  // The sign-in code was just sent; the service holds a new one back for a while.
  h.query("UPDATE auth.one_time_codes SET sent_at = sent_at - interval '10 minutes' "
          "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
          {a->email});
  SupabaseOneTimeCodeClient otp(*a->client);
  _OtpVerifyDialog dialog(&otp, nullptr);
  EXPECT_EQ(dialog._destination(), a->email);
  QCoro::waitFor(dialog._sendOtp());
  ASSERT_TRUE(dialog.flow()->sent()) << dialog.flow()->error().toStdString();
  // Read after the dialog has sent its own code; the one from the sign-in was used up in the
  // setup.
  const QString code = h.latestCode(a->email);
  ASSERT_EQ(code.size(), 6);
  // Picks a code sure to be wrong: 000000, or 111111 in the rare case that 000000 was sent.
  dialog.flow()->widgets().code->setText(code == "000000" ? "111111" : "000000");
  QCoro::waitFor(dialog._verifyOtp());
  EXPECT_EQ(dialog.flow()->error(), "Incorrect code. Please try again.");
  // One failed try does not use up the code, so the same one is still accepted.
  dialog.flow()->widgets().code->setText(code);
  QCoro::waitFor(dialog._verifyOtp());
  EXPECT_TRUE(dialog.verified());
}

}  // namespace
}  // namespace kestrio
