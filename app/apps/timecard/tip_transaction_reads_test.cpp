// The tip service's three list reads over a project that answers two rows a request:
// each returns every row once, in the asked order, with the row's key after that order.
#include <gtest/gtest.h>

#include <QUrlQuery>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <set>

#include "app/apps/timecard/tip_transaction_service.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/services/reports/test/two_rows_a_page.h"

namespace kestrio::tips {
namespace {

struct TipReadCase {
  const char* name;
  const char* key;
  QString expectedOrder;
  std::function<QCoro::Task<TipRows>(TipBackend&)> read;
};

TEST(TipBackendReads, EveryRowOfEveryPageOnceInOrder) {
  const TipReadCase cases[] = {
      {"order_facts", "order_id", QStringLiteral("daily_seq.asc.nullslast,order_id.asc.nullslast"),
       [](TipBackend& b) { return b.orderFacts(QStringLiteral("st"), QStringLiteral("2026-03-14"), std::nullopt); }},
      {"order_tb by ids", "id", QStringLiteral("id.asc.nullslast"),
       [](TipBackend& b) {
         return b.ordersByIds({QStringLiteral("o0"), QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3"),
                               QStringLiteral("o4")},
                              QStringLiteral("id,data"));
       }},
      {"tip_payments", "id", QStringLiteral("created_at.asc.nullslast,id.asc.nullslast"),
       [](TipBackend& b) {
         return b.approvedTips(QStringLiteral("st"), QStringLiteral("2026-03-14T03:00:00+00:00"),
                               QStringLiteral("2026-03-15T03:00:00+00:00"));
       }},
  };
  for (const TipReadCase& c : cases) {
    reports::testing::TwoRowsAPage project;
    for (int i = 0; i < 5; ++i)
      project.rows.push_back({{c.key, "o" + std::to_string(i)},
                              {"daily_seq", i + 1},
                              {"created_at", "2026-03-14T1" + std::to_string(i) + ":00:00+00:00"}});
    auto client = project.client();
    auto backend = makeSupabaseTipBackend(*client);
    const TipRows rows = awaitTask(c.read(*backend));
    ASSERT_TRUE(rows.ok) << c.name << ": " << rows.error.toStdString();
    EXPECT_EQ(rows.rows, project.rows) << c.name;
    EXPECT_GE(project.server.requests().size(), 3) << c.name;
    for (const QString& order : project.orders()) EXPECT_EQ(order, c.expectedOrder) << c.name;
    // every page after the first starts past the previous page's last row
    const QStringList filters = project.pageFilters();
    for (int i = 1; i < filters.size(); ++i)
      EXPECT_TRUE(filters[i].contains(QStringLiteral("%1.gt.o%2").arg(QString::fromLatin1(c.key)).arg(2 * i - 1)))
          << c.name << ": " << filters[i].toStdString();
  }
}

// A project behind a proxy that refuses a request line past 8 KB, as a hosted one may on
// a busy day; it answers the asked ids' rows, at most 1,000 a request.
struct ShortLineProject {
  static constexpr int kMaxLine = 8192;
  Json rows = Json::array();  // in id order
  int refused = 0;
  int sent = 0;
  supabase::testing::FakeHttpServer server{[this](const supabase::testing::RecordedRequest& r) {
    supabase::testing::FakeResponse response;
    if (r.target.size() > kMaxLine) {
      ++refused;
      response.status = 414;
      response.body = R"({"message":"Request-URI Too Large"})";
      return response;
    }
    const QUrlQuery q(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
    QString in = q.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    in = in.mid(4, in.size() - 5);  // in.(a,b,…)
    QStringList asked = in.split(u',');
    for (QString& id : asked) id.remove(u'"');
    // A request past a last row (an "and" page filter) continues after the rows sent.
    const int offset = q.hasQueryItem(QStringLiteral("and")) ? sent : 0;
    const int limit = q.hasQueryItem(QStringLiteral("limit")) ? q.queryItemValue(QStringLiteral("limit")).toInt() : 1000;
    Json matched = Json::array();
    for (const Json& row : rows)
      if (asked.contains(QString::fromStdString(row["id"].get<std::string>()))) matched.push_back(row);
    Json page = Json::array();
    const int total = static_cast<int>(matched.size());
    for (int i = offset; i < std::min(total, offset + std::min(limit, 1000)); ++i) page.push_back(matched[i]);
    sent = offset + static_cast<int>(page.size());
    response.body = QByteArray::fromStdString(page.dump());
    const QByteArray span = page.empty() ? QByteArray("*")
                                         : QByteArray::number(offset) + "-" +
                                               QByteArray::number(offset + static_cast<int>(page.size()) - 1);
    response.headers.append({"Content-Range", span + "/*"});
    return response;
  }};
  std::unique_ptr<supabase::SupabaseClient> client() const {
    supabase::SupabaseOptions options;
    options.url = server.url();
    options.anonKey = QStringLiteral("anon");
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    return std::make_unique<supabase::SupabaseClient>(options);
  }
};

// A busy day's order ids are asked for in slices, so every order comes back and no
// request line is one the proxy refuses.
TEST(TipBackendReads, ABusyDaysOrdersAreReadInRequestsAProxyTakes) {
  const struct {
    const char* name;
    int orders;
  } cases[] = {{"a quiet day", 3}, {"exactly one slice", 100}, {"a busy day", 1200}};
  for (const auto& c : cases) {
    ShortLineProject project;
    QStringList ids;
    for (int i = 0; i < c.orders; ++i) {
      const QString id = QUuid::createUuidV5(QUuid(), QString::number(i)).toString(QUuid::WithoutBraces);
      ids << id;
      project.rows.push_back({{"id", id.toStdString()}, {"daily_seq", i + 1}});
    }
    std::sort(project.rows.begin(), project.rows.end(), [](const Json& a, const Json& b) { return a["id"] < b["id"]; });
    auto client = project.client();
    auto backend = makeSupabaseTipBackend(*client);
    const TipRows read = awaitTask(backend->ordersByIds(ids, QStringLiteral("id,daily_seq")));
    ASSERT_TRUE(read.ok) << c.name << ": " << read.error.toStdString();
    EXPECT_EQ(project.refused, 0) << c.name;
    std::set<std::string> got;
    for (const Json& row : read.rows) got.insert(row["id"].get<std::string>());
    EXPECT_EQ(got.size(), static_cast<std::size_t>(c.orders)) << c.name;
    EXPECT_EQ(read.rows.size(), static_cast<std::size_t>(c.orders)) << c.name << ": each once";
  }
}

// One refused slice fails the whole read: a part of the day is no day.
TEST(TipBackendReads, ARefusedSliceFailsTheRead) {
  ShortLineProject project;
  QStringList ids;
  for (int i = 0; i < 250; ++i) ids << QUuid::createUuidV5(QUuid(), QString::number(i)).toString(QUuid::WithoutBraces);
  // The last slice's ids are long enough to be refused.
  ids.back() = QString(9000, u'x');
  auto client = project.client();
  auto backend = makeSupabaseTipBackend(*client);
  const TipRows read = awaitTask(backend->ordersByIds(ids, QStringLiteral("id")));
  EXPECT_FALSE(read.ok);
  EXPECT_FALSE(read.error.isEmpty());
  EXPECT_EQ(project.refused, 1);
}

}  // namespace
}  // namespace kestrio::tips
