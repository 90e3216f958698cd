// The exit-store code dialog over a station window: it fits and cuts nothing before and
// after the code is sent, at the wide and the narrow width.
#include "app/widgets/exit_store_auth_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QLabel>

#include "app/services/otp/one_time_code_client.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// An account with a long address; every code is sent.
class ExitStoreCodes final : public OneTimeCodeClient {
 public:
  std::optional<OtpAccount> signedInAccount() const override {
    return OtpAccount{QStringLiteral("night.manager.of.the.noodle.bar@example-restaurant.com"), QString()};
  }
  QCoro::Task<OtpReply> sendEmailCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> sendSmsCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> verifyEmailCode(QString, QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> verifySmsCode(QString, QString) override { co_return OtpReply{}; }
};

TEST(ExitStoreDialog, FitsBeforeAndAfterTheCodeIsSentAtTheWideAndTheNarrowWidth) {
  ExitStoreCodes codes;
  for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
    QWidget window;
    ui::applyStyle(&window, ui::paletteFor(QStringLiteral("modern")));
    window.resize(size);
    window.show();
    ExitStoreAuthDialog dialog(&codes, &window);
    ui::applyStyle(&dialog, ui::paletteOf(&window));
    dialog.show();
    for (const bool sent : {false, true}) {
      if (sent) QCoro::waitFor(dialog.sendCode());
      QCoreApplication::processEvents();
      const std::string where = std::string(sent ? "sent" : "before sending") + " at " + std::to_string(size.width());
      ASSERT_EQ(dialog.sent(), sent) << where;
      EXPECT_LE(dialog.frameGeometry().width(), size.width()) << where;
      const QStringList cut = testing::clippedWidgets(&dialog);
      EXPECT_TRUE(cut.isEmpty()) << where << ":\n" << cut.join("\n").toStdString();
      bool titled = false;
      for (const QLabel* label : dialog.findChildren<QLabel*>())
        titled = titled || (label->isVisible() && label->text() == QStringLiteral("Confirm Exit Store"));
      EXPECT_TRUE(titled) << where;
    }
  }
}

}  // namespace
}  // namespace kestrio
