// The gateway's JSON of plain rows against PostgreSQL's own json_agg of the same rows, on
// the real cluster: every type it writes, the awkward values of each, and the types and
// values it must leave to PostgreSQL.
#include <gtest/gtest.h>

#include "backend/gateway/pg.h"
#include "backend/gateway/row_json.h"
#include "backend/harness/backend_harness.h"
#include "kestrio/json.h"

using kestrio::backend::BackendHarness;
using kestrio::gateway::PgConn;
using kestrio::gateway::PgError;
using kestrio::gateway::PgResult;
using kestrio::gateway::rowsToJson;

namespace {

// Runs each case's query on a live session, encodes the rows with rowsToJson, and checks either
// the JSON or the refusal. Both tests open their own connection through the helper here, which
// records a failure and returns null when the harness or the connect fails; that does not stop the
// caller, so each test asserts the pointer before using it. A case's setting lasts on the session,
// so every case starts from RESET ALL and then applies its own.
std::unique_ptr<PgConn> rowJsonConn() {
  BackendHarness& h = BackendHarness::shared();
  auto conn = std::make_unique<PgConn>();
  std::string error;
  if (!h.ok() || !conn->connect(h.dbUrl().toStdString(), &error)) {
    ADD_FAILURE() << h.error().toStdString() << error;
    return nullptr;
  }
  return conn;
}

// The rows query is also wrapped as a subquery, so it must be one SELECT without a closing
// semicolon. The setting is dereferenced to see whether it is empty, so it may be "" but not null.
struct RowJsonCase {
  const char* name;
  const char* setting;  // run first on the session, or empty
  const char* rows;     // a query whose rows are encoded
};

}  // namespace

TEST(RowJson, WritesWhatJsonAggWrites) {
  auto conn = rowJsonConn();
  ASSERT_TRUE(conn);
  // Some values sit on an edge: 9007199254740993 is 2^53 + 1, which a double cannot hold, so a
  // detour through floating point would change it. In the St. John's case the offset itself
  // varies: 10:00 UTC is 06:30-03:30 in March and 07:30-02:30 in July.
  const std::vector<RowJsonCase> cases = {
      {"integers and nulls", "",
       "SELECT 1::int2 AS a, -2::int4 AS b, 9007199254740993::int8 AS c, NULL::int AS d, NULL::text AS e"},
      {"numerics", "",
       "SELECT 1.50::numeric AS a, -0.001::numeric AS b, 'NaN'::numeric AS c, 1e30::numeric AS d, "
       "'Infinity'::numeric AS e, '-Infinity'::numeric AS f, 0::numeric AS g"},
      {"floats", "",
       "SELECT 1.5::float8 AS a, 'NaN'::float8 AS b, '-Infinity'::float4 AS c, 1e-300::float8 AS d, "
       "0.1::float4 AS e, 1e30::float8 AS f, -0::float8 AS g"},
      {"booleans", "", "SELECT true AS a, false AS b"},
      {"text escapes", "",
       "SELECT E'a\"b\\\\c\\n\\r\\t\\b\\f\\x01\\x1f' || chr(127) || 'é€😀' AS a, '' AS b, "
       "'ab'::char(5) AS c, 'x'::varchar AS d, 'n'::name AS e, 'q'::\"char\" AS f, "
       "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid AS g"},
      {"json kept, jsonb canonical", "",
       "SELECT '{\"a\" :  [1, 2], \"a\": \"dup\"}'::json AS a, '{\"b\":1,\"a\":[1,2.50],\"c\":null}'::jsonb AS b, "
       "'\"s\"'::jsonb AS c, 'null'::json AS d"},
      {"dates", "", "SELECT '2026-03-01'::date AS a, 'infinity'::date AS b, '-infinity'::date AS c, "
                    "'12026-01-31'::date AS d"},
      {"timestamps in UTC", "SET TimeZone = 'UTC'",
       "SELECT '2026-03-01 10:00:00'::timestamp AS a, '2026-03-01 10:00:00.5'::timestamptz AS b, "
       "'infinity'::timestamptz AS c, '-infinity'::timestamp AS d, '2026-03-01 23:59:59.123456'::timestamp AS e"},
      {"a zone with minutes", "SET TimeZone = 'America/St_Johns'",
       "SELECT '2026-03-01 10:00:00+00'::timestamptz AS a, '2026-07-01 10:00:00.25+00'::timestamptz AS b"},
      {"a zone with seconds", "SET TimeZone = 'Europe/Amsterdam'",
       "SELECT '1900-01-01 12:00:00+00'::timestamptz AS a"},
      {"names that need escaping", "",
       "SELECT 1 AS \"odd \"\"name\"\"\", 2 AS \"ünï\", 3 AS \"tab\there\", 4 AS \"back\\slash\""},
      {"several rows in order", "",
       "SELECT i AS n, 'r' || i AS s FROM generate_series(1, 5) AS i ORDER BY i DESC"},
      {"no rows", "", "SELECT 1 AS a WHERE false"},
      {"no columns", "", "SELECT FROM generate_series(1, 2)"},
  };
  for (const RowJsonCase& c : cases) {
    PgError err;
    ASSERT_TRUE(conn->exec("RESET ALL", &err)) << err.message;
    if (*c.setting) ASSERT_TRUE(conn->exec(c.setting, &err)) << c.name << err.message;
    PgResult rows;
    ASSERT_TRUE(conn->exec(c.rows, {}, &rows, &err)) << c.name << err.message;
    // Text already in the string shows that rowsToJson appends rather than replaces; the seven
    // characters of the prefix are cut off again before parsing.
    std::string mine = "prefix:";
    ASSERT_TRUE(rowsToJson(rows, &mine)) << c.name;
    ASSERT_EQ(mine.rfind("prefix:", 0), 0u) << c.name;
    mine.erase(0, 7);
    PgResult agg;
    // json_agg over no rows gives NULL, so coalesce turns it into the empty array expected of the
    // encoder. It runs under the same session setting as the first query, so time zones agree.
    ASSERT_TRUE(conn->exec(std::string("SELECT coalesce(json_agg(_r), '[]')::text FROM (") + c.rows + ") _r", {},
                           &agg, &err))
        << c.name << err.message;
    // Parsing both sides removes differences of spelling only, such as the line breaks json_agg
    // puts between rows, or 1.50 against 1.5. With exceptions off, bad JSON comes back as a
    // discarded value, so the assertion can print the raw text.
    const Json ours = Json::parse(mine, nullptr, false);
    const Json theirs = Json::parse(agg.text(0, 0), nullptr, false);
    ASSERT_FALSE(ours.is_discarded()) << c.name << ": " << mine;
    ASSERT_FALSE(theirs.is_discarded()) << c.name;
    // The dump tells 1 from 1.0 and keeps duplicate keys' order, so it is compared, not ==.
    EXPECT_EQ(ours.dump(), theirs.dump()) << c.name << "\n ours:   " << mine << "\n theirs: " << agg.text(0, 0);
  }
}

TEST(RowJson, LeavesOtherTypesAndStylesToPostgres) {
  auto conn = rowJsonConn();
  ASSERT_TRUE(conn);
  // PostgreSQL's JSON writes dates in ISO form whatever DateStyle says, while a plain result
  // follows it: under SQL, DMY the first of March arrives as 01/03/2026. The array stands second,
  // after a column that can be encoded, so the refusal comes with a row already begun.
  const std::vector<RowJsonCase> cases = {
      {"an array", "", "SELECT 1 AS a, '{1,2}'::int[] AS b"},
      {"an interval", "", "SELECT '1 day'::interval AS a"},
      {"an oid", "", "SELECT 1::oid AS a"},
      {"a year before Christ", "", "SELECT '0044-03-15 BC'::date AS a"},
      {"a timestamp before Christ", "SET TimeZone = 'UTC'", "SELECT '0044-03-15 12:00:00 BC'::timestamptz AS a"},
      {"another date style", "SET DateStyle = 'SQL, DMY'", "SELECT '2026-03-01'::date AS a"},
      {"another timestamp style", "SET DateStyle = 'Postgres'", "SELECT '2026-03-01 10:00'::timestamp AS a"},
  };
  for (const RowJsonCase& c : cases) {
    PgError err;
    ASSERT_TRUE(conn->exec("RESET ALL", &err)) << err.message;
    if (*c.setting) ASSERT_TRUE(conn->exec(c.setting, &err)) << c.name << err.message;
    PgResult rows;
    ASSERT_TRUE(conn->exec(c.rows, {}, &rows, &err)) << c.name << err.message;
    // A refusal must leave the caller's string exactly as it was, with no half-written row behind
    // it.
    std::string out = "kept";
    EXPECT_FALSE(rowsToJson(rows, &out)) << c.name << ": " << out;
    EXPECT_EQ(out, "kept") << c.name;
  }
  PgError err;
  EXPECT_TRUE(conn->exec("RESET ALL", &err));
}
