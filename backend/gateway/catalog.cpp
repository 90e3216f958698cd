/*
 * Reads the system catalogue with one query, as one JSON document, and turns it into maps that
 * answer lookups without going back to the database. Relations are stored first, then the index by
 * oid that points into them, then foreign keys and functions. Lookups hand out pointers into the
 * catalogue, so a caller must keep its shared_ptr for as long as it uses them.
 */
#include "backend/gateway/catalog.h"

#include "backend/gateway/pg.h"
#include "kestrio/json.h"

namespace kestrio::gateway {

namespace {
// Key columns are ordered by their place in the key, not in the table, so cols[i] of a foreign key
// refers to refcols[i]. proallargtypes is null when a function has input arguments only; the types
// then come from proargtypes, which counts from 0 where the other counts from 1, hence i - 1, and
// a null proargmodes reads as 'i'. The attnum and attisdropped tests leave out system and dropped
// columns, and prokind 'f' leaves out aggregates, window functions and procedures.
const char* kCatalogSql = R"SQL(
SELECT json_build_object(
 'relations', (SELECT coalesce(json_agg(json_build_object('schema', n.nspname, 'name', c.relname, 'kind', c.relkind,
     'oid', c.oid::int8,
     'columns', (SELECT coalesce(json_agg(json_build_object('name', a.attname,
                   'type', format_type(a.atttypid, a.atttypmod), 'notnull', a.attnotnull, 'hasdefault', a.atthasdef)
                   ORDER BY a.attnum), '[]')
                 FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped),
     'pk', (SELECT coalesce(json_agg(a.attname ORDER BY k.ord), '[]')
            FROM pg_constraint co CROSS JOIN LATERAL unnest(co.conkey) WITH ORDINALITY k(attnum, ord)
            JOIN pg_attribute a ON a.attrelid = co.conrelid AND a.attnum = k.attnum
            WHERE co.conrelid = c.oid AND co.contype = 'p'))), '[]')
   FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = ANY($1::text[]) AND c.relkind IN ('r', 'v', 'm', 'p', 'f')),
 'fks', (SELECT coalesce(json_agg(json_build_object('name', co.conname, 'from', co.conrelid::int8, 'to', co.confrelid::int8,
     'cols', (SELECT json_agg(a.attname ORDER BY k.ord) FROM unnest(co.conkey) WITH ORDINALITY k(attnum, ord)
              JOIN pg_attribute a ON a.attrelid = co.conrelid AND a.attnum = k.attnum),
     'refcols', (SELECT json_agg(a.attname ORDER BY k.ord) FROM unnest(co.confkey) WITH ORDINALITY k(attnum, ord)
                 JOIN pg_attribute a ON a.attrelid = co.confrelid AND a.attnum = k.attnum))), '[]')
   FROM pg_constraint co JOIN pg_class c ON c.oid = co.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE co.contype = 'f' AND n.nspname = ANY($1::text[])),
 'functions', (SELECT coalesce(json_agg(json_build_object('schema', n.nspname, 'name', p.proname,
     'retset', p.proretset, 'volatile', p.provolatile::text, 'rettype', format_type(p.prorettype, NULL),
     'rettyptype', rt.typtype::text, 'retrelid', rt.typrelid::int8, 'ndefaults', p.pronargdefaults,
     'args', (SELECT coalesce(json_agg(json_build_object('name', coalesce(p.proargnames[i], ''),
                'type', format_type(coalesce(p.proallargtypes[i], p.proargtypes[i - 1]), NULL),
                'mode', coalesce(p.proargmodes[i]::text, 'i')) ORDER BY i), '[]')
              FROM generate_series(1, coalesce(array_length(p.proallargtypes, 1), p.pronargs)) i))), '[]')
   FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_type rt ON rt.oid = p.prorettype
   WHERE n.nspname = ANY($1::text[]) AND p.prokind = 'f')
)::text
)SQL";
}  // namespace

const Column* Relation::column(const std::string& n) const {
  for (const Column& c : columns)
    if (c.name == n) return &c;
  return nullptr;
}

// Variadic counts as input, and an inout argument is in both lists: of the modes i, b, o this
// returns the first two and outArgs the last two. The pointers lead into args and hold only while
// it is unchanged.
std::vector<const FunctionArg*> Function::inArgs() const {
  std::vector<const FunctionArg*> out;
  for (const FunctionArg& a : args)
    if (a.mode == 'i' || a.mode == 'b' || a.mode == 'v') out.push_back(&a);
  return out;
}

std::vector<const FunctionArg*> Function::outArgs() const {
  std::vector<const FunctionArg*> out;
  for (const FunctionArg& a : args)
    if (a.mode == 'o' || a.mode == 'b' || a.mode == 't') out.push_back(&a);
  return out;
}

std::shared_ptr<const Catalog> Catalog::load(PgConn& conn, const std::vector<std::string>& schemas,
                                             std::string* error) {
  // The text[] literal for $1: schemas a and b become "{a,b}", and an empty list becomes "{}",
  // which matches no schema.
  std::string arr = "{";
  for (size_t i = 0; i < schemas.size(); ++i) arr += (i ? "," : "") + schemas[i];
  arr += "}";
  PgResult r;
  PgError err;
  if (!conn.exec(kCatalogSql, {arr}, &r, &err) || r.rows() != 1) {
    if (error) *error = err.message;
    return nullptr;
  }
  Json doc = Json::parse(r.text(0, 0));
  auto cat = std::make_shared<Catalog>();
  for (const Json& j : doc["relations"]) {
    Relation rel;
    rel.schema = j["schema"];
    rel.name = j["name"];
    rel.kind = j["kind"].get<std::string>()[0];
    rel.oid = j["oid"];
    for (const Json& c : j["columns"])
      rel.columns.push_back({c["name"], c["type"], c["notnull"].get<bool>(), c["hasdefault"].get<bool>()});
    for (const Json& p : j["pk"]) rel.pk.push_back(p);
    // Copied before rel is moved from, as the move may leave its strings empty.
    auto key = std::make_pair(rel.schema, rel.name);
    cat->relations_[key] = std::move(rel);
  }
  // Map nodes stay where they are, so these pointers hold as long as the map does; a copied
  // Catalog would still point into the one it came from.
  for (auto& [key, rel] : cat->relations_) cat->byOid_[rel.oid] = &rel;
  for (const Json& j : doc["fks"]) {
    ForeignKey fk;
    fk.name = j["name"];
    fk.from = j["from"];
    // The query filters on the schema of the relation holding the key only, so the referenced oid
    // may have no Relation here, and relationByOid then returns null.
    fk.to = j["to"];
    for (const Json& c : j["cols"]) fk.cols.push_back(c);
    for (const Json& c : j["refcols"]) fk.refCols.push_back(c);
    cat->fks_.push_back(std::move(fk));
  }
  for (const Json& j : doc["functions"]) {
    Function f;
    f.schema = j["schema"];
    f.name = j["name"];
    f.returnsSet = j["retset"];
    f.volatility = j["volatile"].get<std::string>()[0];
    f.returnType = j["rettype"];
    f.returnTypeKind = j["rettyptype"].get<std::string>()[0];
    // 0 when the return type is not composite, and relationByOid finds nothing for it.
    f.returnRelOid = j["retrelid"];
    f.defaults = j["ndefaults"];
    for (const Json& a : j["args"]) f.args.push_back({a["name"], a["type"], a["mode"].get<std::string>()[0]});
    cat->functions_.emplace(std::make_pair(f.schema, f.name), std::move(f));
  }
  return cat;
}

const Relation* Catalog::relation(const std::string& schema, const std::string& name) const {
  auto it = relations_.find({schema, name});
  return it == relations_.end() ? nullptr : &it->second;
}

const Relation* Catalog::relationByOid(long long oid) const {
  auto it = byOid_.find(oid);
  return it == byOid_.end() ? nullptr : it->second;
}

// Overloads share one key, so there may be several results, and none for an unknown name.
std::vector<const Function*> Catalog::functions(const std::string& schema, const std::string& name) const {
  std::vector<const Function*> out;
  auto range = functions_.equal_range({schema, name});
  for (auto it = range.first; it != range.second; ++it) out.push_back(&it->second);
  return out;
}

}  // namespace kestrio::gateway
