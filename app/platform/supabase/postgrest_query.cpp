/*
 * Collects a table query or procedure call step by step, turns it into an HTTP request and reads
 * the answer. The chained calls only change the object's state; plan() derives the request from
 * that state without sending anything, and execute() sends it through the client. A wrong argument
 * does not interrupt the chain: the first problem is remembered, and execute() then returns it as
 * an error instead of sending. interpretPostgrest() needs the plan as well as the response,
 * because the same status or body can mean different things for different requests.
 */
#include "app/platform/supabase/postgrest_query.h"

#include <QSet>
#include <QStringList>

#include "app/platform/supabase/content_range.h"
#include "app/platform/supabase/json_text.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio::supabase {
namespace {

// Blanks inside double quotes belong to a column name and stay: id, "full name" becomes id,"full
// name".
QString stripBlanksOutsideQuotes(const QString& columns) {
  QString out;
  bool quoted = false;
  for (QChar c : columns) {
    if (c.isSpace() && !quoted) continue;
    if (c == QLatin1Char('"')) quoted = !quoted;
    out += c;
  }
  return out;
}

// With the table items and the key order this gives items.order; without a table, the bare key.
QString prefixed(const QString& referencedTable, const char* key) {
  return referencedTable.isEmpty() ? QString::fromLatin1(key) : referencedTable + QLatin1Char('.') + QLatin1String(key);
}

QByteArray dumpJson(const Json& json) { return QByteArray::fromStdString(json.dump()); }

// The plan is taken by value so that the coroutine owns it across the co_await; a reference to
// execute()'s local would dangle once that function returns.
QCoro::Task<ApiResult<PostgrestResponse>> runPlan(SupabaseClient* client, PostgrestPlan plan) {
  ApiResult<HttpResponse> response = co_await client->send(plan.request);
  if (!response.ok()) co_return response.error();
  co_return interpretPostgrest(plan, response.value());
}

}  // namespace

PostgrestQuery::PostgrestQuery(SupabaseClient* client, QByteArray baseUrl, QString schema, QString relation)
    : client_(client), baseUrl_(std::move(baseUrl)), schema_(std::move(schema)), path_(std::move(relation)) {}

// A call without arguments still sends an empty object as its POST body. Arguments of another kind
// set problem_, so the call is never sent.
PostgrestQuery PostgrestQuery::rpc(SupabaseClient* client, QByteArray baseUrl, QString schema, QString function,
                                   Json args, bool readOnlyGet) {
  PostgrestQuery query(client, std::move(baseUrl), std::move(schema), std::move(function));
  query.isRpc_ = true;
  query.rpcGet_ = readOnlyGet;
  if (args.is_null()) args = Json::object();
  if (!args.is_object()) {
    query.problem_ = QStringLiteral("procedure arguments must be an object of named parameters");
    return query;
  }
  if (readOnlyGet) {
    for (auto it = args.begin(); it != args.end(); ++it) {
      // Arguments are appended as plain parameters and not through addFilter, so they carry no
      // operator: 3 is written as 3, not eq.3.
      query.params_.append({QString::fromStdString(it.key()), filterValueText(it.value())});
    }
  } else {
    query.method_ = "POST";
    query.body_ = std::move(args);
    query.hasBody_ = true;
  }
  return query;
}

// Asks for the written rows only if a write has already been chosen, so select() has to follow
// insert, upsert, update or delete_ to get them back.
PostgrestQuery& PostgrestQuery::select(const QString& columns) {
  setParam(QStringLiteral("select"), stripBlanksOutsideQuotes(columns));
  if (write_ != Write::none) returnRows_ = true;
  return *this;
}

// Names every key found in any row, in order of first appearance: [{"a":1},{"b":2,"a":3}] gives
// a,b. A single object instead of an array sets no parameter.
void PostgrestQuery::setColumnsFromRows(const Json& rows) {
  if (!rows.is_array()) return;
  QStringList columns;
  QSet<QString> seen;
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    for (auto it = row.begin(); it != row.end(); ++it) {
      QString key = QString::fromStdString(it.key());
      // The set holds the raw keys because the list holds them possibly quoted.
      if (seen.contains(key)) continue;
      seen.insert(key);
      columns << quoteReserved(key);
    }
  }
  // An empty array, or rows without keys, leaves the parameter out.
  if (!columns.isEmpty()) setParam(QStringLiteral("columns"), columns.join(QLatin1Char(',')));
}

PostgrestQuery& PostgrestQuery::insert(Json rows, bool missingAsDefault) {
  write_ = Write::insert;
  method_ = "POST";
  // Has to come before the move into body_, which takes the rows' content away.
  setColumnsFromRows(rows);
  if (missingAsDefault) prefer_.push_back(QStringLiteral("missing=default"));
  body_ = std::move(rows);
  hasBody_ = true;
  return *this;
}

PostgrestQuery& PostgrestQuery::upsert(Json rows, const QString& onConflict, bool ignoreDuplicates,
                                       bool missingAsDefault) {
  // insert() does the shared work and marks the query as an insert, so write_ must be set after
  // it.
  insert(std::move(rows), missingAsDefault);
  write_ = Write::upsert;
  prefer_.push_back(ignoreDuplicates ? QStringLiteral("resolution=ignore-duplicates")
                                     : QStringLiteral("resolution=merge-duplicates"));
  if (!onConflict.isEmpty()) setParam(QStringLiteral("on_conflict"), stripBlanksOutsideQuotes(onConflict));
  return *this;
}

// Needs at least one filter or allowAllRows(), otherwise plan() reports a problem.
PostgrestQuery& PostgrestQuery::update(Json values) {
  write_ = Write::update;
  method_ = "PATCH";
  body_ = std::move(values);
  hasBody_ = true;
  return *this;
}

PostgrestQuery& PostgrestQuery::delete_() {
  write_ = Write::remove;
  method_ = "DELETE";
  // Keeps plan() from sending a body that an earlier call may have set.
  hasBody_ = false;
  return *this;
}

PostgrestQuery& PostgrestQuery::allowAllRows() {
  allowAll_ = true;
  return *this;
}

// Replaces the value if the key is there, so the last of several calls wins and the key appears
// once.
void PostgrestQuery::setParam(const QString& key, const QString& value) {
  for (auto& item : params_) {
    if (item.first == key) {
      item.second = value;
      return;
    }
  }
  params_.append({key, value});
}

PostgrestQuery& PostgrestQuery::addFilter(const QString& key, const QString& value) {
  // Filters repeat keys (two conditions on one column), so they are appended, not set.
  params_.append({key, value});
  // Lets an update or delete pass the check in plan(). Limits and ordering do not set it.
  filtered_ = true;
  return *this;
}

// A node that cannot be written is dropped and its reason kept, unless an earlier reason is
// already there. Dropping it is harmless only because problem_ stops execute() from sending the
// query without that filter.
PostgrestQuery& PostgrestQuery::addNode(const FilterNode& node, const QString& referencedTable) {
  QString why = node.problem();
  if (!why.isEmpty()) {
    if (problem_.isEmpty()) problem_ = why;
    return *this;
  }
  return addFilter(node.paramKey(referencedTable), node.paramValue());
}

// eq("age", 5) ends as the parameter age=eq.5; the methods below differ only in the operator.
PostgrestQuery& PostgrestQuery::eq(const QString& column, Json value) {
  return addNode(cond::eq(column, std::move(value)));
}
PostgrestQuery& PostgrestQuery::neq(const QString& column, Json value) {
  return addNode(cond::neq(column, std::move(value)));
}
PostgrestQuery& PostgrestQuery::gt(const QString& column, Json value) {
  return addNode(cond::gt(column, std::move(value)));
}
PostgrestQuery& PostgrestQuery::gte(const QString& column, Json value) {
  return addNode(cond::gte(column, std::move(value)));
}
PostgrestQuery& PostgrestQuery::lt(const QString& column, Json value) {
  return addNode(cond::lt(column, std::move(value)));
}
PostgrestQuery& PostgrestQuery::lte(const QString& column, Json value) {
  return addNode(cond::lte(column, std::move(value)));
}
PostgrestQuery& PostgrestQuery::like(const QString& column, const QString& pattern) {
  return addNode(cond::like(column, pattern));
}
PostgrestQuery& PostgrestQuery::ilike(const QString& column, const QString& pattern) {
  return addNode(cond::ilike(column, pattern));
}
PostgrestQuery& PostgrestQuery::in(const QString& column, Json values) {
  return addNode(cond::in(column, std::move(values)));
}
PostgrestQuery& PostgrestQuery::is(const QString& column, Json value) {
  return addNode(cond::is(column, std::move(value)));
}

// The operator is free text here, so an unknown one shows up as a problem through addNode.
// not_("age", "eq", 5) writes age=not.eq.5.
PostgrestQuery& PostgrestQuery::not_(const QString& column, const QString& op, Json value) {
  return addNode(FilterNode::condition(column, op, std::move(value)).negated());
}

PostgrestQuery& PostgrestQuery::filter(const FilterNode& node, const QString& referencedTable) {
  return addNode(node, referencedTable);
}

// An empty list is reported as an empty filter group.
PostgrestQuery& PostgrestQuery::or_(std::vector<FilterNode> conditions, const QString& referencedTable) {
  return addNode(FilterNode::any(std::move(conditions)), referencedTable);
}

// Further calls add to the same parameter as lower sort keys: a ascending, then b descending,
// gives order=a.asc,b.desc. Each referenced table has its own key, and with nullsFirst unset no
// suffix for nulls is written.
PostgrestQuery& PostgrestQuery::order(const QString& column, const OrderOptions& options) {
  QString term = column + (options.ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
  if (options.nullsFirst) term += *options.nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast");
  QString key = prefixed(options.referencedTable, "order");
  for (auto& item : params_) {
    if (item.first == key) {
      item.second += QLatin1Char(',') + term;
      return *this;
    }
  }
  params_.append({key, term});
  return *this;
}

// Shares its key with range(), so whichever of the two is called last decides the limit.
PostgrestQuery& PostgrestQuery::limit(qint64 count, const QString& referencedTable) {
  setParam(prefixed(referencedTable, "limit"), QString::number(count));
  return *this;
}

// Both ends are included: 10 to 19 becomes offset=10 and limit=10. A refused range leaves earlier
// settings as they were.
PostgrestQuery& PostgrestQuery::range(qint64 from, qint64 to, const QString& referencedTable) {
  if (from < 0 || to < from) {
    if (problem_.isEmpty()) problem_ = QStringLiteral("range %1-%2 is empty or negative").arg(from).arg(to);
    return *this;
  }
  setParam(prefixed(referencedTable, "offset"), QString::number(from));
  setParam(prefixed(referencedTable, "limit"), QString::number(to - from + 1));
  return *this;
}

// single() and maybeSingle() switch each other off. This one is enforced by the server through the
// Accept header, while maybeSingle() asks for a normal list and is checked in
// interpretPostgrest().
PostgrestQuery& PostgrestQuery::single() {
  single_ = true;
  maybeSingle_ = false;
  return *this;
}

PostgrestQuery& PostgrestQuery::maybeSingle() {
  maybeSingle_ = true;
  single_ = false;
  return *this;
}

PostgrestQuery& PostgrestQuery::timeout(std::chrono::milliseconds limit) {
  timeout_ = limit;
  return *this;
}

PostgrestQuery& PostgrestQuery::count(CountMode mode, bool head) {
  // Drops the mode of an earlier call, so at most one count= preference is sent and
  // CountMode::none clears it.
  prefer_.erase(std::remove_if(prefer_.begin(), prefer_.end(),
                               [](const QString& p) { return p.startsWith(QLatin1String("count=")); }),
                prefer_.end());
  switch (mode) {
    case CountMode::exact:
      prefer_.push_back(QStringLiteral("count=exact"));
      break;
    case CountMode::planned:
      prefer_.push_back(QStringLiteral("count=planned"));
      break;
    case CountMode::estimated:
      prefer_.push_back(QStringLiteral("count=estimated"));
      break;
    case CountMode::none:
      break;
  }
  head_ = head;
  return *this;
}

PostgrestPlan PostgrestQuery::plan() const {
  PostgrestPlan plan;
  plan.problem = problem_;
  if (plan.problem.isEmpty() && (write_ == Write::update || write_ == Write::remove) && !filtered_ && !allowAll_) {
    plan.problem = QStringLiteral("an update or delete without a filter would change every row");
  }
  HttpRequestSpec& request = plan.request;
  QByteArray method = method_;
  // Only a GET can become a HEAD; writes and procedure calls by POST keep their method.
  if (head_ && method == "GET") method = "HEAD";
  request.method = method;
  request.timeout = timeout_;

  QByteArray url = baseUrl_ + "/rest/v1/";
  url += isRpc_ ? "rpc/" + encodePathSegment(path_) : encodePathSegment(path_);
  QByteArray query = encodeQuery(params_);
  if (!query.isEmpty()) url += '?' + query;
  request.url = url;

  bool reads = method == "GET" || method == "HEAD";
  // The schema travels in a different header for reading and for writing; a procedure called by
  // POST counts as writing here.
  addHeader(request.headers, QByteArray(reads ? "Accept-Profile" : "Content-Profile"), schema_.toUtf8());
  addHeader(request.headers, "Accept", QByteArray(single_ ? "application/vnd.pgrst.object+json" : "application/json"));
  if (hasBody_) {
    addHeader(request.headers, "Content-Type", "application/json");
    request.body = dumpJson(body_);
  }
  QStringList prefer;
  // Writes ask for no rows back unless select() was called. A plain upsert with merging gives
  // return=minimal,resolution=merge-duplicates.
  if (write_ != Write::none)
    prefer << (returnRows_ ? QStringLiteral("return=representation") : QStringLiteral("return=minimal"));
  for (const QString& p : prefer_) prefer << p;
  if (!prefer.isEmpty()) addHeader(request.headers, "Prefer", prefer.join(QLatin1Char(',')).toUtf8());

  plan.maybeSingle = maybeSingle_;
  bool offsetSet = false;
  for (const auto& [key, value] : params_) {
    // Only the top-level offset counts, not one with a table prefix. range(0, 9) writes offset=0
    // and is still the first page.
    if (key == QLatin1String("offset")) offsetSet = value != QLatin1String("0");
  }
  plan.firstPageOfRange = reads && !offsetSet;
  // Only a plain GET on a table must answer with an array. A procedure may return a single value,
  // a HEAD has no body, and the single-row forms are judged differently.
  plan.rows = request.method == "GET" && !isRpc_ && !single_ && !maybeSingle_;
  return plan;
}

QCoro::Task<ApiResult<PostgrestResponse>> PostgrestQuery::execute() const {
  PostgrestPlan plan = this->plan();
  if (!plan.problem.isEmpty()) {
    SupabaseError error = SupabaseError::make(SupabaseError::Kind::invalidRequest, plan.problem);
    // The error is passed as a parameter and not captured, because the lambda object is gone by
    // the end of this statement while the coroutine frame keeps its own copy of parameters.
    return [](SupabaseError e) -> QCoro::Task<ApiResult<PostgrestResponse>> { co_return e; }(error);
  }
  return runPlan(client_, std::move(plan));
}

// The order of the checks matters: the 416 case comes before the general failure test, and the
// list check comes before maybeSingle unwraps the array.
ApiResult<PostgrestResponse> interpretPostgrest(const PostgrestPlan& plan, const HttpResponse& response) {
  std::optional<ContentRange> range = parseContentRange(response.header("content-range"));
  PostgrestResponse result;
  result.status = response.status;
  if (range) result.count = range->total;

  // On a later page 416 stays an error. The count read from the header above is kept in the empty
  // result.
  if (response.status == 416 && plan.firstPageOfRange) {
    // Asking for the first page of an empty result is not an error.
    result.data = Json::array();
    return result;
  }
  if (!response.isSuccess()) return restError(response);

  // A HEAD answer or an empty body, as after a write with return=minimal, leaves result.data at
  // its default.
  if (!response.body.trimmed().isEmpty() && plan.request.method != "HEAD") {
    Json data = parseJsonText(response.body.constData(), response.body.constData() + response.body.size());
    if (data.is_discarded()) {
      return SupabaseError::make(SupabaseError::Kind::decode, QStringLiteral("the answer is not JSON"),
                                 response.status);
    }
    result.data = std::move(data);
  }
  // Anything else, an empty body included, is no answer: taken as no rows it would pass
  // for an empty table.
  if (plan.rows && !result.data.is_array())
    return SupabaseError::make(SupabaseError::Kind::decode, QStringLiteral("the answer is not a list of rows"),
                               response.status);
  // No row gives null, one row gives that row itself, and two or more give a 406 error.
  if (plan.maybeSingle && result.data.is_array()) {
    if (result.data.size() > 1) {
      SupabaseError error = SupabaseError::make(SupabaseError::Kind::http,
                                                QStringLiteral("JSON object requested, multiple rows returned"), 406,
                                                QStringLiteral("PGRST116"));
      error.details = QStringLiteral("The result contains %1 rows").arg(result.data.size());
      return error;
    }
    // Json(...) copies the row out before the assignment replaces the array that holds it.
    result.data = result.data.empty() ? Json() : Json(result.data[0]);
  }
  return result;
}

}  // namespace kestrio::supabase
