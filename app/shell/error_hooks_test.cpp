/*
 * Sends real messages through Qt's logger with the hooks installed and catches what reaches the
 * app log through a sink. Each row states whether its message type is logged and with what text.
 */
#include "app/shell/error_hooks.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <memory>
#include <vector>

#include "app/utils/log.h"

namespace kestrio {
namespace {

struct Logged {
  LogLevel level;
  QString tag;
  QString message;
};

struct MessageCase {
  const char* name;
  QtMsgType type;
  bool logged;
  const char* text;  // the logged message
};

// The hooks stay installed after this test, as nothing here removes them; only the log sink is
// reset.
TEST(ErrorHooks, FrameworkWarningsAndErrorsAreLoggedAsWarnings) {
  std::vector<Logged> logged;
  // The sink goes before `logged` does, however the test ends.
  const std::unique_ptr<void, void (*)(void*)> unsink(&logged, [](void*) { setLogSink({}); });
  setLogSink([&logged](LogLevel level, const QString& tag, const QString& message, const QString&) {
    logged.push_back({level, tag, message});
  });
  // A second install must not log each message twice.
  installErrorHooks();
  installErrorHooks();

  const MessageCase cases[] = {
      {"debug is left to the console", QtDebugMsg, false, ""},
      {"info is left to the console", QtInfoMsg, false, ""},
      {"warning", QtWarningMsg, true, "QtWarning: layout has no parent"},
      {"critical", QtCriticalMsg, true, "QtCritical: layout has no parent"},
  };
  for (const MessageCase& c : cases) {
    // Rows share one list, so it is emptied first and the size check below counts this row's
    // message alone.
    logged.clear();
    const QMessageLogger logger;
    switch (c.type) {
      case QtDebugMsg:
        logger.debug("layout has no parent");
        break;
      case QtInfoMsg:
        logger.info("layout has no parent");
        break;
      case QtWarningMsg:
        logger.warning("layout has no parent");
        break;
      case QtCriticalMsg:
        logger.critical("layout has no parent");
        break;
      // Listed to keep the switch complete; no row uses it, because a fatal message sent through
      // Qt's logger ends the test process.
      case QtFatalMsg:
        break;
    }
    // An assertion that stops the test, since the checks below read logged[0].
    ASSERT_EQ(logged.size(), c.logged ? 1u : 0u) << c.name;
    if (!c.logged) continue;
    EXPECT_EQ(logged[0].level, LogLevel::warn) << c.name;
    EXPECT_EQ(logged[0].tag, "Main") << c.name;
    EXPECT_EQ(logged[0].message, QString::fromLatin1(c.text)) << c.name;
  }
}

}  // namespace
}  // namespace kestrio
