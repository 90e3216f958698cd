#pragma once
// The PostgREST query grammar (select with embedding, filters with logic trees,
// order) and the SQL built from it. Every name is checked against the catalogue
// before it is quoted; every value becomes a bound parameter.
#include <map>
#include <string>
#include <vector>

#include "backend/gateway/catalog.h"
#include "backend/gateway/pg.h"

namespace kestrio::gateway {

struct QueryError {
  int status = 400;
  std::string code;
  std::string message;
  std::string details;
  std::string hint;
};

struct JsonPathSeg {
  std::string key;
  bool asText = false;  // ->> rather than ->
};

struct Field {
  std::string name;
  std::vector<JsonPathSeg> path;
};

struct SelectItem {
  enum class Kind { Star, Field, Embed };
  Kind kind = Kind::Field;
  Field field;
  std::string alias;
  std::string cast;
  std::string embedName;
  std::vector<std::string> hints;  // after '!': a key name or column, "inner", "left"
  std::vector<SelectItem> children;
};

struct FilterNode {
  bool logic = false;
  bool isOr = false;
  bool negate = false;
  std::vector<FilterNode> children;
  Field field;
  std::string op;
  std::string modifier;  // "any" or "all"
  std::string lang;      // fts language
  std::string value;
  std::vector<std::string> list;  // for "in"
};

struct OrderTerm {
  Field field;
  bool desc = false;
  int nulls = 0;  // 0 default, 1 first, 2 last
};

// Filters, order and paging that apply to one level: the top or an embed path.
struct Scope {
  std::vector<FilterNode> filters;
  std::vector<OrderTerm> order;
  long long limit = -1;
  long long offset = 0;
};

bool parseSelect(const std::string& text, std::vector<SelectItem>* out, QueryError* err);
// key is a column (possibly with a JSON path) or "or"/"and"/"not.or"/"not.and".
bool parseFilter(const std::string& key, const std::string& value, FilterNode* out, QueryError* err);
bool parseOrder(const std::string& text, std::vector<OrderTerm>* out, QueryError* err);
// Splits a query string into scopes: keys like "organizations.name" go to the
// embed path "organizations". Reserved keys (select, columns, on_conflict, apikey)
// are skipped.
bool parseScopes(const std::vector<std::pair<std::string, std::string>>& query, std::map<std::string, Scope>* out,
                 QueryError* err);
// A PostgreSQL array literal with every element quoted.
std::string pgArrayLiteral(const std::vector<std::string>& items);

class SqlBuilder {
 public:
  SqlBuilder(const Catalog& catalog, std::vector<PgParam>* params) : cat_(catalog), params_(params) {}

  std::string param(const std::string& value);
  std::string newAlias() { return "_t" + std::to_string(++aliasCounter_); }

  // The select list of rel (aliased alias) with its embeds; scopes hold the embeds'
  // filters by path (prefix is the path of rel itself, "" at the top).
  bool selectList(const Relation& rel, const std::string& alias, const std::vector<SelectItem>& items,
                  const std::map<std::string, Scope>& scopes, const std::string& prefix, std::string* out,
                  std::string* innerJoins, QueryError* err);
  bool where(const Relation& rel, const std::string& alias, const std::vector<FilterNode>& filters, std::string* out,
             QueryError* err);
  bool orderBy(const Relation& rel, const std::string& alias, const std::vector<OrderTerm>& order, std::string* out,
               QueryError* err);
  std::string paging(long long limit, long long offset);
  bool fieldSql(const Relation& rel, const std::string& alias, const Field& f, std::string* out, QueryError* err);

 private:
  bool filterSql(const Relation& rel, const std::string& alias, const FilterNode& n, std::string* out, QueryError* err);
  struct Join {
    const Relation* target = nullptr;
    bool toOne = false;
    std::vector<std::pair<std::string, std::string>> cols;  // (parent col, child col)
  };
  bool resolveEmbed(const Relation& parent, const SelectItem& item, Join* join, QueryError* err);

  const Catalog& cat_;
  std::vector<PgParam>* params_;
  int aliasCounter_ = 0;
};

QueryError columnNotFound(const Relation& rel, const std::string& column);

}  // namespace kestrio::gateway
