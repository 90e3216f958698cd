/*
 * Tests three pure steps without any network: turning a chain of builder calls into an HTTP
 * request, turning an HTTP answer into data or an error, and parsing a Content-Range header. Each
 * step has a table of cases, and a parameterised suite turns every row into a test of its own
 * name. The request cases run through plan() alone, so the client pointer can stay null. The
 * answer cases set up a plan by hand and pass it to interpretPostgrest with a canned response. A
 * new case is normally just a new row; expected URLs are compared as exact strings, including
 * parameter order.
 */
#include "app/platform/supabase/postgrest_query.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/platform/supabase/content_range.h"

namespace kestrio::supabase {
namespace {

using Build = std::function<PostgrestQuery&(PostgrestQuery&)>;

// One builder chain and the request it must give. Rows are filled by position, so the field order
// here matters, and trailing fields left out keep their defaults. A row that ends after the target
// therefore also asserts that there is no Prefer header and no body.
struct QueryCase {
  const char* name;
  Build build;
  QByteArray method;
  QByteArray target;  // after the base address
  QByteArray prefer;  // expected Prefer header; empty: none
  QByteArray body;    // expected body; empty: none
  // When this is set, the expected method, target, Prefer header and body of the row are not
  // compared.
  QString problem;    // non-empty: the query must be refused with this text inside
  bool rpc = false;
  Json rpcArgs = Json::object();
  bool rpcGet = false;
};

// Makes the starting query that the row's build function then changes. The null client is enough
// because these tests stop at plan() and never call execute().
PostgrestQuery baseQuery(const QueryCase& c) {
  if (c.rpc) return PostgrestQuery::rpc(nullptr, "http://h", "app_public", "next_daily_seq", c.rpcArgs, c.rpcGet);
  return PostgrestQuery(nullptr, "http://h", "app_public", "orders");
}

// Returns the first header with this name, ignoring case. A missing header and one with an empty
// value both give an empty array, which is how the tests check for absence.
QByteArray headerOf(const HttpRequestSpec& request, const QByteArray& name) {
  for (const auto& [key, value] : request.headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

// Parameters must appear in the order in which the builder calls added them. In the plain filters
// a value runs to the end of its parameter, so commas and parentheses stay bare, while characters
// that would change the query string, such as & and +, are percent-encoded. range(20, 29) includes
// both ends, so it becomes offset 20 and limit 29 - 20 + 1 = 10.
const QueryCase kCases[] = {
    // Selecting
    {"DefaultSelect", [](PostgrestQuery& q) -> PostgrestQuery& { return q.select(); }, "GET",
     "/rest/v1/orders?select=*"},
    {"SelectDropsBlanksOutsideQuotes",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.select(" id, total , items:order_items( id, qty ) "); }, "GET",
     "/rest/v1/orders?select=id,total,items:order_items(id,qty)"},
    // Plain filters: everything after "op." is the value, percent-encoded
    {"EqText", [](PostgrestQuery& q) -> PostgrestQuery& { return q.eq("status", "open"); }, "GET",
     "/rest/v1/orders?status=eq.open"},
    {"EqNumberAndBool", [](PostgrestQuery& q) -> PostgrestQuery& { return q.eq("qty", 3).eq("paid", true); }, "GET",
     "/rest/v1/orders?qty=eq.3&paid=eq.true"},
    {"ValueWithCommaParensDotColon", [](PostgrestQuery& q) -> PostgrestQuery& { return q.eq("note", "a,b(c).d:e"); },
     "GET", "/rest/v1/orders?note=eq.a,b(c).d:e"},
    {"PlusInTimestampIsEncoded",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.gte("created_at", "2025-01-01T00:00:00+01:00"); }, "GET",
     "/rest/v1/orders?created_at=gte.2025-01-01T00:00:00%2B01:00"},
    {"AmpersandAndEqualsCannotStartParameters",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.eq("name", "a&limit=1"); }, "GET",
     "/rest/v1/orders?name=eq.a%26limit%3D1"},
    {"PercentAndStarInLike", [](PostgrestQuery& q) -> PostgrestQuery& { return q.like("name", "50%*"); }, "GET",
     "/rest/v1/orders?name=like.50%25*"},
    {"NonAscii", [](PostgrestQuery& q) -> PostgrestQuery& { return q.ilike("name", "*Café*"); }, "GET",
     "/rest/v1/orders?name=ilike.*Caf%C3%A9*"},
    {"TextNullIsNotIsNull", [](PostgrestQuery& q) -> PostgrestQuery& { return q.eq("a", "null").is("b", nullptr); },
     "GET", "/rest/v1/orders?a=eq.null&b=is.null"},
    {"ComparisonsOnOneColumnRepeatTheKey",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.gt("qty", 1).lt("qty", 9).neq("qty", 5).lte("total", 10); },
     "GET", "/rest/v1/orders?qty=gt.1&qty=lt.9&qty=neq.5&total=lte.10"},
    {"InQuotesReservedItems",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // Within a list the comma separates items, so an item holding a comma, quote or backslash
       // is put in double quotes with inner quotes and backslashes escaped. The third item, d"e\f,
       // becomes "d\"e\\f" and is then percent-encoded. The plain text a and the number 3 stay
       // bare.
       return q.in("id", Json::array({"a", "b,c", "d\"e\\f", 3}));
     },
     "GET", "/rest/v1/orders?id=in.(a,%22b,c%22,%22d%5C%22e%5C%5Cf%22,3)"},
    {"InQuotesEmptyText",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // Empty text must be written as a pair of quotes; otherwise the list would start with a
       // bare comma and the item could not be told from a missing one.
       return q.in("id", Json::array({"", "x"}));
     },
     "GET", "/rest/v1/orders?id=in.(%22%22,x)"},
    {"IsNotNull", [](PostgrestQuery& q) -> PostgrestQuery& { return q.is("closed_at", "not_null"); }, "GET",
     "/rest/v1/orders?closed_at=is.not_null"},
    {"NotEq", [](PostgrestQuery& q) -> PostgrestQuery& { return q.not_("status", "eq", "void"); }, "GET",
     "/rest/v1/orders?status=not.eq.void"},
    {"NotIn",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // The negation goes in front of the operator, and the list after it is written just as for
       // a plain in().
       return q.not_("id", "in", Json::array({1, 2}));
     },
     "GET", "/rest/v1/orders?id=not.in.(1,2)"},
    // Logic trees
    {"Or",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // Within a group each condition is written column.operator.value and separated by commas,
       // unlike a top-level filter, where the column is the parameter key.
       return q.or_({cond::lt("age", 18), cond::gt("age", 21)});
     },
     "GET", "/rest/v1/orders?or=(age.lt.18,age.gt.21)"},
    {"OrQuotesReservedValues",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // Commas and dots are separators inside a group, so values holding them are quoted here,
       // although eq() at the top level leaves the same characters bare. The null of an is
       // condition stays an unquoted word.
       return q.or_({cond::eq("name", "Smith, Jr."), cond::is("name", nullptr), cond::in("k", Json::array({"a.b"}))});
     },
     "GET", "/rest/v1/orders?or=(name.eq.%22Smith,%20Jr.%22,name.is.null,k.in.(%22a.b%22))"},
    {"NestedNegatedAnd",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // A negated group takes its not. before the group's own operator, giving not.and(...).
       return q.or_({cond::eq("a", 1), cond::and_({cond::gte("b", 1), cond::lte("b", 9)}).negated()});
     },
     "GET", "/rest/v1/orders?or=(a.eq.1,not.and(b.gte.1,b.lte.9))"},
    {"NegatedConditionInTree",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // A negated single condition takes its not between column and operator, a.not.eq.1, and not
       // in front as a group does.
       return q.or_({cond::eq("a", 1).negated(), cond::like("b", "x*")});
     },
     "GET", "/rest/v1/orders?or=(a.not.eq.1,b.like.x*)"},
    {"NegatedGroupKey",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // For a group at the top level the operator is the parameter key, so the negation moves
       // into the key as well: not.or=(...).
       return q.filter(cond::or_({cond::eq("a", 1), cond::eq("b", 2)}).negated());
     },
     "GET", "/rest/v1/orders?not.or=(a.eq.1,b.eq.2)"},
    {"OrOnEmbeddedResource",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // The key is prefixed with the alias from select(), items, and not with the table name
       // order_items.
       return q.select("*,items:order_items(*)").or_({cond::eq("status", "open"), cond::eq("status", "held")}, "items");
     },
     "GET", "/rest/v1/orders?select=*,items:order_items(*)&items.or=(status.eq.open,status.eq.held)"},
    // Order, limit, range
    {"OrderAppends",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.order("created_at", false).order("id", true); }, "GET",
     "/rest/v1/orders?order=created_at.desc,id.asc"},
    {"OrderEmbedNullsFirst",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // The embedded resource prefixes the key, and nullsFirst adds a suffix after the direction.
       // With nullsFirst unset, as in the case above, no suffix is written.
       return q.order("qty", OrderOptions{true, true, "items"});
     },
     "GET", "/rest/v1/orders?items.order=qty.asc.nullsfirst"},
    {"Limit", [](PostgrestQuery& q) -> PostgrestQuery& { return q.limit(10); }, "GET", "/rest/v1/orders?limit=10"},
    {"Range", [](PostgrestQuery& q) -> PostgrestQuery& { return q.range(20, 29); }, "GET",
     "/rest/v1/orders?offset=20&limit=10"},
    {"CountHead", [](PostgrestQuery& q) -> PostgrestQuery& { return q.eq("open", true).count(CountMode::exact, true); },
     "HEAD", "/rest/v1/orders?open=eq.true", "count=exact"},
    // Writes
    {"InsertReturningRows",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // Asking for columns after a write switches Prefer from return=minimal to
       // return=representation. A single row is sent as an object, not wrapped in an array.
       return q.insert(Json{{"id", "o1"}, {"total", "1.00"}}).select();
     },
     "POST", "/rest/v1/orders?select=*", "return=representation", R"({"id":"o1","total":"1.00"})"},
    {"BulkInsertNamesColumns",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // The columns parameter is the union of the keys of all rows: a is in both, b only in the
       // second. The final true adds missing=default, and the body still goes out with the first
       // row lacking b.
       return q.insert(Json::array({Json{{"a", 1}}, Json{{"a", 2}, {"b", 3}}}), true);
     },
     "POST", "/rest/v1/orders?columns=a,b", "return=minimal,missing=default", R"([{"a":1},{"a":2,"b":3}])"},
    {"UpsertOnConflict",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // Blanks in the conflict columns are dropped, as in select(). maybeSingle() leaves no trace
       // in the URL or the Prefer header.
       return q.upsert(Json{{"store_id", "s"}, {"id", "menu"}}, "store_id, id").select("cloud_rev").maybeSingle();
     },
     "POST", "/rest/v1/orders?on_conflict=store_id,id&select=cloud_rev",
     "return=representation,resolution=merge-duplicates", R"({"store_id":"s","id":"menu"})"},
    {"UpsertIgnoreDuplicates",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // With no conflict columns the on_conflict parameter is left out altogether, and the third
       // argument changes the resolution from merging to ignoring duplicates.
       return q.upsert(Json{{"id", 1}}, {}, true);
     },
     "POST", "/rest/v1/orders", "return=minimal,resolution=ignore-duplicates", R"({"id":1})"},
    {"UpdateWithFilter",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // The filter is what lets this update through; without one it is refused, as a later case
       // shows. The filter comes before select in the URL because it was called first.
       return q.update(Json{{"status", "void"}}).eq("id", "o1").select("id");
     },
     "PATCH", "/rest/v1/orders?id=eq.o1&select=id", "return=representation", R"({"status":"void"})"},
    {"DeleteWithFilter",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // An in() filter also counts as a filter for the guard on deletes. There is no body, so the
       // test also expects no Content-Type header.
       return q.delete_().in("id", Json::array({1, 2}));
     },
     "DELETE", "/rest/v1/orders?id=in.(1,2)", "return=minimal"},
    {"DeleteEverythingWhenAsked", [](PostgrestQuery& q) -> PostgrestQuery& { return q.delete_().allowAllRows(); },
     "DELETE", "/rest/v1/orders", "return=minimal"},
    // Procedures
    {"RpcNamedArguments",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q; },
     "POST",
     "/rest/v1/rpc/next_daily_seq",
     "",
     R"({"p_store_id":"s1","p_day":"2025-01-01"})",
     {},
     true,
     Json{{"p_store_id", "s1"}, {"p_day", "2025-01-01"}}},
    {"RpcReadOnlyGet",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.limit(5); },
     "GET",
     "/rest/v1/rpc/next_daily_seq?p_store_id=a%2Bb&limit=5",
     "",
     "",
     {},
     true,
     Json{{"p_store_id", "a+b"}},
     true},
    // Refused before sending
    {"UnfilteredUpdateRefused",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // The values are fine here; the refusal comes only from the missing filter. The problem
       // text is matched on a fragment, so its wording can change around "every row".
       return q.update(Json{{"a", 1}});
     },
     "PATCH", "/rest/v1/orders", "return=minimal", R"({"a":1})", "every row"},
    {"UnfilteredDeleteRefused", [](PostgrestQuery& q) -> PostgrestQuery& { return q.delete_(); }, "DELETE",
     "/rest/v1/orders", "return=minimal", "", "every row"},
    {"BadIsValueRefused", [](PostgrestQuery& q) -> PostgrestQuery& { return q.is("x", "maybe"); }, "GET",
     "/rest/v1/orders", "", "", "is filter"},
    {"UnknownOperatorRefused", [](PostgrestQuery& q) -> PostgrestQuery& { return q.not_("x", "regex", "y"); }, "GET",
     "/rest/v1/orders", "", "", "unknown filter operator"},
    {"InWithoutListRefused", [](PostgrestQuery& q) -> PostgrestQuery& { return q.in("x", "a,b"); }, "GET",
     "/rest/v1/orders", "", "", "needs a list"},
    {"EmptyOrRefused", [](PostgrestQuery& q) -> PostgrestQuery& { return q.or_({}); }, "GET", "/rest/v1/orders", "", "",
     "empty filter group"},
    {"RpcArgumentsMustBeNamed", [](PostgrestQuery& q) -> PostgrestQuery& { return q; }, "GET",
     "/rest/v1/rpc/next_daily_seq", "", "", "named parameters", true, Json::array({1})},
};

class PostgrestQueryPlan : public ::testing::TestWithParam<QueryCase> {};

// Runs the row's chain on a named query, because the build function takes and returns a reference
// to it, then compares the plan piece by piece.
TEST_P(PostgrestQueryPlan, BuildsTheRequest) {
  const QueryCase& c = GetParam();
  PostgrestQuery query = baseQuery(c);
  PostgrestPlan plan = c.build(query).plan();
  // A refused query is judged only by its problem text, so the test ends here and the rest of the
  // plan is not looked at.
  if (!c.problem.isEmpty()) {
    EXPECT_TRUE(plan.problem.contains(c.problem)) << plan.problem.toStdString();
    return;
  }
  EXPECT_TRUE(plan.problem.isEmpty()) << plan.problem.toStdString();
  EXPECT_EQ(plan.request.method, c.method);
  EXPECT_EQ(plan.request.url, "http://h" + c.target);
  EXPECT_EQ(headerOf(plan.request, "Prefer"), c.prefer);
  EXPECT_EQ(plan.request.body, c.body);
  // The schema travels in Accept-Profile for GET and HEAD and in Content-Profile for the other
  // methods. Both directions are checked: the right header holds the schema and the other one is
  // absent.
  bool reads = c.method == "GET" || c.method == "HEAD";
  EXPECT_EQ(headerOf(plan.request, reads ? "Accept-Profile" : "Content-Profile"), "app_public");
  EXPECT_TRUE(headerOf(plan.request, reads ? "Content-Profile" : "Accept-Profile").isEmpty());
  // Content-Type must be present exactly when there is a body.
  EXPECT_EQ(headerOf(plan.request, "Content-Type").isEmpty(), c.body.isEmpty());
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique within the
// table and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, PostgrestQueryPlan, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PostgrestQuery, SingleAsksForAnObject) {
  PostgrestQuery query(nullptr, "http://h", "app_public", "stores");
  EXPECT_EQ(headerOf(query.eq("id", 1).single().plan().request, "Accept"), "application/vnd.pgrst.object+json");
  // The same query object is reused, so this also shows that maybeSingle() undoes the object
  // format asked for by single(). It reads an ordinary list because no row at all is a valid
  // result, and interpretPostgrest then takes the row out of the list.
  EXPECT_EQ(headerOf(query.maybeSingle().plan().request, "Accept"), "application/json");
}

// One canned answer, the two plan flags that affect its reading, and the expected result. Data and
// count are compared only when ok is true; kind, status and code only when it is false.
struct AnswerCase {
  const char* name;
  bool maybeSingle;
  bool firstPage;
  HttpResponse response;
  // Expected: either data (and count), or an error kind with status and code.
  bool ok;
  Json data;
  std::optional<qint64> count;
  SupabaseError::Kind kind = SupabaseError::Kind::http;
  int status = 0;
  QString code;
};

// Takes the body before the headers so that rows without headers can leave them out; HttpResponse
// itself is filled as status, headers, body.
HttpResponse answer(int status, QByteArray body, HeaderList headers = {}) {
  return HttpResponse{status, headers, body};
}

const AnswerCase kAnswers[] = {
    {"RowsWithCount", false, true, answer(200, R"([{"id":1},{"id":2}])", {{"Content-Range", "0-1/5"}}), true,
     Json::parse(R"([{"id":1},{"id":2}])"), 5},
    {"RowsWithoutCount", false, true, answer(200, "[]", {{"Content-Range", "*/*"}}), true, Json::array(), std::nullopt},
    {"NoBody", false, false, answer(204, ""), true, Json(), std::nullopt},
    {"ScalarFromProcedure", false, false, answer(200, "42"), true, Json(42), std::nullopt},
    {"MaybeSingleNone", true, true, answer(200, "[]"), true, Json(), std::nullopt},
    {"MaybeSingleOne", true, true, answer(200, R"([{"id":1}])"), true, Json::parse(R"({"id":1})"), std::nullopt},
    {"MaybeSingleSeveralIsError",
     true,
     true,
     answer(200, R"([{"id":1},{"id":2}])"),
     false,
     {},
     {},
     SupabaseError::Kind::http,
     406,
     "PGRST116"},
    {"RangeNotSatisfiableOnFirstPageIsEmpty", false, true,
     answer(416, R"({"code":"PGRST103","message":"Requested range not satisfiable","details":null,"hint":null})",
            {{"Content-Range", "*/0"}}),
     true, Json::array(), 0},
    {"RangeNotSatisfiableLaterIsError",
     false,
     false,
     answer(416, R"({"code":"PGRST103","message":"Requested range not satisfiable","details":null,"hint":null})"),
     false,
     {},
     {},
     SupabaseError::Kind::http,
     416,
     "PGRST103"},
    {"UniqueViolation",
     false,
     false,
     answer(409, R"({"code":"23505","details":"Key (id)=(1) already exists.","hint":null,"message":"duplicate key"})"),
     false,
     {},
     {},
     SupabaseError::Kind::http,
     409,
     "23505"},
    {"ExpiredJwt",
     false,
     true,
     answer(401, R"({"code":"PGRST301","message":"JWT expired","details":null,"hint":null})"),
     false,
     {},
     {},
     SupabaseError::Kind::http,
     401,
     "PGRST301"},
    {"ProxyPageIsStillAnError",
     false,
     true,
     answer(502, "<html>Bad gateway</html>", {{"Content-Type", "text/html"}}),
     false,
     {},
     {},
     SupabaseError::Kind::http,
     502,
     ""},
    {"BrokenJsonIsDecodeError", false, true, answer(200, "[{"), false, {}, {}, SupabaseError::Kind::decode, 200, ""},
};

class PostgrestAnswer : public ::testing::TestWithParam<AnswerCase> {};

// Sets only the two flags by hand and leaves the rest of the plan at its defaults, so the reading
// is tested apart from the builder.
TEST_P(PostgrestAnswer, IsRead) {
  const AnswerCase& c = GetParam();
  PostgrestPlan plan;
  plan.maybeSingle = c.maybeSingle;
  plan.firstPageOfRange = c.firstPage;
  ApiResult<PostgrestResponse> result = interpretPostgrest(plan, c.response);
  // Must stop the test on a mismatch, since the checks below read either the value or the error,
  // and only one of them exists.
  ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? std::string("ok") : result.error().toString().toStdString());
  if (c.ok) {
    EXPECT_EQ(result->data, c.data);
    EXPECT_EQ(result->count, c.count);
  } else {
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().status, c.status);
    EXPECT_EQ(result.error().code, c.code);
    // Holds for every failing row, including the HTML page and the broken JSON, which bring no
    // message of their own.
    EXPECT_FALSE(result.error().message.isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PostgrestAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// Details and hint must arrive in their own fields and not be merged into the message.
TEST(PostgrestAnswer, ErrorKeepsDetailsAndHint) {
  ApiResult<PostgrestResponse> result = interpretPostgrest(
      PostgrestPlan{},
      answer(404, R"({"code":"PGRST202","message":"Could not find the function","details":"d","hint":"Perhaps fn2"})"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().details, "d");
  EXPECT_EQ(result.error().hint, "Perhaps fn2");
}

struct RangeCase {
  const char* name;
  QByteArray header;
  bool valid;
  std::optional<qint64> first, last, total;
};

const RangeCase kRanges[] = {
    {"RangeAndTotal", "0-24/3573458", true, 0, 24, 3573458},
    {"RangeWithoutTotal", "0-24/*", true, 0, 24, std::nullopt},
    {"EmptyWithTotalZero", "*/0", true, std::nullopt, std::nullopt, 0},
    {"EmptyPastEnd", "*/1", true, std::nullopt, std::nullopt, 1},
    {"UnitPrefix", "items 10-19/20", true, 10, 19, 20},
    {"NoSlash", "0-24", false, {}, {}, {}},
    {"Garbage", "a-b/c", false, {}, {}, {}},
    {"Empty", "", false, {}, {}, {}},
};

class ContentRangeParse : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ContentRangeParse, Reads) {
  const RangeCase& c = GetParam();
  std::optional<ContentRange> range = parseContentRange(c.header);
  ASSERT_EQ(range.has_value(), c.valid);
  // Rows that expect a failed parse end here, as there is no range to compare.
  if (!range) return;
  EXPECT_EQ(range->first, c.first);
  EXPECT_EQ(range->last, c.last);
  EXPECT_EQ(range->total, c.total);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentRangeParse, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrio::supabase
