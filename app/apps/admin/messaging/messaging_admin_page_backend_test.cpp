// The messaging page over the real gateway: the prices with the operation settings, the
// test sends reaching the outbox and the e-mail log, and the templates.
#include "app/apps/admin/messaging/messaging_admin_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

using events_test::harness;

// Gives each test a signed-in member, a new store of theirs and, once open has run, the page over
// both. The settings document is held by the page fixture's context, while prices, the outbox and
// the e-mail log are database rows read back through the harness. The helpers that use page need
// open first, as it is null until then.
class MessagingPage : public events_test::BackendTest {
 protected:
  void SetUp() override {
    member = std::make_unique<events_test::Member>(events_test::signIn("msg-page"));
    storeId = events_test::createStore({member.get()});
  }

  MessagingSettingsSession& doc() { return f.context->documents().messaging(); }

  // The document is filled before the page is built over it, so what a test passes in is already
  // there when the page first reads its settings and templates.
  MessagingAdminPage& open(Json data = Json::object()) {
    f.setData(doc(), std::move(data));
    AdminPageContext context = f.pageContext();
    MessagingAdminPageDeps deps;
    deps.shell = context.shell;
    deps.document = &doc();
    deps.client = member->client.get();
    deps.storeId = storeId;
    deps.sync = f.sync.get();
    // Stands in for the dialog: it records the title and answers at once, so nothing blocks on
    // input. While editorAnswer is unset the answer counts as Cancel.
    deps.editTemplate = [this](QWidget*, const QString& title, const Json&) {
      editorTitles << title;
      return editorAnswer;
    };
    page = new MessagingAdminPage(std::move(deps));
    f.host(page, QSize(1100, 800));
    // pricesLoading starts out true, so seeing it false means the first load has ended. The logs
    // are not waited for here; they load later, with their tab.
    waitUntil([&] { return !page->pricesLoading(); });
    // A rebuilt tab's widgets are shown by a queued call: let it run before a test looks.
    settleAdminPage();
    return *page;
  }

  // Returns as soon as `done`; the bound is only for a page that never gets there, so a
  // loaded machine's slow answer is not read as a failure.
  void waitUntil(const std::function<bool()>& done) {
    // At most 3000 rounds of 10 ms, about 30 seconds. qWait keeps the event loop running, without
    // which no reply could arrive. A failed assertion leaves only this helper, so the calling test
    // still runs on to its own checks and clean-up.
    for (int i = 0; i < 3000 && !done(); ++i) QTest::qWait(10);
    ASSERT_TRUE(done());
  }

  Json outbox() {
    // Ordering by id gives the order of sending, which lets tests index the rows; the store filter
    // keeps out rows that other tests left.
    return harness().query("SELECT channel, recipient, body FROM dev.outbox WHERE store_id = $1 ORDER BY id", {storeId});
  }

  std::vector<QString> templateTitles() {
    std::vector<QString> out;
    for (QLabel* title : page->templatesContent()->findChildren<QLabel*>("templateTitle")) out.push_back(title->text());
    return out;
  }

  AdminPageFixture f;
  std::unique_ptr<events_test::Member> member;
  QString storeId;
  MessagingAdminPage* page = nullptr;  // owned by the store frame
  QStringList editorTitles;
  std::optional<std::pair<QString, QString>> editorAnswer;
};

TEST_F(MessagingPage, OperationSettingsHangUnderTheTransactionalPrice) {
  // Prices are not kept per store, so this row would show up in other tests and is deleted at the
  // end. It has no label, which forces the title to fall back to the id.
  harness().query("INSERT INTO app_public.service_pricing (id, category, points_cost) VALUES ('email_plain', 'EMAIL', 0)");
  open();
  std::vector<QString> badges;
  for (QLabel* badge : page->settingsContent()->findChildren<QLabel*>("priceBadge")) badges.push_back(badge->text());
  EXPECT_EQ(badges, (std::vector<QString>{"FREE", "0 pts", "0 pts"})) << "Order State, email_plain, email_transactional";
  bool titled = false;
  for (QLabel* label : page->settingsContent()->findChildren<QLabel*>())
    titled = titled || label->text() == QStringLiteral("email_plain");
  EXPECT_TRUE(titled) << "a price without a label shows its id";
  // isVisibleTo looks at the parents up to the page only, so the answer does not depend on the
  // window itself being on screen.
  EXPECT_TRUE(page->operation("void").email->isVisibleTo(page));

  // Switching the price off and loading again rebuilds the tab on the same page. The operation
  // controls outlive that rebuild, so they can still be asked about their visibility afterwards.
  harness().query("UPDATE app_public.service_pricing SET is_active = false WHERE id = 'email_transactional'");
  QCoro::waitFor(page->_loadSettings());
  settleAdminPage();
  EXPECT_FALSE(page->operation("void").email->isVisibleTo(page)) << "no transactional price, no blocks";
  // The transactional price is shared as well and must be active again for the tests that follow.
  harness().query("UPDATE app_public.service_pricing SET is_active = true WHERE id = 'email_transactional'");
  harness().query("DELETE FROM app_public.service_pricing WHERE id = 'email_plain'");
}

TEST_F(MessagingPage, RecipientsAreStoredTrimmedAndTestSendsReachTheOutboxAndTheLog) {
  // Only the refund has stored settings, so the void block starts unticked, with its recipient
  // field disabled.
  open(Json{{"operations", {{"refund", {{"enabled", true}, {"email", "old@example.com"}}}}}});
  const auto& voidOp = page->operation("void");
  EXPECT_FALSE(voidOp.emailTo->isEnabled());
  EXPECT_EQ(page->operation("refund").emailTo->text(), "old@example.com");
  // The box is ticked before typing because a disabled field accepts no keys.
  voidOp.email->click();
  EXPECT_TRUE(voidOp.emailTo->isEnabled());
  QTest::keyClicks(voidOp.emailTo, "  boss@example.com ");
  settleAdminPage();
  // Touching two controls stores all four keys of the operation, with the address trimmed; the
  // field itself keeps the spaces as typed.
  EXPECT_EQ(doc().curr({"data", "operations", "void"}),
            (Json{{"enabled", true}, {"email", "boss@example.com"}, {"sms_enabled", false}, {"phone", ""}}));
  // Writing the void settings must leave the refund's stored address alone.
  EXPECT_EQ(doc().curr({"data", "operations", "refund", "email"}), "old@example.com");
  EXPECT_EQ(f.sync->getStatus("messaging"), SyncStatus::dirty);

  QCoro::waitFor(page->_sendTestEmail("void", "   "));
  EXPECT_EQ(page->lastSnack(), "Enter a recipient email first");
  EXPECT_TRUE(outbox().empty()) << "a blank recipient sends nothing";

  // This send goes through the button rather than the method; the button being enabled again marks
  // the end of the send.
  voidOp.sendEmail->click();
  waitUntil([&] { return voidOp.sendEmail->isEnabled(); });
  // The snack repeats the recipient as typed, spaces included, while the outbox row below holds
  // the trimmed address.
  EXPECT_EQ(page->lastSnack(), "Test email sent to   boss@example.com ");
  QCoro::waitFor(page->_sendTestSms("void", " +15550100 "));
  EXPECT_EQ(page->lastSnack(), "Test SMS sent to  +15550100 ");
  const Json sent = outbox();
  ASSERT_EQ(sent.size(), 2u) << sent.dump();
  EXPECT_EQ(sent[0]["recipient"], "boss@example.com");
  const std::string mail = sent[0]["body"].get<std::string>();
  // The body carries the sample order data as "key: value" text, so finding these pieces shows
  // that the request's order_data came through.
  for (const char* fact : {"Operation: VOID", "daily_seq: 999", "grand_total: 12.5", "store_name: Test Store"})
    EXPECT_NE(mail.find(fact), std::string::npos) << fact << " in " << mail;
  EXPECT_EQ(sent[1]["channel"], "sms");
  EXPECT_EQ(sent[1]["body"], "Test VOID notification — Order #999, $12.50");

  EXPECT_TRUE(page->logsLoading()) << "the log waits for its tab";
  // Index 2 is the log tab, and selecting it is what starts the log's load.
  page->tabs()->setCurrentIndex(2);
  waitUntil([&] { return !page->logsLoading(); });
  ASSERT_EQ(page->logs().size(), 1u) << "one e-mail, no SMS";
  EXPECT_EQ(page->logs()[0]["recipient"], "boss@example.com");
  EXPECT_EQ(page->logs()[0]["email_type"], "order_operation");
  EXPECT_EQ(page->logs()[0]["points_used"], 0);
  EXPECT_EQ(page->logsContent()->findChild<QLabel*>("logStatus")->text(), "SENT");
  EXPECT_FALSE(page->logsContent()->findChild<QLabel*>("logTime")->text().isEmpty());
}

TEST_F(MessagingPage, TemplatesListByChannelAndSaveAsTheSenderReadsThem) {
  // One template per case: an e-mail without a label, titled by its id; an SMS with a label and a
  // leftover subject; and one with no channel, which belongs to neither group.
  open(Json{{"templates",
             {{"order_ready", {{"channel", "email"}, {"subject", "Ready"}, {"body", "<p>Hi  <b>there</b></p>"}}},
              {"ready_sms", {{"label", "Ready SMS"}, {"channel", "sms"}, {"subject", "stray"}, {"body", "Ready"},
                             {"is_active", true}}},
              {"no_channel", {{"body", "x"}}}}}});
  page->tabs()->setCurrentIndex(1);
  EXPECT_EQ(templateTitles(), (std::vector<QString>{"order_ready", "Ready SMS"})) << "no channel is listed nowhere";
  // The first preview belongs to the e-mail: its tags are gone and its two spaces are folded into
  // one.
  EXPECT_EQ(page->templatesContent()->findChild<QLabel*>("templatePreview")->text(), "Hi there");
  QWidget* card = page->templatesContent()->findChild<QWidget*>("templateCard_order_ready");
  ASSERT_TRUE(card);
  QCheckBox* active = card->findChild<QCheckBox*>("templateActive");
  EXPECT_FALSE(active->isChecked()) << "without is_active the sender skips it";
  EXPECT_FALSE(doc().curr({"data", "templates", "order_ready"}).contains("is_active")) << "nothing stored until switched";
  // The click is the first thing to write is_active; merely showing the card stored nothing.
  active->click();
  settleAdminPage();
  EXPECT_EQ(doc().curr({"data", "templates", "order_ready", "is_active"}), true);

  // Both the subject answered here and the stored "stray" must end up as null, since the channel
  // is SMS. The trailing space of the body is kept on purpose to show that bodies are not trimmed.
  editorAnswer = std::make_pair(QStringLiteral("ignored"), QStringLiteral("Your order is ready "));
  page->_editTemplate("ready_sms", doc().getTemplate("ready_sms"));
  settleAdminPage();
  EXPECT_EQ(editorTitles, QStringList{"Edit: Ready SMS"});
  const Json saved = doc().curr({"data", "templates", "ready_sms"});
  EXPECT_TRUE(saved["subject"].is_null()) << "an SMS has no subject";
  EXPECT_EQ(saved["body"], "Your order is ready ");
  EXPECT_EQ(saved["is_active"], true);
  EXPECT_EQ(page->lastSnack(), "Template saved");
}

TEST_F(MessagingPage, DefaultTemplatesComeFromTheSeedAllSwitchedOff) {
  // Starts from an empty document, so every template found later came from the load button.
  open();
  page->tabs()->setCurrentIndex(1);
  QPushButton* load = page->templatesContent()->findChild<QPushButton*>("loadDefaultTemplates");
  ASSERT_TRUE(load);
  load->click();
  settleAdminPage();
  EXPECT_EQ(page->lastSnack(), "Default templates loaded");
  const Json templates = doc().curr({"data", "templates"});
  for (const char* id : {"order_confirmed", "order_preparing", "order_ready", "order_completed"}) {
    ASSERT_TRUE(templates.contains(id)) << id;
    EXPECT_EQ(templates[id]["channel"], "email");
    EXPECT_EQ(templates[id]["is_active"], false) << "no guest notices unasked";
    ASSERT_TRUE(templates.contains(std::string(id) + "_sms")) << id;
    EXPECT_EQ(templates[std::string(id) + "_sms"]["channel"], "sms");
  }
  // Four order states, each with an e-mail and an SMS template, make eight.
  EXPECT_EQ(page->templates().size(), 8u);
  for (QCheckBox* active : page->templatesContent()->findChildren<QCheckBox*>("templateActive"))
    EXPECT_FALSE(active->isChecked());
}

// Calls the send function directly, without opening the page, to check how the sender fills
// placeholders in a body given with the request.
TEST_F(MessagingPage, AGivenBodyHasItsPlaceholdersFilledAsText) {
  // The customer name holds tags and an ampersand, which must arrive escaped, as text rather than
  // markup. The unknown placeholder has no entry in order_data and must stay as written.
  Json body{{"type", "campaign"},
            {"store_id", storeId.toStdString()},
            {"to", Json::array({"ann@example.com"})},
            {"subject", "Order #{{daily_seq}}"},
            {"body", "<p>Hi {{customer_name}}, {{unknown}}</p>"},
            {"order_data", {{"daily_seq", 12}, {"customer_name", "<b>Ann</b> & co"}}}};
  const auto reply = awaitTask(member->client->functions().invoke("send-email", body));
  ASSERT_TRUE(reply.ok());
  const Json sent = outbox();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"], "<p>Hi &lt;b&gt;Ann&lt;/b&gt; &amp; co, {{unknown}}</p>");
  // Comparing the whole result also proves that the send left exactly one log row.
  const Json log = harness().query("SELECT status, email_type FROM app_public.email_log WHERE store_id = $1::uuid", {storeId});
  EXPECT_EQ(log, Json::parse(R"([{"status":"sent","email_type":"campaign"}])"));
}

}  // namespace
}  // namespace kestrio
