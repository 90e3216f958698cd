#pragma once
// The schema cache: tables, views, columns, keys, foreign keys and functions of the
// exposed schemas, read from the system catalogue. Every name a request uses is
// looked up here before it is quoted into SQL.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrio::gateway {

class PgConn;

struct Column {
  std::string name;
  std::string type;  // format_type text, e.g. "uuid", "text[]", "timestamp with time zone"
  bool notNull = false;
  bool hasDefault = false;
};

struct Relation {
  std::string schema;
  std::string name;
  char kind = 'r';
  long long oid = 0;
  std::vector<Column> columns;
  std::vector<std::string> pk;
  const Column* column(const std::string& name) const;
};

struct ForeignKey {
  std::string name;
  long long from = 0;  // relation oid holding the key
  long long to = 0;    // referenced relation oid
  std::vector<std::string> cols;
  std::vector<std::string> refCols;
};

struct FunctionArg {
  std::string name;
  std::string type;
  char mode = 'i';  // i, o, b (inout), v (variadic), t (table column)
};

struct Function {
  std::string schema;
  std::string name;
  bool returnsSet = false;
  char volatility = 'v';
  std::string returnType;
  char returnTypeKind = 'b';  // pg_type.typtype: b base, c composite, p pseudo (void, record), d domain
  long long returnRelOid = 0;
  int defaults = 0;
  std::vector<FunctionArg> args;
  std::vector<const FunctionArg*> inArgs() const;
  std::vector<const FunctionArg*> outArgs() const;
};

class Catalog {
 public:
  static std::shared_ptr<const Catalog> load(PgConn& conn, const std::vector<std::string>& schemas, std::string* error);
  const Relation* relation(const std::string& schema, const std::string& name) const;
  const Relation* relationByOid(long long oid) const;
  std::vector<const Function*> functions(const std::string& schema, const std::string& name) const;
  const std::vector<ForeignKey>& foreignKeys() const { return fks_; }

 private:
  std::map<std::pair<std::string, std::string>, Relation> relations_;
  std::map<long long, const Relation*> byOid_;
  std::multimap<std::pair<std::string, std::string>, Function> functions_;
  std::vector<ForeignKey> fks_;
};

}  // namespace kestrio::gateway
