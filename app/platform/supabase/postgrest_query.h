#pragma once
// A query on one table, view or procedure of the exposed schema, built step by step:
//   co_await client.from("orders").select("id,total").eq("store_id", id).order("created_at", false).execute();
// Nothing is sent until execute(); the builder is a value and can be copied.
#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>
#include <vector>

#include "app/platform/supabase/api_result.h"
#include "app/platform/supabase/http_types.h"
#include "app/platform/supabase/postgrest_filter.h"
#include "app/platform/supabase/url_encoding.h"
#include "kestrio/json.h"

namespace kestrio::supabase {

class SupabaseClient;

struct PostgrestResponse {
  int status = 0;
  Json data;                    // rows (array), one row (object), a scalar, or null for no body
  std::optional<qint64> count;  // with count(): the total from Content-Range
};

enum class CountMode { none, exact, planned, estimated };

struct OrderOptions {
  bool ascending = true;
  std::optional<bool> nullsFirst;
  QString referencedTable;  // order an embedded resource
};

// What execute() sends and how it reads the answer; the pure half of a query.
struct PostgrestPlan {
  HttpRequestSpec request;
  bool maybeSingle = false;
  bool firstPageOfRange = false;  // a 416 then means an empty result
  bool rows = false;              // a table's rows are read: the answer is a list of them
  QString problem;                // set when the query must not be sent
};

class PostgrestQuery {
 public:
  // `baseUrl` is the project address ("http://127.0.0.1:54321"); `schema` the exposed schema.
  PostgrestQuery(SupabaseClient* client, QByteArray baseUrl, QString schema, QString relation);
  static PostgrestQuery rpc(SupabaseClient* client, QByteArray baseUrl, QString schema, QString function, Json args,
                            bool readOnlyGet = false);

  // Columns and embedded resources, e.g. "id,items:order_items(id,qty)"; blanks outside quotes are dropped.
  // On insert/upsert/update/delete it asks for the written rows back.
  PostgrestQuery& select(const QString& columns = QStringLiteral("*"));

  PostgrestQuery& insert(Json rows, bool missingAsDefault = false);
  PostgrestQuery& upsert(Json rows, const QString& onConflict = {}, bool ignoreDuplicates = false,
                         bool missingAsDefault = false);
  PostgrestQuery& update(Json values);
  PostgrestQuery& delete_();
  // Update and delete without a filter touch every row; they are refused unless asked for.
  PostgrestQuery& allowAllRows();

  PostgrestQuery& eq(const QString& column, Json value);
  PostgrestQuery& neq(const QString& column, Json value);
  PostgrestQuery& gt(const QString& column, Json value);
  PostgrestQuery& gte(const QString& column, Json value);
  PostgrestQuery& lt(const QString& column, Json value);
  PostgrestQuery& lte(const QString& column, Json value);
  PostgrestQuery& like(const QString& column, const QString& pattern);
  PostgrestQuery& ilike(const QString& column, const QString& pattern);
  PostgrestQuery& in(const QString& column, Json values);
  PostgrestQuery& is(const QString& column, Json value);
  // not_("status", "eq", "void") → status=not.eq.void
  PostgrestQuery& not_(const QString& column, const QString& op, Json value);
  // A group of conditions (cond::or_ / cond::and_), or any node; `referencedTable` filters an embed.
  PostgrestQuery& filter(const FilterNode& node, const QString& referencedTable = {});
  PostgrestQuery& or_(std::vector<FilterNode> conditions, const QString& referencedTable = {});

  PostgrestQuery& order(const QString& column, const OrderOptions& options = {});
  PostgrestQuery& order(const QString& column, bool ascending) {
    return order(column, OrderOptions{ascending, {}, {}});
  }
  PostgrestQuery& limit(qint64 count, const QString& referencedTable = {});
  // Rows from..to, both included, counted from 0.
  PostgrestQuery& range(qint64 from, qint64 to, const QString& referencedTable = {});
  // Exactly one row as an object; none or several is a PGRST116 error.
  PostgrestQuery& single();
  // At most one row: null when none; several is an error.
  PostgrestQuery& maybeSingle();
  // head: only the count, no rows.
  PostgrestQuery& count(CountMode mode = CountMode::exact, bool head = false);
  // This call's own time limit in place of the client's (a caller that must not wait long).
  PostgrestQuery& timeout(std::chrono::milliseconds limit);

  PostgrestPlan plan() const;
  QCoro::Task<ApiResult<PostgrestResponse>> execute() const;

 private:
  enum class Write { none, insert, upsert, update, remove };

  SupabaseClient* client_;
  QByteArray baseUrl_;
  QString schema_;
  QString path_;  // "orders" or "rpc/fn"
  bool isRpc_ = false;
  bool rpcGet_ = false;
  QByteArray method_ = "GET";
  Write write_ = Write::none;
  Json body_;
  bool hasBody_ = false;
  QueryItems params_;
  std::vector<QString> prefer_;
  bool returnRows_ = false;
  bool single_ = false;
  std::chrono::milliseconds timeout_{0};  // 0: the client's
  bool maybeSingle_ = false;
  bool head_ = false;
  bool filtered_ = false;
  bool allowAll_ = false;
  bool firstPage_ = false;
  QString problem_;

  PostgrestQuery& addFilter(const QString& key, const QString& value);
  PostgrestQuery& addNode(const FilterNode& node, const QString& referencedTable = {});
  void setParam(const QString& key, const QString& value);
  void setColumnsFromRows(const Json& rows);
};

// Reads a table answer for a plan: rows, count, the maybe-single rule, errors.
ApiResult<PostgrestResponse> interpretPostgrest(const PostgrestPlan& plan, const HttpResponse& response);

}  // namespace kestrio::supabase
