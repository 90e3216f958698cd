/*
 * Drives the receipt step through its real widgets with a fake sender in place of the delivery
 * service. The fixture's make() builds a step on a shared page and hands it a sender that records
 * each call and fails on demand through `failures`. The tests click buttons, type into fields and
 * then compare the mode, the drawn texts and the recorded calls. Because the section is rebuilt on
 * each change of mode, they fetch its controls again through the accessors instead of keeping
 * pointers.
 */
#include "app/apps/online_order/widgets/receipt_step.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/widgets/sms_disclosure.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// One call as it reached the fake sender, whether it then succeeded or failed.
struct ReceiptStepSent {
  bool isEmail;
  QString to, storeId, storeName;
  Json order;
};

struct ReceiptStepFixture : ::testing::Test {
  std::vector<ReceiptStepSent> sent;
  std::vector<QString> failures;  // each send takes the next; empty text: success
  int done = 0;
  QWidget page;

  // A delivery order with each optional row filled, so the confirmation draws all of them. A null
  // `seq` stands for an order without a number.
  online_receipt::OrderReceiptData data(std::optional<std::int64_t> seq = 603, const char* method = "card") {
    online_receipt::OrderReceiptData r;
    // The last figure is the total of the line, not the price of one: 9.0 + 2.5 gives the subtotal
    // of 11.5.
    r.items = {{"Ramen", 2, 9.0}, {"Tea", 1, 2.5}};
    r.subtotal = 11.5;
    r.discount = 1.0;
    r.fees = {{"Delivery Fee", 3.0}};
    r.cashDiscount = 0.5;
    r.tax = 0.9;
    r.tip = 2.0;
    r.total = 15.9;
    r.paymentMethod = method;
    r.kind = "delivery";
    r.storeId = "s1";
    r.storeName = "Noodle Bar";
    r.dailySeq = seq;
    r.order = Json{{"uuid", "o1"}, {"daily_seq", seq ? Json(*seq) : Json()}};
    r.isAsap = true;
    r.deliveryAddress = "12 Oak Ave, Springfield";
    r.storePhone = "555-0100";
    return r;
  }
  // `verified` becomes the customer's e-mail address. The step is a child of `page` but owned by
  // the returned pointer; a test's local step is destroyed before the fixture's page, and its
  // destructor takes it off the page, so it is not deleted twice.
  std::unique_ptr<OnlineOrderReceiptStep> make(online_receipt::OrderReceiptData r, bool email = true, bool text = true,
                                               std::optional<QString> verified = std::nullopt) {
    OnlineOrderReceiptStep::Inputs in;
    in.receiptData = std::move(r);
    in.onOrderDone = [this] { ++done; };
    in.emailReceipt = email;
    in.textReceipt = text;
    in.customerEmail = std::move(verified);
    OnlineOrderReceiptStep::Deps d;
    d.websiteBase = "https://kestrio.app";
    d.send = [this](bool isEmail, QString to, Json order, QString storeId, QString storeName) -> QCoro::Task<> {
      // Makes the send really suspend. Without a wait the coroutine could finish within the click,
      // and the sending mode could not be observed.
      co_await QCoro::sleepFor(std::chrono::milliseconds(1));
      // Recorded before a failure is thrown, so failed sends count in `sent` as well.
      sent.push_back({isEmail, to, storeId, storeName, order});
      // Takes the first entry off the list, so {"x"} fails the first send and lets the second
      // through. An empty list means success.
      const QString failure = failures.empty() ? QString() : failures.front();
      if (!failures.empty()) failures.erase(failures.begin());
      if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    };
    auto s = std::make_unique<OnlineOrderReceiptStep>(std::move(in), std::move(d), &page);
    s->resize(420, 900);
    page.show();
    s->show();
    // Lets the show events and the deferred focus call run before the test acts.
    QCoreApplication::processEvents();
    return s;
  }
  // Two passes, so that events posted during the first are handled as well.
  static void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
};

// Covers which receipts the store offers, with and without a known address. The address opens the
// e-mail input when e-mail is on; with e-mail off it is ignored and the step stays at choose.
TEST_F(ReceiptStepFixture, StartAndSectionBySettings) {
  struct Case {
    const char* name;
    bool email, text;
    std::optional<QString> verified;
    bool section;
    OnlineOrderReceiptStep::Mode mode;
    bool emailButton, textButton;
  } cases[] = {
      {"a verified address opens the e-mail input", true, true, QString("ada@example.com"), true,
       OnlineOrderReceiptStep::Mode::email, false, false},
      {"no address: both offers", true, true, std::nullopt, true, OnlineOrderReceiptStep::Mode::choose, true, true},
      {"e-mail off: Text only, also with an address", false, true, QString("ada@example.com"), true,
       OnlineOrderReceiptStep::Mode::choose, false, true},
      {"text off: Email only", true, false, std::nullopt, true, OnlineOrderReceiptStep::Mode::choose, true, false},
      {"both off: no section", false, false, QString("ada@example.com"), false, OnlineOrderReceiptStep::Mode::choose,
       false, false},
  };
  for (const Case& c : cases) {
    // Names the failing row of the table in the output.
    SCOPED_TRACE(c.name);
    auto s = make(data(), c.email, c.text, c.verified);
    EXPECT_EQ(s->receiptSection() != nullptr, c.section);
    EXPECT_EQ(s->mode(), c.mode);
    // The two offer buttons exist in the choose mode alone, so a step that opens on the e-mail
    // input has neither.
    EXPECT_EQ(s->emailButton() != nullptr, c.emailButton);
    EXPECT_EQ(s->textButton() != nullptr, c.textButton);
    if (c.mode == OnlineOrderReceiptStep::Mode::email) {
      ASSERT_TRUE(s->contactField());
      EXPECT_EQ(s->contactField()->text(), "ada@example.com");
    }
  }
}

TEST_F(ReceiptStepFixture, ConfirmationLines) {
  auto card = make(data());
  ASSERT_TRUE(card->orderNumberLabel());
  EXPECT_EQ(card->orderNumberLabel()->text(), "Order #603");
  EXPECT_EQ(card->paymentStatusLabel()->text(), "Payment received");
  EXPECT_TRUE(card->paymentLine()->text().endsWith("Credit Card"));
  // The amounts are the line totals unchanged: 2 Ramen read $9.00, not $18.00.
  const std::vector<QString> items{"2x Ramen $9.00", "1x Tea $2.50"};
  EXPECT_EQ(card->itemLines(), items);
  // Compared as a whole, which checks the order of the rows as well as their texts.
  const std::vector<std::pair<QString, QString>> totals{
      {"Subtotal", "$11.50"}, {"Discount", "-$1.00"}, {"Delivery Fee", "$3.00"}, {"Cash Discount", "$0.50"},
      {"Tax", "$0.90"},       {"Tip", "$2.00"},       {"Total", "$15.90"}};
  EXPECT_EQ(card->totals(), totals);
  card->closeButton()->click();
  EXPECT_EQ(done, 1);

  // No number, 0 and -1 must all leave the order line out.
  for (std::optional<std::int64_t> seq : {std::optional<std::int64_t>(), std::optional<std::int64_t>(0),
                                          std::optional<std::int64_t>(-1)}) {
    auto cash = make(data(seq, "cash"));
    // On a failure 99 stands for the missing number, which sets it apart from the 0 and -1 cases.
    EXPECT_EQ(cash->orderNumberLabel(), nullptr) << seq.value_or(99);
    EXPECT_EQ(cash->paymentStatusLabel()->text(), "Pay when you receive your order");
    EXPECT_TRUE(cash->paymentLine()->text().endsWith("Pay in Store"));
  }
}

// A guest line holds its count, not a qty: the confirmation shows and totals it.
TEST_F(ReceiptStepFixture, GuestLinesByCount) {
  // The first line gives its count as text and its price as a number, 2 x 4.5 = 9.00. The second
  // has no count and is taken as one, with its name under "item_name" and its price as text.
  // Together they make the 12.00 of the order.
  const Json order{{"kind", "pickup"},
                   {"data",
                    {{"details", Json::array({Json{{"name", "Udon"}, {"count", "2"}, {"price", 4.5}},
                                              Json{{"item_name", "Miso"}, {"price", "3.00"}}})},
                     {"order", {{"sub_total", "12.00"}, {"balance", "12.00"}}}}}};
  // Goes through captureReceipt() instead of data(), as the reading of these lines happens there.
  auto s = make(online_receipt::captureReceipt(order, Json{{"name", "Noodle Bar"}}, "s1", "cash"));
  const std::vector<QString> items{"2x Udon $9.00", "1x Miso $3.00"};
  EXPECT_EQ(s->itemLines(), items);
}

TEST_F(ReceiptStepFixture, EmailChipsSendAndAFailureKeepsTheText) {
  auto s = make(data());
  s->emailButton()->click();
  ASSERT_EQ(s->mode(), OnlineOrderReceiptStep::Mode::email);
  ASSERT_EQ(s->chips().size(), 4u);
  // The typed domain must give way to the chip's, not stay in front of it.
  QTest::keyClicks(s->contactField(), "ada@old.org");
  s->chips()[0]->click();
  EXPECT_EQ(s->contactField()->text(), "ada" + OnlineOrderReceiptStep::emailDomains()[0]) << "the domain is replaced";
  // Without an "@" the chip appends its domain, after trimming the spaces around the name.
  s->contactField()->setText(" bo ");
  s->chips()[1]->click();
  EXPECT_EQ(s->contactField()->text(), "bo" + OnlineOrderReceiptStep::emailDomains()[1]);

  // A single entry: the first send fails with this text and the second succeeds.
  failures = {"upload failed: bucket receipts"};
  s->sendButton()->click();
  // Checked with no event loop pass in between, since the mode changes before the send first
  // waits.
  EXPECT_EQ(s->mode(), OnlineOrderReceiptStep::Mode::sending);
  EXPECT_EQ(s->sectionText(), "Sending receipt...");
  ASSERT_TRUE(testing::waitUntil([&] { return s->mode() == OnlineOrderReceiptStep::Mode::email; }));
  ASSERT_TRUE(s->errorLabel());
  EXPECT_EQ(s->errorLabel()->text(), "upload failed: bucket receipts");
  EXPECT_FALSE(s->errorLabel()->isHidden());
  // The field is a new widget by now; its text comes back from the step's stored copy.
  EXPECT_EQ(s->contactField()->text(), "bo" + OnlineOrderReceiptStep::emailDomains()[1]);

  s->sendButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return s->mode() == OnlineOrderReceiptStep::Mode::sent; }));
  // Two entries, because the failed send was recorded too. The second one is the retry.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[1].isEmail);
  EXPECT_EQ(sent[1].to, "bo" + OnlineOrderReceiptStep::emailDomains()[1]);
  EXPECT_EQ(sent[1].storeId, "s1");
  EXPECT_EQ(sent[1].storeName, "Noodle Bar");
  EXPECT_EQ(sent[1].order["uuid"], "o1");
  // An icon glyph comes before the words, so just the ending is compared.
  EXPECT_TRUE(s->sectionText().endsWith("Receipt sent!"));
  EXPECT_EQ(s->sendButton(), nullptr) << "sent is final";
}

TEST_F(ReceiptStepFixture, TextWaitsForTheConsentAndBackUnticksIt) {
  auto s = make(data());
  s->textButton()->click();
  ASSERT_EQ(s->mode(), OnlineOrderReceiptStep::Mode::sms);
  QTest::keyClicks(s->contactField(), "5551234567");
  EXPECT_FALSE(s->sendButton()->isEnabled());
  // Return bypasses the disabled button, so this checks the guard on the key itself.
  QTest::keyClick(s->contactField(), Qt::Key_Return);
  settle();
  EXPECT_TRUE(sent.empty()) << "the submit key waits for the consent too";

  ASSERT_TRUE(s->consentRow());
  s->consentRow()->findChild<QCheckBox*>()->click();
  EXPECT_TRUE(s->smsConsent());
  EXPECT_TRUE(s->sendButton()->isEnabled());
  // Back has to drop both the number and the consent; the lines below open the text input again
  // and expect it as new.
  s->backButton()->click();
  EXPECT_EQ(s->mode(), OnlineOrderReceiptStep::Mode::choose);
  EXPECT_FALSE(s->smsConsent());
  s->textButton()->click();
  EXPECT_EQ(s->contactField()->text(), "") << "the field is cleared";
  EXPECT_FALSE(s->sendButton()->isEnabled());
  EXPECT_FALSE(s->consentRow()->value());

  // The surrounding spaces stay in the field and are removed when the receipt is sent.
  QTest::keyClicks(s->contactField(), " 5551234567 ");
  s->consentRow()->findChild<QCheckBox*>()->click();
  s->sendButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return s->mode() == OnlineOrderReceiptStep::Mode::sent; }));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].isEmail);
  EXPECT_EQ(sent[0].to, "5551234567") << "trimmed";
}

TEST_F(ReceiptStepFixture, NothingToSendDoesNothing) {
  auto s = make(data());
  s->emailButton()->click();
  // In e-mail mode the button is enabled even for an empty field, so the click does reach
  // sendReceipt(), which returns before changing the mode.
  s->sendButton()->click();
  settle();
  EXPECT_EQ(s->mode(), OnlineOrderReceiptStep::Mode::email) << "an empty field";
  online_receipt::OrderReceiptData noOrder = data();
  noOrder.order.reset();
  // The address fills the field, so the missing order is what stops this send.
  auto n = make(std::move(noOrder), true, true, QString("ada@example.com"));
  n->sendButton()->click();
  settle();
  EXPECT_EQ(n->mode(), OnlineOrderReceiptStep::Mode::email) << "a snapshot without the order";
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace kestrio
