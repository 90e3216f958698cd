#include "app/services/reports/report_reads.h"

#include <gtest/gtest.h>
#include <QUrlQuery>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/platform/await_task_for_test.h"

namespace kestrio::reports {
namespace {

// A project holding `total` rows that answers at most `cap` rows per request, with or
// without the total in Content-Range (only when a count is asked for, as the gateway);
// `growBy` rows more after each answer. It answers each request with the rows after those
// it has already sent, as a project does for a read past the last row's keys.
struct ReportReadsProject {
  int total;
  int cap;
  bool sendsTotal;
  int failAtRequest = -1;
  int growBy = 0;
  int requests = 0;
  int sent = 0;
  supabase::testing::FakeHttpServer server{[this](const supabase::testing::RecordedRequest& r) {
    const int n = requests++;
    if (n == failAtRequest) return supabase::testing::FakeResponse{500, R"({"message":"down"})"};
    const QUrlQuery q(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
    const int limit = std::min(q.queryItemValue(QStringLiteral("limit")).toInt(), cap);
    Json rows = Json::array();
    for (int i = sent; i < std::min(total, sent + limit); ++i) rows.push_back({{"order_id", i}, {"grand_total", i}});
    supabase::testing::FakeResponse response;
    response.status = 200;
    response.body = QByteArray::fromStdString(rows.dump());
    const QByteArray span = rows.empty() ? QByteArray("*") : "0-" + QByteArray::number(rows.size() - 1);
    const bool counted = r.headers.value("prefer").contains("count=exact");
    response.headers.append(
        {"Content-Range", span + "/" + (sendsTotal && counted ? QByteArray::number(total) : "*")});
    sent += static_cast<int>(rows.size());
    total += growBy;
    return response;
  }};
};

std::unique_ptr<supabase::SupabaseClient> reportReadsClient(const QString& url) {
  supabase::SupabaseOptions options;
  options.url = url;
  options.anonKey = QStringLiteral("anon");
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  return std::make_unique<supabase::SupabaseClient>(options);
}

struct PagedCase {
  const char* name;
  int total;
  int cap;
  bool sendsTotal;
  qint64 pageRows;
};

TEST(ReportReads, EveryRowArrivesWhateverThePageOrTheCap) {
  const PagedCase cases[] = {
      {"empty", 0, 1000, true, 100},
      {"one page", 42, 1000, true, 100},
      {"exact pages", 300, 1000, true, 100},
      {"pages and a rest", 250, 1000, true, 100},
      // the project answers fewer rows than a page asks for
      {"cap below the page", 250, 60, true, 100},
      {"cap below the page, no total", 250, 60, false, 100},
      {"no total", 250, 1000, false, 100},
  };
  for (const auto& c : cases) {
    ReportReadsProject project{c.total, c.cap, c.sendsTotal};
    auto client = reportReadsClient(project.server.url());
    auto rows = awaitTask(
        readAllPages(client->from(QStringLiteral("order_facts")).select(), {{QStringLiteral("order_id"), true, false}}, c.pageRows));
    ASSERT_TRUE(rows.ok()) << c.name << ": " << rows.message();
    double sum = 0;
    for (const Json& r : rows.value()) sum += r["grand_total"].get<double>();
    EXPECT_EQ(static_cast<int>(rows.value().size()), c.total) << c.name;
    EXPECT_DOUBLE_EQ(sum, c.total * (c.total - 1) / 2.0) << c.name;
  }
}

// Only the first page asks for the exact count (the backend runs the whole query again
// for it); no page asks for an offset, and the read ends at the first page's total.
TEST(ReportReads, OnlyTheFirstPageAsksTheCount) {
  struct CountCase {
    const char* name;
    int total;
    int cap;
    bool sendsTotal;
    int growBy;
    int requests;
    int rows;
  };
  const std::vector<CountCase> cases = {
      {"pages and a rest", 720, 1000, true, 0, 8, 720},
      {"exact pages", 300, 1000, true, 0, 3, 300},
      {"a cap below the page", 250, 60, true, 0, 5, 250},
      // the rows added come after those counted and are read until the count is reached
      {"rows added while reading", 250, 1000, true, 30, 3, 300},
      // no total: an empty page ends the read
      {"no total", 250, 1000, false, 0, 4, 250},
  };
  for (const CountCase& c : cases) {
    ReportReadsProject project{c.total, c.cap, c.sendsTotal};
    project.growBy = c.growBy;
    auto client = reportReadsClient(project.server.url());
    auto rows = awaitTask(
        readAllPages(client->from(QStringLiteral("order_facts")).select(), {{QStringLiteral("order_id"), true, false}}, 100));
    ASSERT_TRUE(rows.ok()) << c.name << ": " << rows.message();
    const auto requests = project.server.requests();
    ASSERT_EQ(static_cast<int>(requests.size()), c.requests) << c.name;
    for (int i = 0; i < static_cast<int>(requests.size()); ++i) {
      const auto& r = requests[i];
      const QUrlQuery q(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
      EXPECT_EQ(r.headers.value("prefer").contains("count=exact"), i == 0) << c.name << " request " << i;
      EXPECT_FALSE(q.hasQueryItem(QStringLiteral("offset"))) << c.name << " request " << i;
      // every page after the first starts past the last row
      EXPECT_EQ(q.hasQueryItem(QStringLiteral("and")), i > 0) << c.name << " request " << i;
    }
    EXPECT_EQ(static_cast<int>(rows.value().size()), c.rows) << c.name;
  }
}

// The filter that starts a page past the last row: the keys in order, ties on the first
// keys broken by the later ones, rows without a value after those with one.
TEST(ReportReads, ThePagePastTheLastRow) {
  const std::vector<PageKey> keys = {{QStringLiteral("y_m_d"), true, false},
                                     {QStringLiteral("hour")},
                                     {QStringLiteral("name"), false, true},
                                     {QStringLiteral("id"), true, false}};
  struct PastCase {
    const char* name;
    Json last;
    const char* key;  // empty: nothing can follow
    const char* value;
  };
  const PastCase cases[] = {
      {"every key set", {{"y_m_d", "2026-03-02"}, {"hour", 10}, {"name", "a, b"}, {"id", 7}}, "and",
       "(y_m_d.gte.2026-03-02,or(y_m_d.gt.2026-03-02,and(y_m_d.eq.2026-03-02,"
       "or(hour.gt.10,hour.is.null,and(hour.eq.10,"
       "or(name.lt.\"a, b\",name.is.null,and(name.eq.\"a, b\",id.gt.7)))))))"},
      // nothing comes after an empty hour but another empty hour
      {"an empty hour", {{"y_m_d", "2026-03-02"}, {"hour", nullptr}, {"name", "x"}, {"id", 7}}, "and",
       "(y_m_d.gte.2026-03-02,or(y_m_d.gt.2026-03-02,and(y_m_d.eq.2026-03-02,"
       "and(hour.is.null,or(name.lt.x,name.is.null,and(name.eq.x,id.gt.7))))))"},
      // an empty name: only the id breaks the tie
      {"an empty name", {{"y_m_d", "2026-03-02"}, {"hour", 9}, {"name", nullptr}, {"id", 7}}, "and",
       "(y_m_d.gte.2026-03-02,or(y_m_d.gt.2026-03-02,and(y_m_d.eq.2026-03-02,"
       "or(hour.gt.9,hour.is.null,and(hour.eq.9,and(name.is.null,id.gt.7))))))"},
  };
  for (const PastCase& c : cases) {
    const auto past = rowsPast(keys, c.last);
    ASSERT_TRUE(past) << c.name;
    EXPECT_EQ(past->paramKey().toStdString(), c.key) << c.name;
    EXPECT_EQ(past->paramValue().toStdString(), c.value) << c.name;
  }
  // Every key of a nullable order empty: that row is the last there can be.
  const std::vector<PageKey> nullable = {{QStringLiteral("hour")}, {QStringLiteral("station")}};
  EXPECT_FALSE(rowsPast(nullable, Json{{"hour", nullptr}, {"station", nullptr}}));
  const auto afterStation = rowsPast(nullable, Json{{"hour", nullptr}, {"station", "bar"}});
  ASSERT_TRUE(afterStation);
  EXPECT_EQ(afterStation->paramKey().toStdString(), "and");
  EXPECT_EQ(afterStation->paramValue().toStdString(), "(hour.is.null,or(station.gt.bar,station.is.null))");
}

TEST(ReportReads, PagesAskForAStableOrder) {
  ReportReadsProject project{5, 1000, true};
  auto client = reportReadsClient(project.server.url());
  auto rows = awaitTask(makeSupabaseReportReader(*client, 2)->dayRows(
      QStringLiteral("order_facts"), QStringLiteral("s1"), QStringLiteral("2026-03-10")));
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(project.server.requests().size(), 3);
  const QString target = QString::fromUtf8(project.server.requests()[1].target);
  EXPECT_TRUE(target.contains(QStringLiteral("order=order_id.asc.nullslast"))) << target.toStdString();
  EXPECT_TRUE(target.contains(QStringLiteral("store_id=eq.s1"))) << target.toStdString();
  EXPECT_TRUE(target.contains(QStringLiteral("y_m_d=eq.2026-03-10"))) << target.toStdString();
  EXPECT_EQ(QUrlQuery(target.mid(target.indexOf('?') + 1)).queryItemValue(QStringLiteral("and"), QUrl::FullyDecoded),
            QStringLiteral("(order_id.gte.1,order_id.gt.1)"))
      << target.toStdString();
}

TEST(ReportReads, AFailedPageFailsTheWholeRead) {
  ReportReadsProject project{250, 1000, true, 1};
  auto client = reportReadsClient(project.server.url());
  auto rows = awaitTask(
      readAllPages(client->from(QStringLiteral("order_facts")).select(), {{QStringLiteral("order_id"), true, false}}, 100));
  EXPECT_FALSE(rows.ok());
  EXPECT_NE(rows.message().find("down"), std::string::npos) << rows.message();
}

}  // namespace
}  // namespace kestrio::reports
