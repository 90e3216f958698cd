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
// `growBy` rows more after each answer.
struct ReportReadsProject {
  int total;
  int cap;
  bool sendsTotal;
  int failAtRequest = -1;
  int growBy = 0;
  int requests = 0;
  supabase::testing::FakeHttpServer server{[this](const supabase::testing::RecordedRequest& r) {
    const int n = requests++;
    if (n == failAtRequest) return supabase::testing::FakeResponse{500, R"({"message":"down"})"};
    const QUrlQuery q(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
    const int offset = q.queryItemValue(QStringLiteral("offset")).toInt();
    const int limit = std::min(q.queryItemValue(QStringLiteral("limit")).toInt(), cap);
    Json rows = Json::array();
    for (int i = offset; i < std::min(total, offset + limit); ++i) rows.push_back({{"order_id", i}, {"grand_total", i}});
    supabase::testing::FakeResponse response;
    response.status = 200;
    response.body = QByteArray::fromStdString(rows.dump());
    const int last = offset + static_cast<int>(rows.size()) - 1;
    const QByteArray span = rows.empty() ? QByteArray("*") : QByteArray::number(offset) + "-" + QByteArray::number(last);
    const bool counted = r.headers.value("prefer").contains("count=exact");
    response.headers.append(
        {"Content-Range", span + "/" + (sendsTotal && counted ? QByteArray::number(total) : "*")});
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
        readAllPages(client->from(QStringLiteral("order_facts")).select(), {QStringLiteral("order_id")}, c.pageRows));
    ASSERT_TRUE(rows.ok()) << c.name << ": " << rows.message();
    double sum = 0;
    for (const Json& r : rows.value()) sum += r["grand_total"].get<double>();
    EXPECT_EQ(static_cast<int>(rows.value().size()), c.total) << c.name;
    EXPECT_DOUBLE_EQ(sum, c.total * (c.total - 1) / 2.0) << c.name;
  }
}

// Only the first page and a page that may be the last ask for the exact count (the
// backend runs the whole query again for it), and the end still follows a fresh count.
TEST(ReportReads, TheCountIsAskedWhereTheEndMayBe) {
  struct CountCase {
    const char* name;
    int total;
    int cap;
    int growBy;
    std::vector<int> countedOffsets;
  };
  const std::vector<CountCase> cases = {
      {"pages and a rest", 720, 1000, 0, {0, 700}},
      {"exact pages", 300, 1000, 0, {0, 200}},
      {"a cap below the page", 250, 60, 0, {0, 180, 240}},
      {"rows added while reading", 250, 1000, 30, {0, 200, 300}},
  };
  for (const CountCase& c : cases) {
    ReportReadsProject project{c.total, c.cap, true};
    project.growBy = c.growBy;
    auto client = reportReadsClient(project.server.url());
    auto rows = awaitTask(
        readAllPages(client->from(QStringLiteral("order_facts")).select(), {QStringLiteral("order_id")}, 100));
    ASSERT_TRUE(rows.ok()) << c.name << ": " << rows.message();
    std::vector<int> counted;
    for (const auto& r : project.server.requests()) {
      const QUrlQuery q(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
      if (r.headers.value("prefer").contains("count=exact"))
        counted.push_back(q.queryItemValue(QStringLiteral("offset")).toInt());
    }
    EXPECT_EQ(counted, c.countedOffsets) << c.name;
    EXPECT_EQ(static_cast<int>(rows.value().size()), project.total - c.growBy) << c.name;
  }
}

TEST(ReportReads, PagesAskForAStableOrder) {
  ReportReadsProject project{5, 1000, true};
  auto client = reportReadsClient(project.server.url());
  auto rows = awaitTask(makeSupabaseReportReader(*client, 2)->dayRows(
      QStringLiteral("order_facts"), QStringLiteral("s1"), QStringLiteral("2026-03-10")));
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(project.server.requests().size(), 3);
  const QString target = QString::fromUtf8(project.server.requests()[1].target);
  EXPECT_TRUE(target.contains(QStringLiteral("order=order_id.asc"))) << target.toStdString();
  EXPECT_TRUE(target.contains(QStringLiteral("store_id=eq.s1"))) << target.toStdString();
  EXPECT_TRUE(target.contains(QStringLiteral("y_m_d=eq.2026-03-10"))) << target.toStdString();
  EXPECT_TRUE(target.contains(QStringLiteral("offset=2"))) << target.toStdString();
}

TEST(ReportReads, AFailedPageFailsTheWholeRead) {
  ReportReadsProject project{250, 1000, true, 1};
  auto client = reportReadsClient(project.server.url());
  auto rows = awaitTask(
      readAllPages(client->from(QStringLiteral("order_facts")).select(), {QStringLiteral("order_id")}, 100));
  EXPECT_FALSE(rows.ok());
  EXPECT_NE(rows.message().find("down"), std::string::npos) << rows.message();
}

}  // namespace
}  // namespace kestrio::reports
