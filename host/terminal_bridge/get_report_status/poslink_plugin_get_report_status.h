#pragma once
#include <QString>
#include <optional>

#include "host/terminal_bridge/get_report_status/poslink_get_report_status_api.h"

namespace kestrio::host {
class TerminalSession;
}

namespace POSLinkGetReportStatus {

// Shows a status text; called from the worker, after the reply has gone out.
using StatusPresenter = std::function<void(const QString& text)>;

class POSLinkPluginGetReportStatus final : public POSLinkGetReportStatusApi {
 public:
  // `present` defaults to the self-closing "Report Status" box.
  explicit POSLinkPluginGetReportStatus(kestrio::host::TerminalSession& session, StatusPresenter present = {});

  void getReportStatus(std::function<void(ErrorOr<std::int64_t>)> reply) override;

  // The text shown for a status code: none for a negative code, the empty text
  // for a code outside the table.
  static std::optional<QString> statusText(std::int32_t code);

 private:
  kestrio::host::TerminalSession& session_;
  StatusPresenter present_;
};

}  // namespace POSLinkGetReportStatus
