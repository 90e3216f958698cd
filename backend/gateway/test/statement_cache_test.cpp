// A connection's prepared statements against the real cluster: bounded, freed on the
// server, retired on a schema change, and never taken for prepared when a failure
// skipped their Parse.
#include <gtest/gtest.h>

#include "backend/gateway/pg.h"
#include "backend/harness/backend_harness.h"

using kestrio::backend::BackendHarness;
using kestrio::gateway::PgConn;
using kestrio::gateway::PgError;
using kestrio::gateway::PgResult;

namespace {

std::unique_ptr<PgConn> statementCacheConn() {
  BackendHarness& h = BackendHarness::shared();
  auto conn = std::make_unique<PgConn>();
  std::string error;
  if (!h.ok() || !conn->connect(h.dbUrl().toStdString(), &error)) {
    ADD_FAILURE() << h.error().toStdString() << error;
    return nullptr;
  }
  return conn;
}

// What the server holds for this session, whatever the cache believes.
long long serverPreparedCount(PgConn& conn) {
  PgResult r;
  if (!conn.exec("SELECT count(*) FROM pg_prepared_statements", {}, &r, nullptr)) return -1;
  return std::stoll(r.text(0, 0));
}

// Runs "SELECT $1::int + k" (one text per k) and returns the sum, or -1.
long long statementCacheAdd(PgConn& conn, int k, int value) {
  std::vector<PgResult> results;
  PgError err;
  if (!conn.pipeline({{"SELECT $1::int + " + std::to_string(k), {std::to_string(value)}}}, &results, &err)) return -1;
  return std::stoll(results.at(0).text(0, 0));
}

}  // namespace

TEST(StatementCache, KeepsAtMostItsLimitAndFreesTheRestOnTheServer) {
  auto conn = statementCacheConn();
  ASSERT_TRUE(conn);
  conn->setStatementLimit(8);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(statementCacheAdd(*conn, k, 100), 100 + k) << k;
  EXPECT_EQ(conn->preparedCount(), 8u);
  EXPECT_EQ(serverPreparedCount(*conn), 8);
  // The eight most recent are used again; the first ones are prepared anew.
  for (int k = 12; k < 20; ++k) EXPECT_EQ(statementCacheAdd(*conn, k, 1), 1 + k) << k;
  EXPECT_EQ(serverPreparedCount(*conn), 8);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(statementCacheAdd(*conn, k, 2), 2 + k) << k;
  EXPECT_EQ(conn->preparedCount(), 8u);
  EXPECT_EQ(serverPreparedCount(*conn), 8);
}

TEST(StatementCache, ANewGenerationRetiresPlansMadeBeforeASchemaChange) {
  auto conn = statementCacheConn();
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE statement_cache_items (n int); INSERT INTO statement_cache_items VALUES (7)"));
  const std::string sql = "SELECT count(*) FROM statement_cache_items WHERE n = $1";
  std::vector<PgResult> results;
  PgError err;
  conn->syncStatements(1);
  ASSERT_TRUE(conn->pipeline({{sql, {"7"}}}, &results, &err)) << err.message;
  EXPECT_EQ(results.at(0).text(0, 0), "1");
  ASSERT_TRUE(conn->exec("ALTER TABLE statement_cache_items ALTER n TYPE text USING 'seven'"));
  // The plan kept its integer parameter: the statement cannot be used as it is.
  results.clear();
  EXPECT_FALSE(conn->pipeline({{sql, {"seven"}}}, &results, &err));
  conn->syncStatements(2);
  EXPECT_EQ(serverPreparedCount(*conn), 0);
  results.clear();
  ASSERT_TRUE(conn->pipeline({{sql, {"seven"}}}, &results, &err)) << err.message;
  EXPECT_EQ(results.at(0).text(0, 0), "1");
  conn->exec("DROP TABLE statement_cache_items");
}

TEST(StatementCache, AFailureKeepsOnlyTheStatementsPreparedBeforeIt) {
  auto conn = statementCacheConn();
  ASSERT_TRUE(conn);
  std::vector<PgResult> results;
  PgError err;
  const std::string before = "SELECT 'before'::text";
  const std::string after = "SELECT 'after'::text";
  EXPECT_FALSE(conn->pipeline({{before, {}}, {"SELECT nonsense FROM", {}}, {after, {}}}, &results, &err));
  EXPECT_EQ(err.sqlstate, "42601");
  EXPECT_EQ(conn->preparedCount(), 1u);
  EXPECT_EQ(serverPreparedCount(*conn), 1);
  // The skipped Parse left no statement behind, so it is prepared now rather than
  // executed under a name the server never saw.
  results.clear();
  ASSERT_TRUE(conn->pipeline({{after, {}}, {before, {}}}, &results, &err)) << err.message;
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].text(0, 0), "after");
  EXPECT_EQ(results[1].text(0, 0), "before");
}
