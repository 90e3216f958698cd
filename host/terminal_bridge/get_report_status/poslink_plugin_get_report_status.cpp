#include "host/terminal_bridge/get_report_status/poslink_plugin_get_report_status.h"

#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/core/terminal_worker.h"
#include "host/terminal_bridge/get_report_status/report_status_box.h"

namespace POSLinkGetReportStatus {

using kestrio::host::TerminalSession;

POSLinkPluginGetReportStatus::POSLinkPluginGetReportStatus(TerminalSession& session, StatusPresenter present)
    : session_(session), present_(present ? std::move(present) : StatusPresenter(&showReportStatusBox)) {}

std::optional<QString> POSLinkPluginGetReportStatus::statusText(std::int32_t code) {
  if (code < 0) return std::nullopt;
  switch (code) {
    case 0:
    case 9000000:
      return QStringLiteral("Ready for card input.");
    case 1:
    case 9000001:
      return QStringLiteral("Ready for PIN entry.");
    case 2:
      return QStringLiteral("Ready for signature.");
    case 9000002:
      return QStringLiteral("Ready for Signature.");
    case 3:
    case 9000003:
      return QStringLiteral("Ready for online processing.");
    case 4:
    case 9000004:
      return QStringLiteral("Ready for second card input.");
    case 5:
    case 9000005:
      return QStringLiteral("Ready for signature retry by pressing CLEAR key.");
    case 6:
    case 9000006:
      return QStringLiteral("Ready for PIN retry by inputting wrong offline PIN for EMV.");
    case 9000007:
      return QStringLiteral("Please see phone.");
    case 9000008:
      return QStringLiteral("Please try another card.");
    case 9000009:
      return QStringLiteral("Please present one card only.");
    case 9000010:
      return QStringLiteral("Fallback swipe.");
    case 9020002:
      return QStringLiteral("Ready for entering cashback.");
    case 9040003:
      return QStringLiteral("Remove card.");
    case 9040010:
      return QStringLiteral("Re-insert card.");
    default:
      return QString();
  }
}

void POSLinkPluginGetReportStatus::getReportStatus(std::function<void(ErrorOr<std::int64_t>)> reply) {
  TerminalSession* session = &session_;
  StatusPresenter present = present_;
  kestrio::host::startTerminalWorker([session, present, reply = std::move(reply)] {
    // showReportStatus
    const auto terminal = session->currentTerminal();
    if (!terminal) {
      // Without an answer the caller would wait for ever.
      reply(ChannelError{"no-terminal", "No terminal is open; shake hands first.", {}});
      return;
    }
    const std::int32_t code = terminal->reportedStatus();
    reply(std::int64_t{code});
    if (const std::optional<QString> text = statusText(code)) present(*text);
  });
}

}  // namespace POSLinkGetReportStatus
