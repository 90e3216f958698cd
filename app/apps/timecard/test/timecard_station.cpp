/*
 * Runs a loopback server whose handler answers GETs from the station's rows and stores the body of
 * other requests in them, then builds a Supabase client, a store context and a timecard session on
 * top. The order is fixed: the client needs the server's URL, and the session needs both the
 * client and the context. The handler reads the station's members on each request, so a test can
 * change rows or refuseWrites at any time and the next request follows.
 */
#include "app/apps/timecard/test/timecard_station.h"

#include <QUrlQuery>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/state/settings_documents.h"

namespace kestrio::timecard_test {
namespace {

// "eq.<value>" filters of the request, by column.
std::map<std::string, std::string> timecardStationFilters(const supabase::testing::RecordedRequest& request) {
  // "?store_id=eq.s1&order=x" gives {store_id: s1}. Other operators are ignored rather than
  // applied, and a target without a query matches every row.
  std::map<std::string, std::string> filters;
  const int q = request.target.indexOf('?');
  if (q < 0) return filters;
  const QUrlQuery query(QString::fromUtf8(request.target.mid(q + 1)));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
    if (value.startsWith(QStringLiteral("eq."))) filters[key.toStdString()] = value.mid(3).toStdString();
  return filters;
}

bool timecardStationMatches(const Json& row, const std::map<std::string, std::string>& filters) {
  for (const auto& [column, value] : filters) {
    // A read that filters on updated_at still gets the row, whatever its stamp.
    if (column == "updated_at") continue;
    // A missing column becomes a null cell, which is no string and so fails the match.
    const Json& cell = row.contains(column) ? row.at(column) : Json();
    if (!cell.is_string() || cell.get<std::string>() != value) return false;
  }
  return true;
}

}  // namespace

TimecardStation::TimecardStation()
    : server([this](const supabase::testing::RecordedRequest& request) {
        supabase::testing::FakeResponse response;
        const auto filters = timecardStationFilters(request);
        if (request.method == "GET") {
          Json out = Json::array();
          for (const Json& r : rows)
            if (timecardStationMatches(r, filters)) out.push_back(r);
          response.body = QByteArray::fromStdString(out.dump());
          return response;
        }
        if (refuseWrites) {
          response.status = 500;
          response.body = R"({"message":"refused"})";
          return response;
        }
        ++writes;
        Json written = Json::parse(request.body.toStdString());
        // A body may be one row or an array; only an array's first row is stored.
        if (written.is_array()) written = written.front();
        // Built from the write count: the first accepted write is stamped 12:00:00.1, later than
        // the 09:00:00 that row() gives.
        written["updated_at"] = "2026-03-10T12:00:00." + std::to_string(writes) + "+00:00";
        bool replaced = false;
        for (Json& r : rows) {
          // The employee alone is the key, for POST as well, so a second write for one employee
          // replaces the row whole instead of adding another.
          if (timecardStationMatches(r, {{"employee_id", written.value("employee_id", std::string())}})) {
            r = written;
            replaced = true;
          }
        }
        if (!replaced) rows.push_back(written);
        response.status = request.method == "POST" ? 201 : 200;
        response.body = QByteArray::fromStdString(Json::array({written}).dump());
        return response;
      }) {
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = QStringLiteral("anon");
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  client = std::make_unique<supabase::SupabaseClient>(options);
  context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"),
                                           QStringLiteral("s1"), storeBackend);
  (void)awaitTask(context->load());
  (void)awaitTask(context->setStation(QStringLiteral("station1")));
  session = std::make_unique<TimecardSession>(*context, QStringLiteral("s1"), *client, clock);
}

// Members go in reverse order of declaration: the session first, then the context, client and
// server it was built on.
TimecardStation::~TimecardStation() = default;

void TimecardStation::store(std::vector<Json> next) {
  rows = std::move(next);
  (void)awaitTask(session->load());
}

// An end holding a null Json writes "end": null, unlike no end at all. The user_id is "e1"
// whatever the name.
Json TimecardStation::entry(const char* start, std::optional<Json> end, const char* group, const char* user) {
  Json e{{"group_id", "g1"}, {"group_name", group}, {"start", start}, {"user_id", "e1"}, {"user_name", user}};
  if (end) e["end"] = *end;
  return e;
}

Json TimecardStation::row(const char* employee, Json entries) const {
  return Json{{"store_id", "s1"},
              {"employee_id", employee},
              {"y_m_d", "2026-03-10"},
              {"data", {{"cashier_tip", "0.00"}, {"data", std::move(entries)}}},
              {"status", "open"},
              {"source", "pos"},
              {"updated_at", "2026-03-10T09:00:00+00:00"}};
}

}  // namespace kestrio::timecard_test
