#pragma once
#include <QString>

namespace POSLinkGetReportStatus {

inline constexpr int kReportStatusBoxMs = 1500;

// Shows `text` in a box titled "Report Status" that closes by itself after 1.5 s.
// Callable from any thread: the box is made on the UI thread, without an owner and
// without blocking, so overlapping requests show their boxes side by side.
void showReportStatusBox(const QString& text);

}  // namespace POSLinkGetReportStatus
