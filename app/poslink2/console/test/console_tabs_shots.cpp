// Writes the console's link, log-setting and raw-command tabs as PNGs into the folder
// given (docs/screens/): the link tab for TCP and UART in English and Chinese.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/console/l10n.h"
#include "app/poslink2/console/log_setting_view.h"
#include "app/poslink2/console/send_command_view.h"
#include "app/poslink2/console/setting_view.h"
#include "app/poslink2/console/test/canned_messenger.h"
#include "poslink/set_messages.h"

using namespace kestrio;
using namespace kestrio::poslink;

namespace {

int failures = 0;

void shoot(QWidget* tab, const QLocale& locale, const QString& path) {
  QWidget host;
  host.setStyleSheet(QStringLiteral("background:white;"));
  installConsoleTexts(&host, locale);
  auto* col = new QVBoxLayout(&host);
  col->setContentsMargins(0, 0, 0, 0);
  tab->setParent(&host);
  col->addWidget(tab);
  host.resize(420, 560);
  host.show();
  QApplication::processEvents();
  if (!host.grab().save(path)) {
    std::fprintf(stderr, "not written: %s\n", qPrintable(path));
    ++failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  QTemporaryDir dir;
  auto box = LocalBox::openFile(dir.filePath("prefs.db"), "prefs");
  Preferences prefs(box);
  testing::CannedMessenger messenger;
  const auto& set = POSLinkSet::POSLinkSetApiCodecSerializer::instance();
  auto uartDevices = [&](codec::List names) { messenger.answer(set, "Set", "getUartDevices", codec::Value(names)); };
  uartDevices({});

  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  for (const auto& [locale, suffix] : {std::pair{english, "en"}, std::pair{chinese, "zh"}}) {
    prefs.setInt("TYPE", 1);
    prefs.setString("IP", "192.168.1.20");
    {
      CommSettingViewModel model(messenger, prefs);
      QApplication::processEvents();
      shoot(new SettingView(&model), locale, out + "/console_comm_setting_tcp_" + suffix + ".png");
    }
    prefs.setInt("TYPE", 6);
    prefs.setString("SERIAL_PORT", "/dev/ttyS0");
    // English shows the free field of an empty device list, Chinese the chooser.
    if (QString::fromLatin1(suffix) == "zh") uartDevices({codec::Value("/dev/ttyS0"), codec::Value("/dev/ttyUSB0")});
    CommSettingViewModel model(messenger, prefs);
    QApplication::processEvents();
    shoot(new SettingView(&model), locale, out + "/console_comm_setting_uart_" + suffix + ".png");
  }
  prefs.setInt("TYPE", 1);
  CommSettingViewModel comm(messenger, prefs);
  LogSettingViewModel log(messenger, prefs);
  shoot(new LogSettingView(&log, &comm), english, out + "/console_log_setting.png");
  AndroidViewModel android(messenger);
  android.rawResult = "[02]0[1c]A01[1c]1.59[1c]000000[1c]OK[03]K";
  shoot(new SendCommandView(&android), english, out + "/console_send_command.png");
  return failures == 0 ? 0 : 1;
}
