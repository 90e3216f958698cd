// The composer offscreen over fixtures: recipients, coupon, fields and the send with its
// dialogs, each answered by the test as a person would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/apps/marketing/campaign_compose.h"
#include "app/apps/marketing/campaign_widgets.h"
#include "app/apps/marketing/test/fake_marketing_remote.h"
#include "app/router/detached_task.h"

namespace kestrio::marketing {
namespace {

using testing::FakeMarketingRemote;

// Bo has no phone and Di no email, so each channel can reach four of the five. Rows in a picker
// count through those four: under email, row 3 is Ed, although index 3 here is Di.
std::vector<Json> composeCustomers() {
  return {{{"name", "Ann"}, {"phone", "5551"}, {"email", "ann@x.test"}},
          {{"name", "Bo"}, {"phone", ""}, {"email", "bo@x.test"}},
          {{"name", "Cy"}, {"phone", "5553"}, {"email", "cy@x.test"}},
          {{"name", "Di"}, {"phone", "5554"}, {"email", ""}},
          {{"name", "Ed"}, {"phone", "5555"}, {"email", "ed@x.test"}}};
}

// A composer whose dialogs are answered by `answer`; every dialog shown is kept.
struct ComposeFixture {
  // Shared with the composer through its deps, so a test can change the rows and the answer after
  // the composer is built and read the recorded calls afterwards.
  std::shared_ptr<FakeMarketingRemote> remote = std::make_shared<FakeMarketingRemote>();
  // Looked up each time a dialog runs, so a test may swap it between two sends. While it is empty,
  // runDialog returns with the dialog unanswered.
  std::function<void(QDialog*)> answer;
  std::vector<QString> asked;  // titles of the questions, in order
  std::unique_ptr<CampaignCompose> compose;
  // What the gallery hands back at the next pick; nullopt means it was dismissed.
  std::optional<QStringList> picked;

  // Passing nullopt makes the customer load fail, while an empty vector is a store that has no
  // customers.
  explicit ComposeFixture(std::optional<std::vector<Json>> customers = composeCustomers()) {
    remote->customerRows = std::move(customers);
    CampaignComposeDeps deps;
    deps.remote = remote;
    deps.storeName = QStringLiteral("Main Street");
    deps.orgId = QStringLiteral("org-1");
    // This lambda and the next hold `this`, so a fixture has to stay where it was built. Message
    // boxes alone are noted in `asked`; pickers reach `answer` without leaving a title.
    deps.runDialog = [this](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) asked.push_back(box->text());
      if (answer) answer(dialog);
    };
    // Reads `picked` at the time of the call and finishes without suspending, so a pick run
    // through runDetached is over when that call returns.
    deps.pickUrls = [this](QWidget*, QString) -> QCoro::Task<std::optional<QStringList>> { co_return picked; };
    compose = std::make_unique<CampaignCompose>(QStringLiteral("store-1"), std::move(deps));
    compose->resize(600, 800);
    // isVisible() is true only inside a shown window, and the checks on the subject field and the
    // coupon chip rely on it.
    compose->show();
    // Recipient counts and the send button depend on the loaded customers, so no test body starts
    // before that. It is EXPECT because a fatal gtest assertion cannot be used in a constructor.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !compose->loading(); }, 2000));
  }
  // Questions are answered with the button of that text.
  void answerWith(const QString& yes) {
    // `yes` is captured by value, as the lambda outlives this call. The text must match exactly: a
    // box without such a button, or a dialog that is no message box, is left unanswered.
    answer = [yes](QDialog* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      if (!box) return;
      for (QAbstractButton* b : box->buttons())
        if (b->text() == yes) b->click();
    };
  }
  void write(const QString& subject, const QString& message) {
    compose->subjectField()->setText(subject);
    compose->messageField()->setPlainText(message);
  }
  // Goes through a real click, so a disabled button sends nothing. The wait ends at the first new
  // call or once the composer is idle, which lets a cancelled send return early. It can return
  // while the answer is still being handled, so tests that look at the outcome also wait for
  // sending() to be false.
  void send() {
    // Counted before the click, because the click itself may already make the call.
    const size_t before = remote->invoked.size();
    QTest::mouseClick(compose->sendButton(), Qt::LeftButton);
    QTest::qWaitFor([&] { return remote->invoked.size() > before || !compose->sending(); }, 1000);
  }
  // Recipients of the latest call only, in the order they were sent; empty when nothing was
  // called.
  std::vector<std::string> sentTo() const {
    return remote->invoked.empty() ? std::vector<std::string>{}
                                   : remote->invoked.back().body["to"].get<std::vector<std::string>>();
  }
};

// Sent again after a lost answer, the campaign carries the key of the first try; a new
// campaign after an answer has a key of its own.
TEST(CampaignCompose, ASendRetriedAfterALostAnswerKeepsItsKey) {
  ComposeFixture f;
  f.answerWith(QStringLiteral("Send Campaign"));
  f.write(QStringLiteral("Hello"), QStringLiteral("Hi {{customer_name}}"));
  // A false first field is a call that failed, so the composer cannot know whether the campaign
  // went out.
  f.remote->answer = MarketingCall{false, Json(), QStringLiteral("the connection was lost")};
  f.send();
  // The first answer has to be handled before the second click, or the composer would still be
  // sending.
  QTest::qWaitFor([&] { return !f.compose->sending(); }, 1000);
  f.remote->answer = MarketingCall{true, Json{{"success", true}, {"sent", 4}, {"failed", 0}}, {}};
  // Nothing is written again here: the failed try left subject and message in place, so this is
  // the same request.
  f.send();
  QTest::qWaitFor([&] { return !f.compose->sending(); }, 1000);
  ASSERT_EQ(f.remote->invoked.size(), 2u);
  const Json key = f.remote->invoked[0].body["campaign_key"];
  // Without this check two missing keys would both be null and compare equal below.
  ASSERT_TRUE(key.is_string() && !key.get<std::string>().empty());
  EXPECT_EQ(f.remote->invoked[1].body["campaign_key"], key);

  // The answered send cleared the fields, so the identical text is entered anew.
  f.write(QStringLiteral("Hello"), QStringLiteral("Hi {{customer_name}}"));
  f.send();
  ASSERT_EQ(f.remote->invoked.size(), 3u);
  EXPECT_NE(f.remote->invoked[2].body["campaign_key"], key) << "answered, the same text again is a new campaign";
}

TEST(CampaignCompose, SwitchingChannelEmptiesTheSelectionAndCountsThatChannelsCustomers) {
  ComposeFixture f;
  EXPECT_EQ(f.compose->recipientsText()->text(), QStringLiteral("4 customers (all)"));
  f.answer = [](QDialog* dialog) {
    auto* picker = qobject_cast<RecipientPickerDialog*>(dialog);
    // Ticks Ann, Bo and Cy, the first three customers with an email.
    for (int i : {0, 1, 2}) picker->row(i)->click();
    picker->accept();
  };
  f.compose->_showRecipientPicker();
  EXPECT_EQ(f.compose->recipientsText()->text(), QStringLiteral("3 / 4 selected"));
  QTest::mouseClick(f.compose->findChild<QPushButton*>(QStringLiteral("campaignChannelSms")), Qt::LeftButton);
  EXPECT_TRUE(f.compose->selection().empty());
  EXPECT_EQ(f.compose->recipientsText()->text(), QStringLiteral("4 customers (all)"));
  // Four again, but not the same four: Di comes in by her phone and Bo drops out.
  EXPECT_EQ(f.compose->_eligibleRecipients().size(), 4u);
  EXPECT_FALSE(f.compose->subjectField()->isVisible());
}

TEST(CampaignCompose, NothingSelectedSendsToEveryoneAndTickingOrderIsTheSendOrder) {
  ComposeFixture f;
  QString okText;
  // Only reads the button and neither accepts nor rejects, which the composer must treat as a
  // dismissal. With nothing ticked the button still counts all four, since no selection means
  // everyone.
  f.answer = [&](QDialog* dialog) {
    if (auto* picker = qobject_cast<RecipientPickerDialog*>(dialog)) okText = picker->okButton()->text();
  };
  f.compose->_showRecipientPicker();  // dismissed: nothing changes
  EXPECT_EQ(okText, QStringLiteral("OK (4)"));
  EXPECT_TRUE(f.compose->selection().empty());

  f.answerWith(QStringLiteral("Send Campaign"));
  f.write(QStringLiteral("Hello"), QStringLiteral("Hi {{customer_name}}"));
  f.send();
  ASSERT_EQ(f.remote->invoked.size(), 1u);
  EXPECT_EQ(f.remote->invoked[0].function, QStringLiteral("send-email"));
  // Customer order without Di, who has no email.
  EXPECT_EQ(f.sentTo(), (std::vector<std::string>{"ann@x.test", "bo@x.test", "cy@x.test", "ed@x.test"}));
  EXPECT_EQ(f.asked, (std::vector<QString>{QStringLiteral("Send Campaign")}));

  // Ed, then Ann, then Cy; "Select All" and "Deselect All" on the way leave the order.
  f.answer = [&](QDialog* dialog) {
    if (auto* picker = qobject_cast<RecipientPickerDialog*>(dialog)) {
      // Ticking all and then none must leave no trace. If the order of "Select All" survived, the
      // send would start with Ann instead of Ed.
      picker->allButton()->click();
      EXPECT_EQ(picker->allButton()->text(), QStringLiteral("Deselect All"));
      picker->allButton()->click();
      for (int i : {3, 0, 2}) picker->row(i)->click();
      EXPECT_EQ(picker->okButton()->text(), QStringLiteral("OK (3)"));
      picker->okButton()->click();
      return;
    }
    // One answer serves both the picker and the later confirmation; the picker branch has
    // returned, so this dialog is the message box.
    auto* box = qobject_cast<QMessageBox*>(dialog);
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QStringLiteral("Send Campaign")) b->click();
  };
  f.compose->_showRecipientPicker();
  f.write(QStringLiteral("Hello"), QStringLiteral("Hi"));
  f.send();
  EXPECT_EQ(f.sentTo(), (std::vector<std::string>{"ed@x.test", "ann@x.test", "cy@x.test"}));
}

TEST(CampaignCompose, CustomersThatFailToLoadAreSaidNotShownAsNone) {
  {
    // The inner block ends this fixture before the next one is built. A failed load gives the same
    // zero count as an empty store, so the snack is what tells the two apart.
    ComposeFixture f(std::nullopt);
    EXPECT_EQ(f.compose->lastSnack(), QStringLiteral("Failed to load customers"));
    EXPECT_EQ(f.compose->recipientsText()->text(), QStringLiteral("0 customers (all)"));
    EXPECT_FALSE(f.compose->sendButton()->isEnabled());
  }
  ComposeFixture none(std::vector<Json>{});
  EXPECT_TRUE(none.compose->lastSnack().isEmpty()) << "a store without customers is no failure";
}

TEST(CampaignCompose, SubjectIsNeededForEmailOnly) {
  ComposeFixture f;
  f.answerWith(QStringLiteral("Send Campaign"));
  f.write(QString(), QStringLiteral("Hi"));
  EXPECT_FALSE(f.compose->sendButton()->isEnabled());
  // Blanks alone count as no subject.
  f.compose->subjectField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(f.compose->sendButton()->isEnabled());
  // Calls the send directly, past the disabled button, to show that _send makes the check itself.
  runDetached(f.compose->_send());
  EXPECT_TRUE(f.remote->invoked.empty());
  // The message is unchanged and the subject still holds only blanks; switching to SMS alone makes
  // the campaign sendable.
  f.compose->setChannel(_Channel::sms);
  EXPECT_TRUE(f.compose->sendButton()->isEnabled());
  f.send();
  ASSERT_EQ(f.remote->invoked.size(), 1u);
  EXPECT_EQ(f.remote->invoked[0].function, QStringLiteral("send-sms"));
  EXPECT_FALSE(f.remote->invoked[0].body.contains("subject"));
  EXPECT_FALSE(f.remote->invoked[0].body.contains("type"));
  // Phones instead of emails: Bo is skipped and Di is included.
  EXPECT_EQ(f.sentTo(), (std::vector<std::string>{"5551", "5553", "5554", "5555"}));
  f.write(QString(), QStringLiteral("   "));
  EXPECT_FALSE(f.compose->sendButton()->isEnabled());
}

TEST(CampaignCompose, CouponLimitIsAskedOnlyWhenFewerRedemptionsRemainThanRecipients) {
  // 10 allowed less 8 redeemed leaves 2.
  const Json coupon{{"id", "c-1"}, {"code", "SAVE5"}, {"name", "Spring"}, {"type", "dollar"}, {"value", 5},
                    {"max_redemptions", 10}, {"redeemed_count", 8}};
  struct Case {
    const char* name;
    std::vector<Json> customers;
    std::vector<QString> asked;
  };
  std::vector<Json> five = composeCustomers();
  // Gives Bo a phone, so every customer in a case is an SMS recipient and customers.size() is the
  // expected number in both dialogs.
  five[1]["phone"] = "5552";
  // Two redemptions remain: as many recipients go straight to the confirmation.
  const Case cases[] = {
      {"five recipients", five, {QStringLiteral("Coupon Limit"), QStringLiteral("Send Campaign")}},
      {"three recipients", {five.begin(), five.begin() + 3},
       {QStringLiteral("Coupon Limit"), QStringLiteral("Send Campaign")}},
      {"two recipients", {five.begin(), five.begin() + 2}, {QStringLiteral("Send Campaign")}},
  };
  for (const Case& c : cases) {
    ComposeFixture f(c.customers);
    f.compose->setChannel(_Channel::sms);
    f.compose->attachCoupon(coupon);
    QString confirmation;
    f.answer = [&](QDialog* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      if (box->text() == QStringLiteral("Coupon Limit"))
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("This coupon only has 2 redemptions remaining but you are sending to %1 "
                                 "recipients. Continue?")
                      .arg(c.customers.size()));
      else
        confirmation = box->informativeText();
      // A coupon's code is typed by people: it shows as text, never as markup.
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("Coupon:"))) EXPECT_EQ(label->textFormat(), Qt::PlainText);
      // Answers whichever question is open: "Continue" on the limit, "Send Campaign" on the
      // confirmation.
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Continue") || b->text() == QStringLiteral("Send Campaign")) b->click();
    };
    f.write(QString(), QStringLiteral("Use {{coupon_code}}"));
    f.send();
    EXPECT_EQ(f.asked, c.asked) << c.name;
    // The amount comes from type "dollar" and value 5, written with two decimals.
    EXPECT_EQ(confirmation,
              QStringLiteral("Send to %1 recipients?\n\nCoupon: SAVE5 ($5.00 Off)").arg(c.customers.size()))
        << c.name;
    ASSERT_EQ(f.remote->invoked.size(), 1u) << c.name;
    EXPECT_EQ(f.remote->invoked[0].body["coupon_id"], "c-1");
    EXPECT_EQ(f.remote->invoked[0].body["org_id"], "org-1");
  }
  // Cancelling the limit question sends nothing.
  ComposeFixture f(five);
  f.compose->setChannel(_Channel::sms);
  f.compose->attachCoupon(coupon);
  // Five recipients against two redemptions bring up the limit first; cancelling there must also
  // keep the confirmation from appearing.
  f.answerWith(QStringLiteral("Cancel"));
  f.write(QString(), QStringLiteral("Hi"));
  f.send();
  EXPECT_EQ(f.asked, (std::vector<QString>{QStringLiteral("Coupon Limit")}));
  EXPECT_TRUE(f.remote->invoked.empty());
}

TEST(CampaignCompose, TheAnswerDecidesWhatStaysForAnotherTry) {
  // It has no max_redemptions, so no limit question comes up and the one button answered below is
  // enough.
  const Json coupon{{"id", "c-1"}, {"code", "SAVE5"}, {"type", "free"}};
  struct Case {
    const char* name;
    MarketingCall answer;
    const char* snack;
    bool cleared;
  };
  // Each answer holds whether the call worked, its data and its error text. One delivered message
  // or more clears the form; a refusal, zero deliveries, data that is no object, or a failed call
  // keeps everything for another try.
  const Case cases[] = {
      {"refused without error", {true, Json{{"success", false}}, {}}, "Error: Unknown error", false},
      {"none delivered", {true, Json{{"sent", 0}, {"failed", 4}}, {}}, "Campaign sent: 0 delivered, 4 failed", false},
      {"two delivered", {true, Json{{"sent", 2}, {"failed", 0}}, {}}, "Campaign sent: 2 delivered, 0 failed", true},
      {"a number", {true, Json(3), {}}, "Unexpected response", false},
      {"the call failed", {false, Json(), QStringLiteral("network down")}, "Error: network down", false},
  };
  for (const Case& c : cases) {
    ComposeFixture f;
    f.remote->answer = c.answer;
    f.answerWith(QStringLiteral("Send Campaign"));
    f.compose->attachCoupon(coupon);
    f.write(QStringLiteral("Hello"), QStringLiteral("Hi"));
    f.send();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.compose->sending(); }, 1000)) << c.name;
    EXPECT_EQ(f.compose->lastSnack().toStdString(), c.snack) << c.name;
    EXPECT_EQ(f.compose->subjectField()->text().isEmpty(), c.cleared) << c.name;
    EXPECT_EQ(f.compose->messageField()->toPlainText().isEmpty(), c.cleared) << c.name;
    // The coupon goes and stays together with the text, while the channel is kept in every case.
    EXPECT_EQ(f.compose->coupon().has_value(), !c.cleared) << c.name;
    EXPECT_EQ(f.compose->channel(), _Channel::email) << c.name;
  }
}

TEST(CampaignCompose, PlaceholdersAndPicturesGoInAtTheCursor) {
  ComposeFixture f;
  QPlainTextEdit* message = f.compose->messageField();
  message->setPlainText(QStringLiteral("Hello  friends"));
  QTextCursor cursor = message->textCursor();
  // Position 6 lies between the two spaces. The placeholder is 14 characters long, so the cursor
  // must end at 20, right behind it.
  cursor.setPosition(6);
  message->setTextCursor(cursor);
  f.compose->_insertPlaceholder(QStringLiteral("{{store_name}}"));
  EXPECT_EQ(message->toPlainText(), QStringLiteral("Hello {{store_name}} friends"));
  EXPECT_EQ(message->textCursor().position(), 6 + 14);

  // A selection keeps its text; the insert goes at its base.
  cursor.setPosition(0);
  // Selects "Hello" with the anchor at 0 and the cursor at 5. Inserting at the cursor would give
  // "HelloX", and a plain insert over the selection would lose the word.
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  message->setTextCursor(cursor);
  f.compose->_insertPlaceholder(QStringLiteral("X"));
  EXPECT_EQ(message->toPlainText(), QStringLiteral("XHello {{store_name}} friends"));

  f.picked = QStringList{QStringLiteral("http://g/1.png"), QStringLiteral("http://g/2.png")};
  message->setPlainText(QStringLiteral("A"));
  // setPlainText leaves the cursor at the start, which would put the pictures before the "A".
  message->moveCursor(QTextCursor::End);
  runDetached(f.compose->_pickGalleryImages());
  EXPECT_EQ(message->toPlainText(), QStringLiteral("A<img src=\"http://g/1.png\" style=\"max-width:100%;\" />\n"
                                                   "<img src=\"http://g/2.png\" style=\"max-width:100%;\" />"));
  // A dismissed gallery and an empty choice must both insert nothing, so the count stays at the
  // two tags from before.
  f.picked = std::nullopt;
  runDetached(f.compose->_pickGalleryImages());
  f.picked = QStringList{};
  runDetached(f.compose->_pickGalleryImages());
  EXPECT_EQ(message->toPlainText().count(QStringLiteral("<img")), 2);
}

TEST(CampaignCompose, CouponPickerAttachesTheChosenCouponOrSaysThereIsNone) {
  ComposeFixture f;
  runDetached(f.compose->_showCouponPicker());
  EXPECT_EQ(f.compose->lastSnack(), QStringLiteral("No active coupons available"));
  EXPECT_FALSE(f.compose->coupon());
  f.remote->couponRows = std::vector<Json>{{{"id", "c-1"}, {"code", "A"}, {"type", "free"}},
                                           {{"id", "c-2"}, {"code", "B"}, {"type", "dollar"}, {"value", 5}}};
  f.answer = [](QDialog* dialog) {
    auto* picker = qobject_cast<CouponPickerDialog*>(dialog);
    // A fatal assertion leaves only this lambda, so on a wrong row count nothing is chosen and the
    // check for a coupon below fails too.
    ASSERT_EQ(picker->rows().size(), 2u);
    picker->choose(1);
  };
  runDetached(f.compose->_showCouponPicker());
  ASSERT_TRUE(f.compose->coupon());
  EXPECT_EQ((*f.compose->coupon())["id"], "c-2");
  // Starts false, so a chip that is absent fails the test just like one that is hidden.
  bool couponChip = false;
  for (QPushButton* b : f.compose->insertChips()->findChildren<QPushButton*>())
    if (b->text().contains(QStringLiteral("{{coupon_code}}"))) couponChip = b->isVisible();
  EXPECT_TRUE(couponChip);
  QTest::mouseClick(f.compose->findChild<QToolButton*>(QStringLiteral("campaignRemoveCoupon")), Qt::LeftButton);
  EXPECT_FALSE(f.compose->coupon());
}

}  // namespace
}  // namespace kestrio::marketing
