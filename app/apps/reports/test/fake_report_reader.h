#pragma once
// A report reader for the screen tests: answers each day read with the rows set for its
// relation (or a failure while `failure` is set) and keeps the calls.
#include <QStringList>

#include "app/services/reports/report_reads.h"

namespace kestrio::testing {

class FakeReportReader final : public reports::ReportReader {
 public:
  QCoro::Task<reports::ReportRowsResult> dayRows(QString relation, QString storeId, QString ymd) override {
    calls.push_back(relation + QLatin1Char(' ') + storeId + QLatin1Char(' ') + ymd);
    if (!failure.isEmpty()) co_return reports::ReportRowsResult::failure(reports::ReportReadOutcome::failed, failure.toStdString());
    co_return reports::ReportRowsResult::success(reports::ReportReadOutcome::ok, rows.value(relation.toStdString(), Json::array()));
  }
  Json rows = Json::object();
  QString failure;
  QStringList calls;  // "<relation> <store> <yyyy-MM-dd>"
};

}  // namespace kestrio::testing
