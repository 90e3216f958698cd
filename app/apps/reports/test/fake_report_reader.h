#pragma once
// A report reader for the screen tests: answers each day read with the rows set for its
// relation (or a failure while `failure` is set) and keeps the calls. A query read applies
// its filters and order to the relation's rows the way the backend does (a missing column
// matches no condition), so a test sees what a view asked for by what it gets.
#include <qcoro/qcorotimer.h>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/services/reports/report_reads.h"

namespace kestrio::testing {

class FakeReportReader final : public reports::ReportReader {
 public:
  QCoro::Task<reports::ReportRowsResult> dayRows(QString relation, QString storeId, QString ymd) override {
    calls.push_back(relation + QLatin1Char(' ') + storeId + QLatin1Char(' ') + ymd);
    if (!failure.isEmpty()) co_return reports::ReportRowsResult::failure(reports::ReportReadOutcome::failed, failure.toStdString());
    co_return reports::ReportRowsResult::success(reports::ReportReadOutcome::ok, rows.value(relation.toStdString(), Json::array()));
  }

  QCoro::Task<reports::ReportRowsResult> read(reports::ReportQuery query) override {
    queries.push_back(query);
    const QString failureNow = failure;
    if (delayMs) {
      const int ms = delayMs(query);
      if (ms > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    }
    if (!failureNow.isEmpty())
      co_return reports::ReportRowsResult::failure(reports::ReportReadOutcome::failed, failureNow.toStdString());
    std::vector<Json> kept;
    for (const Json& row : rows.value(query.relation.toStdString(), Json::array())) {
      bool keep = std::all_of(query.filters.begin(), query.filters.end(),
                              [&](const reports::ReportFilter& f) { return fakeReaderMatches(row, f); });
      if (keep && !query.anyOf.empty())
        keep = std::any_of(query.anyOf.begin(), query.anyOf.end(),
                           [&](const reports::ReportFilter& f) { return fakeReaderMatches(row, f); });
      if (keep) kept.push_back(row);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const Json& a, const Json& b) {
      for (const auto& [column, ascending] : query.order) {
        const int c = fakeReaderCompare(a.value(column.toStdString(), Json()), b.value(column.toStdString(), Json()));
        if (c != 0) return ascending ? c < 0 : c > 0;
      }
      return false;
    });
    Json out = Json::array();
    for (Json& row : kept) out.push_back(std::move(row));
    co_return reports::ReportRowsResult::success(reports::ReportReadOutcome::ok, std::move(out));
  }

  Json rows = Json::object();
  QString failure;
  QStringList calls;  // "<relation> <store> <yyyy-MM-dd>"
  std::vector<reports::ReportQuery> queries;
  std::function<int(const reports::ReportQuery&)> delayMs;  // none: answers at once

 private:
  static int fakeReaderCompare(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
      const double x = a.get<double>(), y = b.get<double>();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    const std::string x = fakeReaderText(a), y = fakeReaderText(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  static std::string fakeReaderText(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
  }
  static bool fakeReaderMatches(const Json& row, const reports::ReportFilter& f) {
    const auto it = row.find(f.column.toStdString());
    if (it == row.end() || it->is_null()) return false;
    const Json& v = *it;
    if (f.op == QLatin1String("in"))
      return std::any_of(f.value.begin(), f.value.end(), [&](const Json& x) { return fakeReaderText(x) == fakeReaderText(v); });
    // Numbers stored as text compare as numbers, as the backend's numeric columns do.
    int c;
    if (f.value.is_number()) {
      const double x = v.is_number() ? v.get<double>() : std::atof(fakeReaderText(v).c_str());
      const double y = f.value.get<double>();
      c = x < y ? -1 : (x > y ? 1 : 0);
    } else {
      c = fakeReaderCompare(v, f.value);
    }
    if (f.op == QLatin1String("eq")) return c == 0;
    if (f.op == QLatin1String("neq")) return c != 0;
    if (f.op == QLatin1String("gt")) return c > 0;
    if (f.op == QLatin1String("gte")) return c >= 0;
    if (f.op == QLatin1String("lt")) return c < 0;
    if (f.op == QLatin1String("lte")) return c <= 0;
    return false;
  }
};

}  // namespace kestrio::testing
