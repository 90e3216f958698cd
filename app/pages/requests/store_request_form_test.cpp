// The request form and list over the real gateway: refusals and failed calls keep the
// form open with its input, the live slug test, a successful submission, and the
// screens grabbed. With KESTRIO_SCREENSHOT_DIR set the grabs are saved there as PNG.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/requests/store_request_form.h"
#include "app/pages/requests/store_request_list.h"
#include "app/pages/requests/store_requests_console.h"
#include "app/platform/supabase/auth_session.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using supabase::SupabaseClient;

// One backend is shared by the tests, so they use fresh users, organisations and slugs to keep
// their data apart.
BackendHarness& harness() { return BackendHarness::shared(); }

// Runs the Qt event loop in short turns until the condition holds, which is what lets timers,
// network replies and suspended coroutines proceed. The condition is tested before the deadline,
// so one that already holds returns true without processing events. The result is false after a
// timeout; callers wrap it in an assertion.
bool waitFor(const std::function<bool()>& condition, int deadlineMs = 8000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > deadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Each client gets its own in-memory session, so several users can be signed in side by side
// within one test.
std::unique_ptr<SupabaseClient> clientFor(const QString& url) {
  supabase::SupabaseOptions options;
  options.url = url;
  options.anonKey = harness().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  options.requestTimeout = std::chrono::milliseconds(5000);
  return std::make_unique<SupabaseClient>(options);
}

// repo is built on *client and declared after it, so it is destroyed first. Both live on the heap,
// so moving the struct does not change their addresses.
struct SignedIn {
  std::unique_ptr<SupabaseClient> client;
  std::unique_ptr<StoreRequestsRepo> repo;
  QString userId;
  QString orgId;
};

// A signed-in member of a fresh organisation.
SignedIn signedInMember(const char* role = "member") {
  SignedIn s;
  s.client = clientFor(harness().url());
  // A random part in the address gives each call its own user and keeps latestCode from returning
  // a code sent to someone else.
  const QString email = QStringLiteral("form-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  QCoro::waitFor(s.client->auth().initialize());
  // The sign-in request must come before latestCode, which reads the code that this request
  // produced. Failures use EXPECT because the ASSERT macros cannot be used in a function that
  // returns a value; without a session userId stays empty.
  EXPECT_TRUE(QCoro::waitFor(s.client->auth().signInWithOtpEmail(email)).ok());
  auto session = QCoro::waitFor(s.client->auth().verifyOtp("email", email, harness().latestCode(email)));
  EXPECT_TRUE(session.ok());
  if (session.ok()) s.userId = session->userId();
  // The organisation and the membership are inserted directly with SQL. The id is cast to text so
  // that it can be read as a JSON string.
  Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ('Harbour Foods') RETURNING id::text");
  s.orgId = QString::fromStdString(org.at(0).value("id", std::string()));
  harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                  {s.orgId, s.userId, QString::fromLatin1(role)});
  s.repo = std::make_unique<StoreRequestsRepo>(*s.client);
  return s;
}

// The shape of one entry in the viewer's orgs; the form reads org_id and org_name from it.
Json orgRow(const QString& id, const char* name, const char* role = "member") {
  return Json{{"org_id", id.toStdString()}, {"org_name", name}, {"role", role}};
}

// Eight hexadecimal digits follow the stem, as in "held-3f9a1c07", which is valid kebab-case and
// unlikely to meet a slug from another test.
QString uniqueSlug(const char* stem) {
  return QStringLiteral("%1-%2").arg(QLatin1String(stem), QUuid::createUuid().toString(QUuid::Id128).left(8));
}

// Finds a widget by the object name set in the code under test, since the form's members are
// private. Renaming an object there breaks these lookups.
template <typename W>
W* child(QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Sends real key events, so textEdited fires and the form's slug check runs, which setText would
// not achieve. Delete removes the selected old text first; with an empty text the call merely
// clears the field.
void type(QWidget* form, const char* field, const QString& text) {
  auto* edit = child<QLineEdit>(form, field);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// The events are processed after show so that layout and styling are applied before the grab. The
// grab is tested for content even when no directory is set; only the saving depends on the
// variable.
void saveScreen(QWidget* w, const char* file) {
  applyTheme(w, getThemeData(QStringLiteral("modern")));
  w->show();
  QCoreApplication::processEvents();
  const QImage image = w->grab().toImage();
  EXPECT_FALSE(image.isNull());
  const QString dir = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(QString::fromLatin1(file))));
  }
}

class StoreRequestForms : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a backend
  // that did not start.
  void SetUp() override { ASSERT_TRUE(harness().ok()) << harness().error().toStdString(); }
};

// Each case leaves out one required thing and expects the form to stay open with its input. The
// slug is set with setText, which starts no availability test, so the confirm button stays enabled
// and confirm gets as far as its own refusals.
TEST_F(StoreRequestForms, RefusedConfirmKeepsTheFormAndItsInput) {
  SignedIn user = signedInMember();
  // Two organisations, because a single one would be preselected and the case without a choice
  // could not occur.
  StoreRequestViewer viewer{user.userId, false,
                            Json::array({orgRow(user.orgId, "Harbour Foods"), orgRow("other", "Second Org")}),
                            "me@example.com", "+15550100"};
  // reason is the text above the buttons and nameError the one beside the name field; an empty
  // string means that none is expected.
  struct Case {
    const char* name;
    bool pickOrg;
    const char* storeName;
    const char* slug;
    const char* reason;
    const char* nameError;
  };
  const Case cases[] = {
      {"no organisation picked", false, "Harbour Cafe", "harbour-cafe", "Please select an organization", ""},
      {"slug never typed", true, "Harbour Cafe", "", "Please enter a valid store slug", ""},
      {"blank store name", true, "   ", "harbour-cafe", "", "Required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRequestForm form(*user.repo, StoreRequestFormUse::create, viewer);
    form.show();
    // A new form opens without a slug error, so it can be confirmed at once.
    EXPECT_TRUE(form.confirmEnabled());
    if (c.pickOrg) child<QComboBox>(&form, "org")->setCurrentIndex(0);
    type(&form, "storeName", QString::fromUtf8(c.storeName));
    // The slug field is left as it opened unless the case types one.
    if (*c.slug) child<QLineEdit>(&form, "storeSlug")->setText(QString::fromUtf8(c.slug));
    type(&form, "contactName", QStringLiteral("Ana"));
    form.confirm();
    // Gives a submission started by mistake the chance to run before the state is examined.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    // Zero is also the result of a rejected dialog, so it says something only together with the
    // visibility test above.
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(form.reason(), QString::fromUtf8(c.reason));
    const StoreRequestInput in = form.input();
    EXPECT_EQ(in.storeName, QString::fromUtf8(c.storeName));
    EXPECT_EQ(in.contactName, "Ana");
    EXPECT_EQ(in.contactPhone, "+15550100");
    EXPECT_EQ(in.contactEmail, "me@example.com");
    if (*c.nameError) {
      // The name error label has no object name and the form has no accessor for it, so the
      // visible labels are searched for its text.
      auto labels = form.findChildren<QLabel*>();
      EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
        return l->isVisible() && l->text() == QString::fromUtf8(c.nameError);
      }));
    }
  }
  // The refusals must happen before anything is sent. The user is new, so a single stored row
  // would come from this test; the default of -1 keeps a missing value from passing as zero.
  Json sent = harness().query("SELECT count(*)::int AS n FROM app_public.store_requests WHERE user_id = $1::uuid",
                              {user.userId});
  EXPECT_EQ(sent.at(0).value("n", -1), 0);
}

// Covers a call the backend answers with a refusal and one that gets no answer. The second case
// compares only the form's own prefix, because the rest is the network error's text.
TEST_F(StoreRequestForms, FailedCallKeepsTheFormOpenWithTheReason) {
  SignedIn user = signedInMember();
  auto unreachable = clientFor(QStringLiteral("http://127.0.0.1:9"));
  StoreRequestsRepo offline(*unreachable);
  struct Case {
    const char* name;
    StoreRequestsRepo* repo;
    QString orgId;  // an organisation the user is not in is refused by the backend
    const char* reasonStart;
  };
  const Case cases[] = {
      {"backend refuses", user.repo.get(), QUuid::createUuid().toString(QUuid::WithoutBraces),
       "Failed to submit request: you are not a member"},
      {"backend unreachable", &offline, user.orgId, "Failed to submit request: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The single organisation is preselected, so the test need not choose one.
    StoreRequestViewer viewer{user.userId, false, Json::array({orgRow(c.orgId, "Harbour Foods")})};
    StoreRequestForm form(*c.repo, StoreRequestFormUse::create, viewer);
    form.show();
    const QString slug = uniqueSlug("kept");
    type(&form, "storeName", QStringLiteral("Harbour Cafe"));
    // setText does not emit textEdited, so no availability test delays the confirmation.
    child<QLineEdit>(&form, "storeSlug")->setText(slug);
    child<QPlainTextEdit>(&form, "notes")->setPlainText(QStringLiteral("Opening in May"));
    form.confirm();
    // send clears the reason before the call and sets it after a failure, so a reason that is not
    // empty means the call has ended.
    ASSERT_TRUE(waitFor([&] { return !form.reason().isEmpty(); }));
    EXPECT_TRUE(form.reason().startsWith(QString::fromUtf8(c.reasonStart))) << form.reason().toStdString();
    EXPECT_TRUE(form.isVisible());
    // The button must be usable again so that the user can retry with the same input.
    EXPECT_TRUE(form.confirmEnabled());
    EXPECT_EQ(form.input().storeName, "Harbour Cafe");
    EXPECT_EQ(form.input().storeSlug, slug);
    EXPECT_EQ(form.input().notes, "Opening in May");
  }
}

// Follows the whole path through the list: it opens the form, the slug is rejected locally, then
// by the backend, then accepted, and the submission reaches the database.
TEST_F(StoreRequestForms, LiveSlugTestAndSuccessfulSubmission) {
  SignedIn user = signedInMember();
  SignedIn other = signedInMember();
  const QString held = uniqueSlug("held");
  // Another user takes the slug first, so the form must learn from the backend that it is not
  // available.
  ASSERT_TRUE(QCoro::waitFor(other.repo->submit({other.orgId, "Other", held})).ok());

  StoreRequestList list(user.client.get());
  list.setViewer({user.userId, false, Json::array({orgRow(user.orgId, "Harbour Foods")})});
  QSignalSpy reload(&list, &StoreRequestList::reloadRequested);
  QSignalSpy message(&list, &StoreRequestList::messageRequested);
  list.show();
  list.submitStoreRequest();
  StoreRequestForm* form = nullptr;
  // The form appears as a child of the list, possibly only after some events have run, so the
  // search is repeated until it is visible.
  ASSERT_TRUE(waitFor([&] { return (form = list.findChild<StoreRequestForm*>()) && form->isVisible(); }));
  // One organisation: chosen, and the name field has the focus.
  EXPECT_EQ(form->input().orgId, user.orgId);

  type(form, "storeSlug", QStringLiteral("Bad Slug"));
  EXPECT_EQ(form->slugError(), "Use lowercase letters, numbers, hyphens");
  EXPECT_FALSE(form->confirmEnabled());
  // Clearing the field is an edit as well and gives its own error.
  type(form, "storeSlug", QString());
  EXPECT_EQ(form->slugError(), "Required");

  type(form, "storeSlug", held);
  // The check is pending from the edit on, before the timer has fired, so the button is already
  // disabled during the pause.
  EXPECT_TRUE(form->checkingSlug());
  EXPECT_FALSE(form->confirmEnabled());
  // Skips the pause; the form stops its timer, so the same text is not tested twice.
  form->testSlugNow();
  ASSERT_TRUE(waitFor([&] { return !form->checkingSlug(); }));
  EXPECT_EQ(form->slugError(), "Slug already taken");
  EXPECT_FALSE(form->confirmEnabled());

  const QString mine = uniqueSlug("mine");
  type(form, "storeSlug", mine);
  form->testSlugNow();
  ASSERT_TRUE(waitFor([&] { return !form->checkingSlug(); }));
  EXPECT_EQ(form->slugError(), "");
  ASSERT_TRUE(form->confirmEnabled());
  type(form, "storeName", QStringLiteral("Harbour Cafe"));
  saveScreen(form, "requests_form.png");
  // The form is expected to be deleted after acceptance, possibly while waitFor runs events. From
  // here on only the guard may be used to reach it.
  QPointer<StoreRequestForm> guard(form);
  form->confirm();
  // If the wait fails, the message tells whether the form is still open and which reason it shows.
  ASSERT_TRUE(waitFor([&] { return reload.size() == 1; }))
      << (guard ? guard->reason().toStdString() + (guard->isVisible() ? " (open)" : " (closed)") : "form gone");
  EXPECT_EQ(message.at(0).at(0).toString(), "Store request submitted");
  EXPECT_TRUE(waitFor([&] { return guard.isNull(); }));
  // Reads the stored row to show that the typed name arrived and that the contact name left blank
  // was saved as null, not as an empty string.
  Json row = harness().query(
      "SELECT store_name, contact_name, status FROM app_public.store_requests WHERE store_slug = $1", {mine});
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row.at(0).value("store_name", std::string()), "Harbour Cafe");
  EXPECT_TRUE(row.at(0).at("contact_name").is_null());
}

// A request being edited already holds its slug, so typing that slug again must end the pending
// check without asking the backend. The id "r-1" need not exist, because the form is not
// confirmed.
TEST_F(StoreRequestForms, EditTakesItsOwnSlugBackWithoutATest) {
  SignedIn user = signedInMember();
  const QString slug = uniqueSlug("own");
  const Json row{{"id", "r-1"},
                 {"org_id", user.orgId.toStdString()},
                 {"store_name", "Old"},
                 {"store_slug", slug.toStdString()},
                 {"notes", "keep me"}};
  StoreRequestForm form(*user.repo, StoreRequestFormUse::resubmit,
                        {user.userId, false, Json::array({orgRow(user.orgId, "Harbour Foods")})}, row);
  form.show();
  EXPECT_EQ(form.input().notes, "keep me");
  // With the stored slug "own-3f9a1c07" the field becomes "own-3f9a1c07x", which differs and has
  // to be tested. Retyping passes through shorter texts key by key, and the last key restores the
  // stored slug, which stops the timer and clears the flag.
  type(&form, "storeSlug", slug + "x");
  EXPECT_TRUE(form.checkingSlug());
  type(&form, "storeSlug", slug);
  EXPECT_FALSE(form.checkingSlug());
  EXPECT_EQ(form.slugError(), "");
  EXPECT_TRUE(form.confirmEnabled());
}

// Builds one organisation with three requests: the owner's pending one, the owner's rejected one
// and the member's pending one. The list, the organisation's console and the platform console are
// then shown with this data.
TEST_F(StoreRequestForms, ScreensOfTheListAndTheConsole) {
  SignedIn owner = signedInMember("owner");
  SignedIn member = signedInMember();
  // signedInMember gave this user an organisation of their own; this adds them to the owner's as
  // well, so that they can submit a request there.
  harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'member')",
                  {owner.orgId, member.userId});
  const QString pending = uniqueSlug("harbour-cafe");
  ASSERT_TRUE(QCoro::waitFor(owner.repo->submit({owner.orgId, "Harbour Cafe", pending, "Ana", "+1 555 0100"})).ok());
  const QString rejected = uniqueSlug("pier-kiosk");
  ASSERT_TRUE(QCoro::waitFor(owner.repo->submit({owner.orgId, "Pier Kiosk", rejected})).ok());
  // The status is set directly in the table, so no review has to be carried out first.
  harness().query("UPDATE app_public.store_requests SET status = 'rejected' WHERE store_slug = $1", {rejected});
  ASSERT_TRUE(QCoro::waitFor(member.repo->submit({owner.orgId, "Dockside Grill", uniqueSlug("dockside")})).ok());

  auto rows = QCoro::waitFor(owner.repo->listRequests());
  ASSERT_TRUE(rows.ok());
  StoreRequestList list(owner.client.get());
  list.resize(760, 340);
  list.setViewer({owner.userId, false, Json::array({orgRow(owner.orgId, "Harbour Foods", "owner")})});
  list.setRequests(*rows);
  // Own pending: edit and withdraw; own rejected: resubmit; the member's pending: review.
  EXPECT_EQ(list.findChildren<QToolButton*>("withdraw").size(), 1);
  EXPECT_EQ(list.findChildren<QPushButton*>("resubmit").size(), 1);
  EXPECT_EQ(list.findChildren<QToolButton*>("approve").size(), 1);
  saveScreen(&list, "requests_list.png");

  StoreRequestList empty(owner.client.get());
  empty.resize(760, 140);
  saveScreen(&empty, "requests_list_empty.png");

  OrgStoreRequestsPage console(owner.client.get(), owner.orgId, QStringLiteral("Harbour Foods"), [] {});
  console.resize(900, 480);
  console.setStatusFilter(QStringLiteral("all"));
  // The organisation is new, so exactly the three requests above belong to it.
  ASSERT_TRUE(waitFor([&] { return console.requests().size() == 3; }));
  saveScreen(&console, "requests_org_console.png");
  console.setStatusFilter(QStringLiteral("rejected"));
  ASSERT_TRUE(waitFor([&] { return console.requests().size() == 1; }));

  // The platform console turns away whoever is not a super administrator.
  StoreRequestsPage platform(owner.client.get(), [] {});
  platform.resize(900, 300);
  // Waiting for a load first tells a refusal from a page that has not loaded yet. isVisibleTo is
  // used because the page itself is not shown at this point, which would make isVisible false in
  // either case.
  ASSERT_TRUE(waitFor([&] { return platform.loadCount() > 0 && !platform.listArea()->isVisibleTo(&platform); }));
  saveScreen(&platform, "requests_admin_denied.png");

  harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid)", {owner.userId});
  // The page has already loaded once as a refusal, so it must load again to notice the new role.
  platform.reload();
  // The two pending requests made here set the minimum. The count is not exact, because this page
  // is not limited to one organisation and the shared backend may hold requests of other tests.
  ASSERT_TRUE(
      waitFor([&] { return platform.listArea()->isVisibleTo(&platform) && platform.requests().size() >= 2; }));
  // A super administrator reviews every pending request, their own included.
  EXPECT_GE(platform.listArea()->findChildren<QPushButton*>("approve").size(), 2);
  platform.resize(900, 420);
  saveScreen(&platform, "requests_admin_console.png");
}

}  // namespace
}  // namespace kestrio
