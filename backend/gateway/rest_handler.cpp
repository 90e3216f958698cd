/*
 * Answers calls under "/rest/v1" by turning each into SQL that is run for the caller.
 * RestCall::run settles the key, the caller, the schema, the connection and the catalog, in that
 * order, and then hands over to read, write or rpc, which rely on the fields it has filled. Those
 * look names up in the catalog, build their statement with SqlBuilder and a shared parameter list,
 * and run it through the gateway. finishRows then shapes row results, and failures at each step
 * return at once as an error response.
 */
#include "backend/gateway/rest_handler.h"

#include "backend/gateway/guest_orders.h"

#include <set>

#include "backend/gateway/rest_query.h"
#include "backend/gateway/row_json.h"

namespace kestrio::gateway {

namespace {

// What the Prefer header asked for, with the defaults for a request that has none: a write sends
// no rows back, and maxAffected at -1 means no cap. A cap takes effect in write only together with
// strict.
struct Prefer {
  std::string ret = "minimal";
  bool returnGiven = false;
  bool countExact = false;
  std::string resolution;
  bool missingDefault = false;
  bool strict = false;
  long long maxAffected = -1;
};

// Cuts the header at commas and each item at its first "=". Unknown keys are skipped and a later
// repeat replaces an earlier one. The loop condition is <= so that an empty header or a trailing
// comma yields one last empty item, which matches no key.
Prefer parsePrefer(const HttpRequest& req) {
  Prefer p;
  std::string h = req.header("prefer");
  size_t start = 0;
  while (start <= h.size()) {
    size_t comma = h.find(',', start);
    std::string item = trim(h.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    size_t eq = item.find('=');
    // Without "=" eq is npos, so the whole item is the key and the value is empty.
    std::string k = trim(item.substr(0, eq));
    std::string v = eq == std::string::npos ? std::string() : trim(item.substr(eq + 1));
    if (k == "return") {
      p.ret = v;
      p.returnGiven = true;
    } else if (k == "count") {
      // "planned" and "estimated" are answered with an exact count too.
      p.countExact = v == "exact" || v == "planned" || v == "estimated";
    } else if (k == "resolution") {
      p.resolution = v;
    } else if (k == "missing") {
      p.missingDefault = v == "default";
    } else if (k == "handling") {
      p.strict = v == "strict";
    } else if (k == "max-affected") {
      // A value that is no number, or too large for one, leaves the cap as it was instead of
      // failing the request.
      try {
        p.maxAffected = std::stoll(v);
      } catch (...) {
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return p;
}

HttpResponse queryErrorResponse(const QueryError& e) {
  return postgrestError(e.status, e.code, e.message, e.details, e.hint);
}

// Which representation the caller accepts: 0 array, 1 single object, -1 none.
int acceptKind(const HttpRequest& req) {
  // The object type is looked for first because "application/vnd.pgrst.object+json" also contains
  // "json" and would pass for an array. A missing Accept header counts as an array.
  std::string a = req.header("accept");
  if (a.find("application/vnd.pgrst.object") != std::string::npos) return 1;
  if (a.empty() || a.find("json") != std::string::npos || a.find("*/*") != std::string::npos) return 0;
  return -1;
}

std::string contentRange(long long offset, long long n, long long total) {
  std::string t = total >= 0 ? std::to_string(total) : "*";
  if (n == 0) return "*/" + t;
  return std::to_string(offset) + "-" + std::to_string(offset + n - 1) + "/" + t;
}

HttpResponse singularError(long long n) {
  return postgrestError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                        "The result contains " + std::to_string(n) + " rows");
}

// One body value as the text PostgreSQL reads for an argument of type type.
PgParam argumentText(const Json& v, const std::string& type) {
  // JSON null becomes SQL NULL, and a string goes without its quotes. An array turns into a
  // PostgreSQL array literal only for a type ending in "[]"; for a json argument it stays JSON
  // text, as do numbers, booleans and objects.
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return v.get<std::string>();
  if (v.is_array() && type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
    std::vector<std::string> items;
    for (const Json& e : v) items.push_back(e.is_string() ? e.get<std::string>() : e.dump());
    return pgArrayLiteral(items);
  }
  return v.dump();
}

// Serves one request and keeps references to gw and req, which must outlive it. cat_ shares
// ownership of the catalog because the Relation and Function pointers used here point into it; it
// is replaced only after a lookup found nothing, when no such pointer is held.
class RestCall {
 public:
  RestCall(Gateway& gw, const HttpRequest& req) : gw_(gw), req_(req) {}
  HttpResponse run();

 private:
  HttpResponse read(const Relation& rel, bool head);
  HttpResponse write(const Relation& rel);
  HttpResponse rpc(const std::string& name);
  HttpResponse finishRows(const std::string& json, long long n, long long offset, long long total, int status,
                          bool body);

  Gateway& gw_;
  const HttpRequest& req_;
  Caller caller_;
  PgConn* conn_ = nullptr;
  std::shared_ptr<const Catalog> cat_;
  std::string schema_;
  Prefer prefer_;
};

HttpResponse RestCall::run() {
  if (auto e = gw_.checkApiKey(req_)) return *e;
  if (auto e = gw_.resolveCaller(req_, &caller_)) return *e;
  // The schema comes from Accept-Profile on GET and HEAD and from Content-Profile on other
  // methods, function calls by POST included. Without the header the first configured schema is
  // used, so that list must not be empty.
  bool readMethod = req_.method == "GET" || req_.method == "HEAD";
  std::string profile = req_.header(readMethod ? "accept-profile" : "content-profile");
  const auto& schemas = gw_.config().schemas;
  schema_ = profile.empty() ? schemas.front() : profile;
  if (std::find(schemas.begin(), schemas.end(), schema_) == schemas.end()) {
    std::string list;
    for (const auto& s : schemas) list += (list.empty() ? "" : ", ") + s;
    return postgrestError(406, "PGRST106", "The schema must be one of the following: " + list);
  }
  // Refused before a connection is asked for, and before a write could run whose answer the client
  // cannot take.
  if (acceptKind(req_) < 0)
    return postgrestError(406, "PGRST107", "None of these media types are available: " + req_.header("accept"));
  prefer_ = parsePrefer(req_);
  PgError perr;
  conn_ = gw_.connection(&perr);
  if (!conn_) return pgErrorResponse(perr, caller_.hadJwt);
  cat_ = gw_.catalog(&perr);
  if (!cat_) return pgErrorResponse(perr, caller_.hadJwt);

  // Expects a path that starts with "/rest/v1": the prefix is cut by length, not compared, and
  // substr throws on a shorter path.
  std::string rest = req_.path.substr(std::string("/rest/v1").size());
  if (rest.empty() || rest == "/")
    return HttpResponse::json(200, Json{{"swagger", "2.0"}, {"info", {{"title", "kestrio-backend"}}}});
  std::string name = rest.substr(1);
  // Comes before the slash test below, which would turn "rpc/name" away.
  if (name.rfind("rpc/", 0) == 0) return rpc(name.substr(4));
  if (name.find('/') != std::string::npos)
    return postgrestError(404, "PGRST125", "Invalid path specified in request URL");
  const Relation* rel = cat_->relation(schema_, name);
  if (!rel) {
    // The table may be newer than the catalog, so a miss reloads it once before the 404. If the
    // reload fails cat_ is null and rel stays null, which ends in the same 404.
    cat_ = gw_.reloadCatalog(&perr);
    if (cat_) rel = cat_->relation(schema_, name);
  }
  if (!rel)
    return postgrestError(404, "PGRST205",
                          "Could not find the table '" + schema_ + "." + name + "' in the schema cache");
  if (readMethod) return read(*rel, req_.method == "HEAD");
  if (req_.method == "POST" || req_.method == "PATCH" || req_.method == "DELETE" || req_.method == "PUT")
    return write(*rel);
  return postgrestError(405, "PGRST101", "Unsupported HTTP method: " + req_.method);
}

// json must be the text of an array with n rows. When a single object was asked for, any other
// count gives 406 in place of the rows; otherwise the array is parsed to take its one element out.
// With body false the headers are the same and the content is left out, as HEAD needs.
HttpResponse RestCall::finishRows(const std::string& json, long long n, long long offset, long long total, int status,
                                  bool body) {
  HttpResponse r;
  r.status = status;
  r.setHeader("Content-Type", "application/json; charset=utf-8");
  r.setHeader("Content-Range", contentRange(offset, n, total));
  if (acceptKind(req_) == 1) {
    if (n != 1) return singularError(n);
    Json rows = Json::parse(json);
    if (body) r.body = QByteArray::fromStdString(rows.at(0).dump());
    r.setHeader("Content-Type", "application/vnd.pgrst.object+json; charset=utf-8");
    return r;
  }
  if (body) r.body = QByteArray::fromStdString(json);
  return r;
}

// Parses select and the filters, builds the row statement and, if asked, a count beside it, and
// sends both in one runAs call. HEAD runs the same statements as GET, so that its status and
// headers match.
HttpResponse RestCall::read(const Relation& rel, bool head) {
  QueryError qe;
  std::vector<SelectItem> items;
  std::string select = req_.hasQuery("select") ? req_.queryValue("select") : "*";
  if (!parseSelect(select, &items, &qe)) return queryErrorResponse(qe);
  std::map<std::string, Scope> scopes;
  if (!parseScopes(req_.query, &scopes, &qe)) return queryErrorResponse(qe);
  // The empty key holds the scope of the table itself. operator[] creates it with defaults when
  // the query set nothing for it.
  Scope& top = scopes[""];
  std::string range = req_.header("range");
  // The Range header counts only when the query gave no limit. "0-9" gives offset 0 and limit 10,
  // since both ends are included; "5-" sets the offset alone.
  if (!range.empty() && top.limit < 0) {
    size_t dash = range.find('-');
    try {
      long long first = std::stoll(range.substr(0, dash));
      top.offset = first;
      if (dash != std::string::npos && dash + 1 < range.size())
        top.limit = std::stoll(range.substr(dash + 1)) - first + 1;
    } catch (...) {
      return postgrestError(416, "PGRST103", "Requested range not satisfiable");
    }
  }
  std::string from = quoteIdent(rel.schema) + "." + quoteIdent(rel.name) + " AS _t0";
  // b appends to this list as it writes SQL, and each $n is a position in it, so the list must
  // travel with the statement built from it.
  std::vector<PgParam> params;
  SqlBuilder b(*cat_, &params);
  std::string cols, inner, where, order;
  if (!b.selectList(rel, "_t0", items, scopes, "", &cols, &inner, &qe) ||
      !b.where(rel, "_t0", top.filters, &where, &qe) || !b.orderBy(rel, "_t0", top.order, &order, &qe))
    return queryErrorResponse(qe);
  // inner is a further condition that selectList can hand back. It is joined to the filters, or
  // becomes the whole WHERE when there are none.
  if (!inner.empty()) where += (where.empty() ? "" : " AND ") + inner;
  // The rows come as plain text and the gateway writes their JSON (rowsToJson); a type it
  // does not write exactly as PostgreSQL does sends the read again, as json_agg.
  std::string rowsSql = "SELECT " + cols + " FROM " + from + (where.empty() ? "" : " WHERE " + where) +
                        (order.empty() ? "" : " ORDER BY " + order) + b.paging(top.limit, top.offset);
  std::vector<PgConn::Statement> stmts{{rowsSql, params}};
  if (prefer_.countExact) {
    // The count needs its own list and builder because parameter numbers start at $1 in each
    // statement. selectList runs again for cinner alone; ccols is not used. Order and paging are
    // left out, so the count covers all matching rows and not just the page.
    std::vector<PgParam> cparams;
    SqlBuilder cb(*cat_, &cparams);
    std::string ccols, cinner, cwhere;
    if (!cb.selectList(rel, "_t0", items, scopes, "", &ccols, &cinner, &qe) ||
        !cb.where(rel, "_t0", top.filters, &cwhere, &qe))
      return queryErrorResponse(qe);
    if (!cinner.empty()) cwhere += (cwhere.empty() ? "" : " AND ") + cinner;
    stmts.push_back({"SELECT count(*) FROM " + from + (cwhere.empty() ? "" : " WHERE " + cwhere), cparams});
  }
  std::vector<PgResult> results;
  PgError perr;
  if (!gw_.runAs(*conn_, caller_, req_, true, stmts, &results, &perr, true))
    return pgErrorResponse(perr, caller_.hadJwt);
  std::string json;
  long long n = results[0].rows();
  if (!rowsToJson(results[0], &json)) {
    std::vector<PgResult> agg;
    // Wraps the same rowsSql, so params fits unchanged. The count is taken again with the text,
    // because the rows may have changed since the first run and the two must agree.
    const std::vector<PgConn::Statement> again{
        {"SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (" + rowsSql + ") _r", params}};
    if (!gw_.runAs(*conn_, caller_, req_, true, again, &agg, &perr, true))
      return pgErrorResponse(perr, caller_.hadJwt);
    json = agg[0].text(0, 0);
    n = std::stoll(agg[0].text(0, 1));
  }
  // results[1] exists only when the count statement was added; -1 stands for a total that was not
  // asked for.
  long long total = prefer_.countExact ? std::stoll(results[1].text(0, 0)) : -1;
  // An offset of 50 into 42 rows is an error, but only a counted read can tell. Offset 0 on an
  // empty table stays a plain empty answer.
  if (total >= 0 && top.offset > 0 && top.offset >= total && n == 0) {
    HttpResponse r = postgrestError(416, "PGRST103", "Requested range not satisfiable",
                                    "An offset of " + std::to_string(top.offset) +
                                        " was requested, but there are only " + std::to_string(total) + " rows.");
    r.setHeader("Content-Range", "*/" + std::to_string(total));
    return r;
  }
  // Ten rows of 42 give 206, all 42 give 200. Without a count the status is 200 even for a partial
  // page.
  int status = total >= 0 && n < total ? 206 : 200;
  return finishRows(json, n, top.offset, total, status, !head);
}

// Builds one statement: the change itself as the CTE _w, and around it a SELECT that returns the
// changed rows as JSON with their counts. The change and its representation thus need one round
// trip, and a commit can still be held back until the counts are known.
HttpResponse RestCall::write(const Relation& rel) {
  QueryError qe;
  std::vector<SelectItem> items;
  std::string select = req_.hasQuery("select") ? req_.queryValue("select") : "*";
  if (!parseSelect(select, &items, &qe)) return queryErrorResponse(qe);
  std::map<std::string, Scope> scopes;
  if (!parseScopes(req_.query, &scopes, &qe)) return queryErrorResponse(qe);
  const Scope& top = scopes[""];
  bool isInsert = req_.method == "POST" || req_.method == "PUT";
  Json body;
  if (req_.method != "DELETE") {
    // The last argument turns exceptions off: bad JSON comes back as a discarded value and is
    // answered with 400.
    body = Json::parse(req_.body.constBegin(), req_.body.constEnd(), nullptr, false);
    if (body.is_discarded() || !(body.is_object() || body.is_array()))
      return postgrestError(400, "PGRST102", "Empty or invalid json");
    if (req_.method == "PATCH" && !body.is_object()) return postgrestError(400, "PGRST102", "Empty or invalid json");
    if (body.is_array())
      for (const Json& e : body)
        if (!e.is_object()) return postgrestError(400, "PGRST102", "All object keys must match");
  }
  // The columns to write, without duplicates, in the order first met. The columns parameter
  // decides when it is present; otherwise the keys of all body objects are gathered, so
  // [{"a":1},{"b":2}] writes both a and b, each NULL in the row that lacks it.
  std::vector<std::string> keys;
  auto addKey = [&](const std::string& k) {
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  };
  if (req_.hasQuery("columns")) {
    std::string list = req_.queryValue("columns");
    size_t start = 0;
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      std::string k = trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (!k.empty()) addKey(k);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else if (body.is_object()) {
    for (auto it = body.begin(); it != body.end(); ++it) addKey(it.key());
  } else if (body.is_array()) {
    for (const Json& e : body)
      for (auto it = e.begin(); it != e.end(); ++it) addKey(it.key());
  }
  // Checked against the catalog, so that a misspelt key gets an answer naming the column instead
  // of an SQL error.
  for (const std::string& k : keys)
    if (!rel.column(k))
      return postgrestError(400, "PGRST204",
                            "Could not find the '" + k + "' column of '" + rel.name + "' in the schema cache");

  std::vector<PgParam> params;
  SqlBuilder b(*cat_, &params);
  std::string target = quoteIdent(rel.schema) + "." + quoteIdent(rel.name);
  std::string cte;
  // PUT is an upsert by itself; POST becomes one through the resolution preference.
  bool upsert = isInsert && (req_.method == "PUT" || prefer_.resolution == "merge-duplicates" ||
                             prefer_.resolution == "ignore-duplicates");
  if (isInsert) {
    Json rows = body.is_array() ? body : Json::array({body});
    std::string colList;
    for (const std::string& k : keys) colList += (colList.empty() ? "" : ", ") + quoteIdent(k);
    if (keys.empty()) {
      cte = "INSERT INTO " + target + " AS _t0 DEFAULT VALUES";
    } else {
      // The whole body travels as one parameter however many rows it has, and PostgreSQL converts
      // each field to the type of its column.
      cte = "INSERT INTO " + target + " AS _t0 (" + colList + ") SELECT " + colList +
            " FROM json_populate_recordset(NULL::" + target + ", " + b.param(rows.dump()) + "::json) _j";
    }
    if (upsert) {
      std::vector<std::string> conflict;
      if (req_.hasQuery("on_conflict")) {
        std::string list = req_.queryValue("on_conflict");
        size_t start = 0;
        while (start <= list.size()) {
          size_t comma = list.find(',', start);
          std::string k = trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
          if (!k.empty()) {
            if (!rel.column(k)) return queryErrorResponse(columnNotFound(rel, k));
            conflict.push_back(k);
          }
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
      } else {
        // Without on_conflict the primary key decides what counts as the same row.
        conflict = rel.pk;
      }
      if (conflict.empty())
        return postgrestError(400, "PGRST100", "An upsert needs a primary key or on_conflict columns");
      std::string target_cols;
      for (const std::string& c : conflict) target_cols += (target_cols.empty() ? "" : ", ") + quoteIdent(c);
      // Conflict columns are left out, since they are equal already. Keys id and name with a
      // conflict on id give "name" = EXCLUDED."name". If nothing remains to set, the statement
      // falls back to DO NOTHING, because an empty SET is not valid SQL.
      std::string sets;
      for (const std::string& k : keys)
        if (std::find(conflict.begin(), conflict.end(), k) == conflict.end())
          sets += (sets.empty() ? "" : ", ") + quoteIdent(k) + " = EXCLUDED." + quoteIdent(k);
      if (prefer_.resolution == "ignore-duplicates" || sets.empty()) {
        cte += " ON CONFLICT (" + target_cols + ") DO NOTHING";
      } else {
        cte += " ON CONFLICT (" + target_cols + ") DO UPDATE SET " + sets;
      }
    }
    // In PostgreSQL xmax is 0 on a freshly inserted row and not 0 on one that ON CONFLICT updated,
    // which tells the two apart afterwards. Rows skipped by DO NOTHING are not returned at all, so
    // they are missing from both counts.
    cte += " RETURNING _t0.*, (_t0.xmax = 0) AS \"__kestrio_inserted\"";
  } else {
    std::string where;
    if (!b.where(rel, "_t0", top.filters, &where, &qe)) return queryErrorResponse(qe);
    if (req_.method == "PATCH") {
      std::string sets;
      for (const std::string& k : keys) sets += (sets.empty() ? "" : ", ") + quoteIdent(k) + " = _b." + quoteIdent(k);
      if (sets.empty()) {
        // Nothing to change: answer with the rows the filters select, untouched.
        cte = "SELECT _t0.*, false AS \"__kestrio_inserted\" FROM " + target + " AS _t0 WHERE false";
      } else {
        // _b is a single row built from the body, so each row the filters select gets the same
        // values. The filter parameters were added first and the body after them; the numbers
        // follow that order, not the place in the text.
        cte = "UPDATE " + target + " AS _t0 SET " + sets + " FROM (SELECT * FROM json_populate_record(NULL::" + target +
              ", " + b.param(body.dump()) + "::json)) AS _b" + (where.empty() ? "" : " WHERE " + where) +
              " RETURNING _t0.*, false AS \"__kestrio_inserted\"";
      }
    } else {
      cte = "DELETE FROM " + target + " AS _t0" + (where.empty() ? "" : " WHERE " + where) +
            " RETURNING _t0.*, false AS \"__kestrio_inserted\"";
    }
  }
  std::string cols, inner;
  if (!b.selectList(rel, "_t0", items, scopes, "", &cols, &inner, &qe)) return queryErrorResponse(qe);
  // Reads from _w and not from the table, because the outer query of the same statement would
  // still see the table as it was before the change. The alias _t0 makes the select list fit. The
  // three columns are the JSON text, the rows affected and the rows inserted, read below by
  // position.
  std::string sql =
      "WITH _w AS (" + cte + ") SELECT coalesce((SELECT json_agg(_r) FROM (SELECT " + cols + " FROM _w AS _t0" +
      (inner.empty() ? "" : " WHERE " + inner) +
      ") _r), '[]')::text, (SELECT count(*) FROM _w), (SELECT count(*) FROM _w WHERE \"__kestrio_inserted\")";
  // A single object or a cap on the affected rows can still undo the write once its
  // count is known; every other write commits in the same round trip.
  const bool singular = acceptKind(req_) == 1;
  // max-affected without handling=strict is ignored.
  const bool capped = prefer_.strict && prefer_.maxAffected >= 0;
  const bool checkBeforeCommit = singular || capped;
  std::vector<PgResult> results;
  PgError perr;
  // The last argument says whether to commit at once. When it is false the transaction stays open,
  // and each way out below has to call finish: false to undo, true to commit.
  if (!gw_.runAs(*conn_, caller_, req_, false, {{sql, params}}, &results, &perr, !checkBeforeCommit))
    return pgErrorResponse(perr, caller_.hadJwt);
  long long n = std::stoll(results[0].text(0, 1));
  long long inserted = std::stoll(results[0].text(0, 2));
  if (singular && n != 1) {
    gw_.finish(*conn_, false, &perr);
    return singularError(n);
  }
  if (capped && n > prefer_.maxAffected) {
    gw_.finish(*conn_, false, &perr);
    return postgrestError(400, "PGRST124", "Query result exceeds max-affected preference constraint",
                          "The query affects " + std::to_string(n) + " rows");
  }
  // The commit can itself fail, for example on a deferred constraint, so success is reported only
  // after it.
  if (checkBeforeCommit && !gw_.finish(*conn_, true, &perr)) return pgErrorResponse(perr, caller_.hadJwt);
  bool representation = prefer_.ret == "representation";
  int status;
  if (isInsert) {
    // 200 means that an upsert touched rows and all of them existed: three updated and none new.
    // One new row among them makes it 201, and so does an upsert that skipped everything.
    status = upsert && inserted == 0 && n > 0 ? 200 : 201;
  } else {
    status = representation ? 200 : 204;
  }
  HttpResponse r =
      representation ? finishRows(results[0].text(0, 0), n, 0, -1, status, true) : HttpResponse::empty(status);
  if (!representation) r.setHeader("Content-Range", "*/*");
  // Names the preferences that were followed, such as "return=representation,
  // resolution=merge-duplicates". The resolution is listed for upserts alone.
  std::string applied;
  if (prefer_.returnGiven) applied = "return=" + prefer_.ret;
  if (upsert && !prefer_.resolution.empty())
    applied += (applied.empty() ? "" : ", ") + std::string("resolution=") + prefer_.resolution;
  if (!applied.empty()) r.setHeader("Preference-Applied", applied);
  return r;
}

// Finds the one overload that fits the given arguments, writes the call with named parameters, and
// picks the statement by result: nothing for void, one JSON value for a scalar, or a query over
// the call for rows, which takes select, filters, order and paging like a table.
HttpResponse RestCall::rpc(const std::string& name) {
  if (req_.method != "GET" && req_.method != "POST" && req_.method != "HEAD")
    return postgrestError(405, "PGRST101", "Only GET and POST are allowed for functions");
  // A guest order is priced by the backend between its database steps. The functions
  // "guest-order" and "guest-order-quote" answer it now; the local gateway keeps these
  // names for one release, and a gateway standing in for a hosted project (its functions
  // off) knows them as a hosted project does: not at all.
  if (schema_ == "app_public" && gw_.config().servesFunctions &&
      (name == "submit_online_order" || name == "quote_online_order")) {
    if (req_.method != "POST") return postgrestError(405, "PGRST101", name + " takes a POST");
    // Measured before the parse, so an oversized body is turned away without building its JSON.
    if (static_cast<std::size_t>(req_.body.size()) > kGuestOrderBodyLimit)
      return postgrestError(413, "PGRST413", kGuestOrderTooLarge);
    Json args = Json::parse(req_.body.constBegin(), req_.body.constEnd(), nullptr, false);
    if (args.is_discarded() || !args.is_object()) return postgrestError(400, "PGRST102", "Empty or invalid json");
    return name == "quote_online_order" ? quoteGuestOrder(gw_, caller_, args) : submitGuestOrder(gw_, caller_, args);
  }
  PgError perr;
  std::vector<const Function*> fns = cat_->functions(schema_, name);
  if (fns.empty()) {
    // No pointer into the old catalog is held here, since fns is empty. If the reload fails, fns
    // stays empty and the call ends in the 404 below.
    cat_ = gw_.reloadCatalog(&perr);
    if (cat_) fns = cat_->functions(schema_, name);
  }
  // Starts as an empty object, so a call without a body still matches a function that requires no
  // arguments. A body may also be an array or a bare value, which only the single unnamed json
  // parameter can take.
  Json args = Json::object();
  bool post = req_.method == "POST";
  if (post) {
    if (!req_.body.trimmed().isEmpty()) {
      args = Json::parse(req_.body.constBegin(), req_.body.constEnd(), nullptr, false);
      if (args.is_discarded()) return postgrestError(400, "PGRST102", "Empty or invalid json");
    }
  }
  // On GET the query parameters that name arguments are arguments; the rest filter.
  std::vector<std::pair<std::string, std::string>> filterQuery;
  // Gathered over all overloads, because which one is meant is not known yet.
  std::set<std::string> argNames;
  for (const Function* f : fns)
    for (const FunctionArg* a : f->inArgs()) argNames.insert(a->name);
  // On POST the whole query string goes to the filters, since the arguments are in the body. On
  // GET a repeated argument keeps its last value, and values stay strings until the SQL cast gives
  // them their type.
  for (const auto& [k, v] : req_.query) {
    if (!post && argNames.count(k)) {
      args[k] = v;
    } else {
      filterQuery.emplace_back(k, v);
    }
  }
  const Function* chosen = nullptr;
  bool wholeBody = false;
  int matches = 0;
  for (const Function* f : fns) {
    auto ins = f->inArgs();
    // A single unnamed json or jsonb parameter takes any body whole, so it matches without looking
    // at the keys. It counts as a match like the others and can therefore make a call ambiguous
    // beside a named overload.
    if (ins.size() == 1 && ins[0]->name.empty() && (ins[0]->type == "json" || ins[0]->type == "jsonb")) {
      chosen = f;
      wholeBody = true;
      ++matches;
      continue;
    }
    if (!args.is_object()) continue;
    bool good = true;
    // Each given key must name an argument of this overload; one stranger rules it out.
    for (auto it = args.begin(); it != args.end(); ++it) {
      bool found = false;
      for (const FunctionArg* a : ins)
        if (a->name == it.key()) found = true;
      if (!found) good = false;
    }
    // PostgreSQL allows defaults only on the last input arguments, so the required ones are the
    // first in the list. With three arguments and one default, the first two must be given.
    size_t required = ins.size() - static_cast<size_t>(f->defaults);
    for (size_t i = 0; i < required && good; ++i)
      if (!args.contains(ins[i]->name)) good = false;
    if (good) {
      chosen = f;
      wholeBody = false;
      ++matches;
    }
  }
  if (!chosen) {
    std::string argList;
    if (args.is_object())
      for (auto it = args.begin(); it != args.end(); ++it) argList += (argList.empty() ? "" : ", ") + it.key();
    return postgrestError(
        404, "PGRST202",
        "Could not find the function " + schema_ + "." + name + "(" + argList + ") in the schema cache",
        "Searched for the function " + schema_ + "." + name + " with parameters " + argList +
            " or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.");
  }
  // Two overloads that fit equally are refused instead of taking whichever the catalog lists
  // first.
  if (matches > 1)
    return postgrestError(
        300, "PGRST203",
        "Could not choose the best candidate function between several overloads of " + schema_ + "." + name);
  // The call's arguments enter the list first; filters and paging added later through b continue
  // the numbering.
  std::vector<PgParam> params;
  SqlBuilder b(*cat_, &params);
  std::string call = quoteIdent(chosen->schema) + "." + quoteIdent(chosen->name) + "(";
  if (wholeBody) {
    call += b.param(args.dump()) + "::" + chosen->inArgs()[0]->type;
  } else {
    bool first = true;
    for (const FunctionArg* a : chosen->inArgs()) {
      // An argument left out is not written at all, so that PostgreSQL applies its default. Named
      // notation makes such gaps possible.
      if (!args.contains(a->name)) continue;
      PgParam v = argumentText(args[a->name], a->type);
      // Pushed before the marker is written, so size() is the number of this parameter: the first
      // becomes "a" := $1::integer.
      params.push_back(v);
      call += std::string(first ? "" : ", ") + quoteIdent(a->name) + " := $" + std::to_string(params.size()) +
              "::" + a->type;
      first = false;
    }
  }
  call += ")";
  // 'v' is PostgreSQL's mark for a volatile function. One marked stable or immutable runs
  // read-only even by POST, and GET or HEAD runs read-only whatever the mark, so a function that
  // writes fails there.
  bool readOnly = !post || chosen->volatility != 'v';
  std::vector<PgResult> results;
  if (chosen->returnType == "void") {
    if (!gw_.runAs(*conn_, caller_, req_, readOnly, {{"SELECT " + call, params}}, &results, &perr, true))
      return pgErrorResponse(perr, caller_.hadJwt);
    return HttpResponse::empty(204);
  }
  // Columns of a row-shaped result: the returned table type, or the OUT/TABLE columns.
  Relation shape;
  // A copy, so filling in columns does not touch the shared catalog. A returned table type brings
  // its own schema, name and columns; without one, the OUT arguments serve as columns, which lets
  // SqlBuilder treat the result like a table.
  shape.schema = chosen->schema;
  shape.name = chosen->name;
  if (chosen->returnRelOid) {
    if (const Relation* r = cat_->relationByOid(chosen->returnRelOid)) {
      shape = *r;
    }
  }
  if (shape.columns.empty())
    for (const FunctionArg* a : chosen->outArgs()) shape.columns.push_back({a->name, a->type, false, false});
  // Having columns is not enough: a function with one OUT argument returns a plain value unless it
  // returns a set. 'c' is PostgreSQL's mark for a composite type.
  bool rowShaped =
      !shape.columns.empty() && (chosen->returnsSet || chosen->returnTypeKind == 'c' || chosen->returnType == "record");
  if (!rowShaped && !chosen->returnsSet) {
    if (!gw_.runAs(*conn_, caller_, req_, readOnly, {{"SELECT to_json(" + call + ")::text", params}}, &results, &perr,
                   true))
      return pgErrorResponse(perr, caller_.hadJwt);
    // A function that returned SQL NULL gives a NULL column, which is sent as the JSON text null.
    HttpResponse r = HttpResponse::jsonText(200, results[0].isNull(0, 0) ? "null" : results[0].text(0, 0));
    return r;
  }
  QueryError qe;
  std::string sql;
  long long offset = 0;
  if (!rowShaped) {
    // For a set of plain values the alias also names the one column, so json_agg(_t0) gives [1, 2,
    // 3] and not an array of objects. Select, filters and paging are not applied to such a set.
    sql = "SELECT coalesce(json_agg(_t0), '[]')::text, count(*) FROM " + call + " AS _t0";
  } else {
    std::vector<SelectItem> items;
    std::string select = req_.hasQuery("select") ? req_.queryValue("select") : "*";
    if (!parseSelect(select, &items, &qe)) return queryErrorResponse(qe);
    std::map<std::string, Scope> scopes;
    // Parses filterQuery and not the full query, or the arguments of a GET would be read as
    // filters on columns.
    if (!parseScopes(filterQuery, &scopes, &qe)) return queryErrorResponse(qe);
    const Scope& top = scopes[""];
    offset = top.offset;
    std::string cols, inner, where, order;
    if (!b.selectList(shape, "_t0", items, scopes, "", &cols, &inner, &qe) ||
        !b.where(shape, "_t0", top.filters, &where, &qe) || !b.orderBy(shape, "_t0", top.order, &order, &qe))
      return queryErrorResponse(qe);
    if (!inner.empty()) where += (where.empty() ? "" : " AND ") + inner;
    sql = "SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (SELECT " + cols + " FROM " + call + " AS _t0" +
          (where.empty() ? "" : " WHERE " + where) + (order.empty() ? "" : " ORDER BY " + order) +
          b.paging(top.limit, top.offset) + ") _r";
  }
  if (!gw_.runAs(*conn_, caller_, req_, readOnly, {{sql, params}}, &results, &perr, true))
    return pgErrorResponse(perr, caller_.hadJwt);
  long long n = std::stoll(results[0].text(0, 1));
  // The statement aggregates in either case, so a function that returns one row still yields an
  // array here. Its first element is sent, or null when a filter removed the row.
  if (!chosen->returnsSet) {
    // A single composite comes back as an object (or null).
    Json rows = Json::parse(results[0].text(0, 0));
    return HttpResponse::json(200, rows.empty() ? Json() : rows[0]);
  }
  return finishRows(results[0].text(0, 0), n, offset, -1, 200, req_.method != "HEAD");
}

}  // namespace

// A new RestCall for each request keeps the caller, schema and preferences of one request from
// reaching the next.
HttpResponse handleRest(Gateway& gw, const HttpRequest& req) {
  RestCall call(gw, req);
  return call.run();
}

}  // namespace kestrio::gateway
