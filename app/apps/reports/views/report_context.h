#pragma once
// What a report view needs from its host (the reports page, or a staff app): the store,
// the backend reads and the present moment.
#include <QDateTime>
#include <QString>
#include <functional>

namespace kestrio::reports {

class ReportReader;

// A date picked in a report; the host keeps it and hands it back.
using DateChange = std::function<void(const QDateTime& date)>;

struct ReportContext {
  QString storeId;
  ReportReader* reader = nullptr;  // must outlive the views
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

}  // namespace kestrio::reports
