// The publish dialog's own controls without a backend: the fee rows, the icon and the
// gallery, the hidden payment switch, and what a settings publish would send from them.
#include "app/apps/admin/kestrio_online/publish_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

class PublishControls : public ::testing::Test {
 protected:
  void SetUp() override {
    PublishDialogDeps deps;
    deps.context = f.context.get();
    deps.siteUrl = QStringLiteral("https://o.example");
    deps.snack = [this](const QString& message, std::optional<QColor>, int) { snacks << message; };
    deps.pick = [this](QWidget*, bool multiple) -> QCoro::Task<std::optional<QStringList>> {
      asked << multiple;
      // The answer is read when the pick runs, so a test has to set picked before it clicks the
      // button.
      std::optional<QStringList> answer = picked;
      co_return answer;
    };
    dialog = new PublishDialog(std::move(deps));
    dialog->show();
    settle();
  }
  // The dialog is deleted here because its callbacks write to members of this fixture and must not
  // outlive them.
  void TearDown() override {
    delete dialog;
    settle();
  }
  void settle() {
    settleAdminPage();
    // Objects passed to deleteLater can survive plain event processing outside a running event
    // loop. Without this flush findChildren could still count rows that were already removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Settling first makes counts and indexes match the current rows. The pointers last only until
  // those rows are rebuilt, so tests look widgets up again after a click that changes the list.
  template <class T>
  QList<T*> all(const char* name) {
    settle();
    return dialog->body()->findChildren<T*>(QString::fromLatin1(name));
  }

  AdminPageFixture f;
  PublishDialog* dialog = nullptr;
  QStringList snacks;
  std::optional<QStringList> picked;
  QList<bool> asked;
};

TEST_F(PublishControls, FeeRowsEditTheirEntriesAsTyped) {
  EXPECT_EQ(all<QLabel>("noFees").size(), 1);
  dialog->body()->findChild<QPushButton*>("addFee")->click();
  dialog->body()->findChild<QPushButton*>("addFee")->click();
  ASSERT_EQ(all<QWidget>("feeRow").size(), 2);
  EXPECT_TRUE(all<QLabel>("noFees").isEmpty());
  // Typing goes into the second row so that removing the first one later shows whether each row
  // still belongs to its own entry.
  QTest::keyClicks(all<QLineEdit>("feeName")[1], "Bag");
  QTest::keyClicks(all<QLineEdit>("feeValue")[1], "0.1x");
  QComboBox* type = all<QComboBox>("feeType")[1];
  type->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // test emits it by hand.
  emit type->activated(1);
  all<QCheckBox>("feeActive")[1]->click();
  all<QToolButton>("removeFee")[0]->click();
  settle();
  EXPECT_EQ(dialog->values().fees,
            Json::array({Json{{"name", "Bag"}, {"value", "0.1x"}, {"type", "%"}, {"active", false}}}))
      << "the first entry removed, the second kept as typed";
  // "0.1x" is no number and still arrives unchanged, so settingsPayload does not judge amounts.
  EXPECT_EQ(dialog->settingsPayload()["online_fees"], dialog->values().fees);
}

TEST_F(PublishControls, TheIconAndTheGalleryComeFromThePicker) {
  EXPECT_EQ(dialog->body()->findChild<QPushButton*>("pickIcon")->text(), "Select");
  // Two files are offered although one was asked for; the first becomes the icon and the second is
  // dropped.
  picked = QStringList{"https://g/logo.png", "https://g/other.png"};
  dialog->body()->findChild<QPushButton*>("pickIcon")->click();
  settle();
  EXPECT_EQ(asked, QList<bool>{false}) << "one picture";
  EXPECT_EQ(dialog->values().icon, std::optional<QString>("https://g/logo.png"));
  EXPECT_EQ(dialog->body()->findChild<QPushButton*>("pickIcon")->text(), "Change");
  EXPECT_EQ(dialog->settingsPayload()["store_icon"], "https://g/logo.png");
  dialog->body()->findChild<QToolButton*>("removeIcon")->click();
  settle();
  // A removed icon leaves the key out of the payload instead of sending an empty text.
  EXPECT_FALSE(dialog->settingsPayload().contains("store_icon"));

  picked = std::nullopt;
  dialog->body()->findChild<QPushButton*>("pickIcon")->click();
  settle();
  EXPECT_FALSE(dialog->values().icon.has_value()) << "a dismissed picker changes nothing";

  picked = QStringList{"https://g/1.jpg", "https://g/2.jpg"};
  dialog->body()->findChild<QPushButton*>("addPhotos")->click();
  settle();
  EXPECT_EQ(asked.back(), true) << "several pictures";
  ASSERT_EQ(all<QWidget>("galleryTile").size(), 2);
  for (int i = 0; i < 2; ++i) {
    // Index 0 serves both passes, because the remaining tile moves to the front once the first is
    // gone and the dialog has settled.
    all<QToolButton>("removePhoto")[0]->click();
    settle();
  }
  EXPECT_TRUE(dialog->values().gallery.empty());
  EXPECT_EQ(all<QLabel>("noPhotos").size(), 1);
  EXPECT_FALSE(dialog->settingsPayload().contains("store_gallery")) << "an emptied gallery sends no key";
}

TEST_F(PublishControls, AHiddenSwitchKeepsItsValueAndTheFieldsSendWhatIsTyped) {
  // The order matters: this box has to be switched on while it is still there, since turning
  // credit_pay off takes it out of the dialog.
  dialog->body()->findChild<QCheckBox*>("pay_before_order")->click();
  dialog->body()->findChild<QCheckBox*>("credit_pay")->click();
  settle();
  EXPECT_EQ(dialog->body()->findChild<QCheckBox*>("pay_before_order"), nullptr) << "hidden without card payment";
  // The field is emptied first because keyClicks types into whatever text is already there.
  dialog->body()->findChild<QLineEdit*>("tipPresets")->clear();
  QTest::keyClicks(dialog->body()->findChild<QLineEdit*>("tipPresets"), "10, 12");
  QTest::keyClicks(dialog->body()->findChild<QLineEdit*>("cdRate"), "3.5");
  dialog->body()->findChild<QCheckBox*>("cdActive")->click();
  const Json sent = dialog->settingsPayload();
  EXPECT_EQ(sent["pay_before_order"], true);
  EXPECT_EQ(sent["credit_pay"], false);
  EXPECT_EQ(sent["tip_presets"], "10, 12");
  // The name was never typed, so it comes from the values the dialog starts with.
  EXPECT_EQ(sent["online_cd"], (Json{{"name", "Convenience Fee"}, {"rate", "3.5"}, {"active", true}}));
}

// Guests are charged the published fees as they stand: a fee that is no amount, below 0
// or a percent above 100 is refused before anything is sent.
TEST_F(PublishControls, AFeeThatIsNoAmountIsNotPublished) {
  struct Case {
    int type;  // 0 "$", 1 "%"
    const char* value;
    const char* delivery;
    const char* said;
  };
  // "2,50" fails because a comma is no decimal sign here, and 150 is refused only as a percent.
  // The last two cases pass the check, empty texts counting as none, so the publish goes on until
  // it finds no backend.
  const Case cases[] = {
      {0, "-5", "0.00", "Error: Fee \"Bag\": an amount of 0 or more is needed"},
      {0, "2,50", "0.00", "Error: Fee \"Bag\": an amount of 0 or more is needed"},
      {1, "150", "0.00", "Error: Fee \"Bag\": a percent from 0 to 100 is needed"},
      {0, "1.50", "-3", "Error: Delivery fee: an amount of 0 or more is needed"},
      {0, "1.50", "3.00", "Error: no backend"},
      {1, "", "", "Error: no backend"},
  };
  // One row serves all cases, which is why each pass clears the fields before typing. A new fee
  // starts active, and only active fees are checked.
  dialog->body()->findChild<QPushButton*>("addFee")->click();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    QLineEdit* name = all<QLineEdit>("feeName")[0];
    name->clear();
    QTest::keyClicks(name, "Bag");
    QLineEdit* value = all<QLineEdit>("feeValue")[0];
    value->clear();
    QTest::keyClicks(value, c.value);
    QComboBox* type = all<QComboBox>("feeType")[0];
    type->setCurrentIndex(c.type);
    emit type->activated(c.type);
    QLineEdit* delivery = all<QLineEdit>("deliveryFee")[0];
    delivery->clear();
    QTest::keyClicks(delivery, c.delivery);
    settle();
    dialog->body()->findChild<QPushButton*>("publishSettings")->click();
    settle();
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.back(), QString::fromUtf8(c.said));
  }
}

TEST_F(PublishControls, WithoutABackendEachPublishSaysItFailed) {
  dialog->body()->findChild<QPushButton*>("publishSettings")->click();
  settle();
  ASSERT_FALSE(snacks.isEmpty());
  EXPECT_TRUE(snacks.back().startsWith("Error: "));
  // A publish that failed leaves no stamp for its section.
  EXPECT_FALSE(dialog->stamp("settings").has_value());
  f.setData(f.context->documents().menu(), Json());
  // waitFor runs the coroutine to its end, so its message is already in snacks on the next line.
  QCoro::waitFor(dialog->_publishMenu());
  EXPECT_EQ(snacks.back(), "Error: No menu data available");
}

}  // namespace
}  // namespace kestrio
