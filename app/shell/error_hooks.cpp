/*
 * Puts a handler in front of Qt's current message handler: each message goes on to the earlier
 * handler, and warnings and criticals are then also written to the app log.
 */
#include "app/shell/error_hooks.h"

#include "app/utils/log.h"

namespace kestrio {
namespace {

QtMessageHandler& previousHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (QtMessageHandler previous = previousHandler()) previous(type, context, message);
  if (type == QtWarningMsg || type == QtCriticalMsg) {
    logw(QStringLiteral("Main"), frameworkErrorText(type, message));
  }
}

}  // namespace

QString frameworkErrorText(QtMsgType type, const QString& message) {
  QString kind = QStringLiteral("QtWarning");
  if (type == QtCriticalMsg) kind = QStringLiteral("QtCritical");
  if (type == QtFatalMsg) kind = QStringLiteral("QtFatal");
  return kind + QStringLiteral(": ") + message;
}

void installErrorHooks() {
  static bool installed = false;
  // Installing twice would return handleMessage as its own previous handler, and the first message
  // would then recurse without end.
  if (installed) return;
  installed = true;
  previousHandler() = qInstallMessageHandler(handleMessage);
}

}  // namespace kestrio
