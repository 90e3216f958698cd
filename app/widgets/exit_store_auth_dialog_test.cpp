// The exit-store code dialog over a station window: it fits and cuts nothing before and
// after the code is sent, at the wide and the narrow width.
#include "app/widgets/exit_store_auth_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include "app/services/otp/one_time_code_client.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/dialog_barrier.h"
#include "app/widgets/widget_test_support.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// An account with a long address; every code is sent.
class ExitStoreCodes final : public OneTimeCodeClient {
 public:
  // refresh() puts this address, in bold, into the dialog's wrapped rich-text line, so its length
  // is what strains the width being checked.
  std::optional<OtpAccount> signedInAccount() const override {
    return OtpAccount{QStringLiteral("night.manager.of.the.noodle.bar@example-restaurant.com"), QString()};
  }
  // A default reply counts as success: after sendCode() the test expects sent() to be true.
  QCoro::Task<OtpReply> sendEmailCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> sendSmsCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> verifyEmailCode(QString, QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> verifySmsCode(QString, QString) override { co_return OtpReply{}; }
};

TEST(ExitStoreDialog, FitsBeforeAndAfterTheCodeIsSentAtTheWideAndTheNarrowWidth) {
  ExitStoreCodes codes;
  // Each width gets its own window and dialog, because a dialog that has already sent its code
  // could not show the state before sending again.
  for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
    QWidget window;
    ui::applyStyle(&window, ui::paletteFor(QStringLiteral("modern")));
    window.resize(size);
    window.show();
    ExitStoreAuthDialog dialog(&codes, &window);
    // The dialog is built directly here, so the styling that showExitStoreAuthDialog() would give
    // it has to be applied by hand.
    ui::applyStyle(&dialog, ui::paletteOf(&window));
    dialog.show();
    for (const bool sent : {false, true}) {
      // Waits for the whole send, so sent() is settled before it is asserted.
      if (sent) QCoro::waitFor(dialog.sendCode());
      // Lets pending show and layout events run first; measured earlier, the geometry could be
      // that of the previous state.
      QCoreApplication::processEvents();
      const std::string where = std::string(sent ? "sent" : "before sending") + " at " + std::to_string(size.width());
      ASSERT_EQ(dialog.sent(), sent) << where;
      EXPECT_LE(dialog.frameGeometry().width(), size.width()) << where;
      const QStringList cut = testing::clippedWidgets(&dialog);
      EXPECT_TRUE(cut.isEmpty()) << where << ":\n" << cut.join("\n").toStdString();
      bool titled = false;
      // Looks for a visible label, since the window title carries the same text and would prove
      // nothing about the dialog's contents.
      for (const QLabel* label : dialog.findChildren<QLabel*>())
        titled = titled || (label->isVisible() && label->text() == QStringLiteral("Confirm Exit Store"));
      EXPECT_TRUE(titled) << where;
    }
  }
}

// As the store home asks it: outlined over the dimmed station, which a tap does not
// close; the dimming goes with the answer. With KESTRIO_SCREENSHOT_DIR set, the station
// with the dialog over it is saved at each width.
TEST(ExitStoreDialog, AsksOverTheDimmedStationWithItsOutline) {
  ExitStoreCodes codes;
  const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
  for (const auto& [size, name] : {std::pair{QSize(1280, 800), "exit_store_dialog_modern.png"},
                                   std::pair{QSize(560, 800), "exit_store_dialog_narrow_modern.png"}}) {
    SCOPED_TRACE(size.width());
    QWidget window;
    ui::applyStyle(&window, ui::paletteFor(QStringLiteral("modern")));
    window.resize(size);
    window.show();
    // The coroutine runs straight away up to its wait for finished, so the open dialog can already
    // be found as a child of the window below.
    testing::Answer<ExitStoreResult> answer(showExitStoreAuthDialog(&window, &codes));
    QCoreApplication::processEvents();
    auto* dialog = window.findChild<ExitStoreAuthDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->styleSheet().contains(QStringLiteral("border: 1px solid"))) << dialog->styleSheet().toStdString();
    auto* barrier = window.findChild<ui::DialogBarrier*>(QStringLiteral("dialogBarrier"));
    ASSERT_NE(barrier, nullptr);
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_EQ(barrier->geometry(), window.rect());
    if (!out.isEmpty()) {
      // The dialog is a window of its own and is missing from the window's grab, so its picture is
      // painted over the centre.
      QPixmap shot = window.grab();
      QPainter painter(&shot);
      const QPixmap over = dialog->grab();
      painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
      painter.end();
      EXPECT_TRUE(shot.save(QDir(out).filePath(QString::fromLatin1(name))));
    }
    // The point lies near the window's corner, on the barrier and clear of the dialog.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible()) << "a tap beside it does not cancel";
    // Escape goes through reject(), which ignores it while a send or check runs; nothing was sent
    // here, so it closes as cancelled.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(answer.given());
    EXPECT_EQ(answer.value(), ExitStoreResult::cancelled);
    // Deletions queued with deleteLater() wait for an event loop, and none is running here, so
    // they are carried out by hand before looking for the barrier.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<ui::DialogBarrier*>(QStringLiteral("dialogBarrier")), nullptr);
  }
}

}  // namespace
}  // namespace kestrio
