// Who reaches a store from outside it, over the real gateway: every exposed table, view,
// function and bucket tried as the anonymous key, as another organisation's owner and as
// a signed-in account that belongs to nothing; realtime deletions reach only subscribers
// allowed to read them; and deleting a store leaves nothing of it behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include <QFileInfo>
#include <QThread>

#include "backend/gateway/test/fixtures.h"
#include "backend/gateway/test/victim_store.h"

using kestrio::backend::BackendHarness;
using namespace kestrio::backend::testing;

namespace {

// What outsiders may reach by design, each with its reason. Keys are "rpc <function>",
// "read <table>", "write <table>", "realtime <table>" and "storage <bucket> <operation>".
// A guest order's submission is answered by the gateway itself, not a catalog function;
// its guards have their own test (guest money).
const std::map<std::string, std::string> kAllowed = {
    {"rpc public_store_info", "the published store record a guest page opens"},
    {"rpc get_online_settings", "the published store record: guest keys, menu and order template"},
    {"rpc next_daily_seq", "guest pages number their orders in the store's online and scan-order series"},
    {"rpc get_online_order_payment_status", "the guest's own order, found by the uuid only its page holds"},
    {"rpc get_online_order_daily_seq", "the guest's own order, found by the uuid only its page holds"},
    {"rpc get_payment_gateway_info", "the guest payment step needs the store's public gateway details"},
    {"rpc get_order_for_tip", "the tip page's lookup of the order its link names"},
    {"rpc get_tip_payment_status", "the tip page follows its own payment"},
    {"rpc fetch_store_share",
     "a signed-in caller holding a share's passcode copies that share; each try is counted against the store to "
     "slow guessing"},
    {"storage receipts upload", "guests store the receipt of their own order for the store"},
    {"storage downloads list", "the program's public downloads; no store writes there"},
    {"storage downloads read", "the program's public downloads; no store writes there"},
    {"storage downloads public read", "the program's public downloads; no store writes there"},
    {"storage store_gallery public read", "the store's published photos, shown on its guest pages"},
};

struct Outsider {
  std::string name;
  Headers headers;
  std::string role;  // the database role its requests run as
  QString token;     // its access token; none for the anonymous key
};

struct Probe {
  VictimStore victim;
  std::vector<Outsider> outsiders;
  std::string error;
};

bool failed(const Json& rows) { return rows.is_object() && rows.contains("error"); }

std::string text(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// The exposed schemas, as the gateway serves them.
const char* kExposedSchemas = "('app_public', 'public')";

struct Table {
  std::string schema;
  std::string name;
  bool view = false;
  std::vector<std::string> pk;
  std::set<std::string> insertable;  // columns an insert may name
  bool reachable = false;            // a caller role holds some privilege on it
};

std::vector<Table> exposedTables() {
  Json rows = harness().query(
      "SELECT n.nspname, c.relname, c.relkind::text AS kind, "
      "  coalesce((SELECT string_agg(a.attname, ',' ORDER BY array_position(i.indkey, a.attnum)) "
      "            FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
      "            WHERE i.indrelid = c.oid AND i.indisprimary), '') AS pk, "
      "  coalesce((SELECT string_agg(a.attname, ',') FROM pg_attribute a "
      "            WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
      "              AND a.attidentity <> 'a' AND a.attgenerated = ''), '') AS cols, "
      "  (SELECT bool_or(has_any_column_privilege(r, c.oid, 'SELECT, INSERT, UPDATE') "
      "                  OR has_table_privilege(r, c.oid, 'DELETE')) "
      "   FROM unnest(ARRAY['anon', 'authenticated']) AS r)::text AS reachable "
      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname IN " +
      QString(kExposedSchemas) +
      " AND c.relkind IN ('r', 'v', 'm', 'p') "
      "ORDER BY n.nspname, c.relname");
  std::vector<Table> out;
  if (failed(rows)) {
    ADD_FAILURE() << "reading the tables: " << rows.dump();
    return out;
  }
  for (const Json& r : rows) {
    Table t;
    t.schema = text(r["nspname"]);
    t.name = text(r["relname"]);
    t.view = text(r["kind"]) != "r" && text(r["kind"]) != "p";
    t.reachable = text(r["reachable"]) == "true";
    for (const QString& k : QString::fromStdString(text(r["pk"])).split(',', Qt::SkipEmptyParts))
      t.pk.push_back(k.toStdString());
    for (const QString& k : QString::fromStdString(text(r["cols"])).split(',', Qt::SkipEmptyParts))
      t.insertable.insert(k.toStdString());
    out.push_back(t);
  }
  return out;
}

// A regular expression matching any of the needles (ids and the marker: no special characters).
QString needleRegex(const std::vector<std::string>& needles) {
  QString re;
  for (const std::string& n : needles) re += (re.isEmpty() ? "" : "|") + QString::fromStdString(n);
  return re;
}

QString qualified(const Table& t) {
  return QString("\"%1\".\"%2\"").arg(QString::fromStdString(t.schema), QString::fromStdString(t.name));
}

// The victim's rows of one table, whole, as JSON objects, as the database's owner sees them.
std::vector<Json> victimRows(const Table& table, const std::vector<std::string>& needles) {
  Json rows = harness().query(
      QString("SELECT row_to_json(t)::text AS r FROM %1 t WHERE row_to_json(t)::text ~ $1").arg(qualified(table)),
      {needleRegex(needles)});
  std::vector<Json> out;
  if (failed(rows)) {
    ADD_FAILURE() << "reading " << table.name << ": " << rows.dump();
    return out;
  }
  for (const Json& r : rows) out.push_back(Json::parse(text(r["r"])));
  return out;
}

// Every version of every victim row in the listed tables: an insert, update or delete of
// one changes it.
std::string fingerprint(const std::vector<Table>& tables, const std::vector<std::string>& needles) {
  QString sql;
  for (const Table& t : tables) {
    if (t.view) continue;
    sql += QString(
               "%1SELECT '%2:' || t.ctid::text || ':' || t.xmin::text AS x FROM %2 t "
               "WHERE row_to_json(t)::text ~ $1")
               .arg(sql.isEmpty() ? "" : " UNION ALL ", qualified(t));
  }
  Json r = harness().query("SELECT md5(coalesce(string_agg(x, ',' ORDER BY x), '')) AS f FROM (" + sql + ") s",
                           {needleRegex(needles)});
  if (failed(r)) ADD_FAILURE() << "fingerprint: " << r.dump();
  return failed(r) ? std::string() : text(r[0]["f"]);
}

// Whether a reply carries the victim's data: a needle left once the values the caller
// itself sent are taken out.
bool carriesVictimData(const Reply& r, const std::vector<std::string>& needles, const std::vector<std::string>& sent) {
  if (r.status < 200 || r.status >= 300) return false;
  std::string body = r.body.toStdString();
  for (const std::string& s : sent) {
    if (s.size() < 4) continue;
    for (size_t at = body.find(s); at != std::string::npos; at = body.find(s, at)) body.erase(at, s.size());
  }
  for (const std::string& n : needles)
    if (body.find(n) != std::string::npos) return true;
  return false;
}

// The columns of a table a role may select: a grant of some columns only still lets it
// read those.
QString readableColumns(const Table& table, const std::string& role) {
  Json r = harness().query(
      "SELECT coalesce(string_agg(a.attname, ',' ORDER BY a.attnum), '') AS cols FROM pg_attribute a "
      "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped "
      "  AND has_column_privilege($2, a.attrelid, a.attnum, 'SELECT')",
      {qualified(table), QString::fromStdString(role)});
  return failed(r) ? QString() : QString::fromStdString(text(r[0]["cols"]));
}

// An outsider's headers for one exposed schema.
Headers inSchema(const Headers& h, const std::string& schema) {
  const QByteArray s = QByteArray::fromStdString(schema);
  return with(with(h, "Accept-Profile", s), "Content-Profile", s);
}

QString filterOn(const std::vector<std::string>& pk, const Json& row) {
  std::vector<std::pair<std::string, std::string>> params;
  for (const std::string& k : pk) params.push_back({k, "eq." + text(row[k])});
  return formQuery(params);
}

Probe& probe() {
  static Probe p = [] {
    Probe x;
    x.victim = seedVictimStore("probe");
    if (!x.victim.error.empty()) {
      x.error = "seeding the store: " + x.victim.error;
      return x;
    }
    BackendHarness& h = harness();
    // Another organisation's owner, with a store of its own made the program's way.
    QString foreign = h.createUser("foreign-owner@rights.test");
    QString foreignToken = h.accessToken(foreign);
    Reply org = post("/rest/v1/rpc/create_org", Json{{"p_name", "Foreign Org"}}, userHeaders(foreignToken));
    Reply store = org.status == 200 ? post("/rest/v1/rpc/create_store",
                                           Json{{"p_org_id", org.json().get<std::string>()},
                                                {"p_store_id", "foreign-store"},
                                                {"p_name", "Foreign Store"}},
                                           userHeaders(foreignToken))
                                    : org;
    if (store.status != 200) x.error = "seeding the foreign organisation: " + store.body.toStdString();
    QString nobody = h.createUser("member-of-nothing@rights.test");
    const QString nobodyToken = h.accessToken(nobody);
    x.outsiders = {{"anon", anonHeaders(), "anon", {}},
                   {"another organisation's owner", userHeaders(foreignToken), "authenticated", foreignToken},
                   {"a member of nothing", userHeaders(nobodyToken), "authenticated", nobodyToken}};
    return x;
  }();
  return p;
}

struct Finding {
  std::string key;   // the allow-list key
  std::string what;  // for the message
};

// Values for one argument of a function, from its name and type: the victim's own ids and
// codes wherever the name asks for one, so an open function answers with its data.
Json argumentFor(const std::string& name, const std::string& type, const VictimStore& v) {
  auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
  const std::string tag = "zq-victim-probe";
  if (type == "uuid") {
    if (has("org")) return v.org.toStdString();
    if (has("user")) return v.owner.toStdString();
    return v.store.toStdString();
  }
  if (type == "uuid[]") return Json::array({v.store.toStdString()});
  if (type == "text[]") return Json::array({v.store.toStdString()});
  if (type == "text" || type == "character varying") {
    if (has("store")) return v.store.toStdString();
    if (has("org")) return v.org.toStdString();
    if (has("uuid")) return v.onlineOrderUuid.toStdString();
    if (has("order")) return v.orderId.toStdString();
    if (has("phone")) return "5550001";
    if (has("email") || has("identifier")) return tag + "-invitee@x.test";
    if (has("card")) return tag + "-card";
    if (has("coupon") || has("code")) return tag + "-coupon";
    if (has("passcode")) return tag + "-pass";
    if (has("payment")) return tag + "-pay";
    if (has("session")) return tag + "-session";
    if (has("table")) return "T1";
    if (has("cutoff") || has("since")) return "2000-01-01T00:00:00Z";
    if (has("y_m_d") || has("ymd") || has("date") || has("day")) return v.day.toStdString();
    if (has("station")) return "Kitchen";
    if (has("job")) return tag + "-job";
    if (has("slug")) return tag + "-request";
    if (has("id")) return tag + "-setting";
    return "x";
  }
  if (type == "integer" || type == "bigint" || type == "smallint" || type == "numeric") return has("limit") ? 100 : 1;
  if (type == "boolean") return true;
  // A document shaped like an order row and its data, with one line.
  if (type == "jsonb" || type == "json")
    return Json{
        {"id", v.orderId.toStdString()},
        {"store_id", v.store.toStdString()},
        {"y_m_d", v.day.toStdString()},
        {"data",
         {{"details",
           Json::array({{{"cat_id", "c1"}, {"item_id", "i1"}, {"name", "x"}, {"count", 1}, {"sub_total", "1.00"}}})}}},
        {"facts", {{"hour", 12}}}};
  if (type.rfind("timestamp", 0) == 0) return "2000-01-01T00:00:00Z";
  if (type == "date") return v.day.toStdString();
  return nullptr;
}

void collectStrings(const Json& v, std::vector<std::string>* out) {
  if (v.is_string()) out->push_back(v.get<std::string>());
  if (v.is_array() || v.is_object())
    for (const Json& x : v) collectStrings(x, out);
}

std::vector<Finding> probeTables(const Probe& p, const std::vector<Table>& tables,
                                 std::vector<std::string>* uncovered) {
  std::vector<Finding> found;
  const std::vector<std::string> needles = p.victim.needles();
  // Tables that hold no store's rows: the platform's own settings, prices and admins.
  const std::set<std::string> platformTables = {"platform_settings", "service_pricing", "super_admins"};
  for (const Table& t : tables) {
    const std::vector<Json> rows = t.view ? std::vector<Json>() : victimRows(t, needles);
    // A table no caller role holds a privilege on is closed whatever it holds.
    if (!t.view && t.reachable && rows.empty() && !platformTables.count(t.name)) uncovered->push_back(t.name);
    const QString path = "/rest/v1/" + QString::fromStdString(t.name);
    for (const Outsider& o : p.outsiders) {
      const Headers headers = inSchema(o.headers, t.schema);
      const QString columns = readableColumns(t, o.role);
      Reply read =
          columns.isEmpty() ? Reply() : get(path + "?" + formQuery({{"select", columns.toStdString()}}), headers);
      if (carriesVictimData(read, needles, {})) found.push_back({"read " + t.name, t.name + " read by " + o.name});
      if (t.view || rows.empty()) continue;
      const std::string before = fingerprint({t}, needles);
      const Json& row = rows.front();
      const Headers minimal = with(headers, "Prefer", "return=minimal");
      std::string column;
      for (auto it = row.begin(); it != row.end(); ++it)
        if (std::find(t.pk.begin(), t.pk.end(), it.key()) == t.pk.end() && t.insertable.count(it.key())) {
          column = it.key();
          break;
        }
      if (!t.pk.empty()) {
        if (!column.empty())
          send("PATCH", path + "?" + filterOn(t.pk, row), QByteArray::fromStdString(Json{{column, row[column]}}.dump()),
               minimal);
        send("DELETE", path + "?" + filterOn(t.pk, row), {}, minimal);
      }
      Json copy = Json::object();
      for (auto it = row.begin(); it != row.end(); ++it)
        if (t.insertable.count(it.key())) copy[it.key()] = it.value();
      send("POST", path, QByteArray::fromStdString(copy.dump()), minimal);
      if (fingerprint({t}, needles) != before) found.push_back({"write " + t.name, t.name + " written by " + o.name});
    }
  }
  return found;
}

std::vector<Finding> probeFunctions(const Probe& p, const std::vector<Table>& tables, std::vector<std::string>* names) {
  std::vector<Finding> found;
  const std::vector<std::string> needles = p.victim.needles();
  // Every function a caller could name over RPC: named inputs, not a trigger.
  Json fns = harness().query(
      "SELECT n.nspname, p.proname, coalesce((SELECT json_agg(json_build_object('name', coalesce(a.n, ''), "
      "                                  'type', format_type(a.t, NULL)) ORDER BY a.i) "
      "  FROM unnest(coalesce(p.proargnames, '{}'::text[]), coalesce(p.proallargtypes, p.proargtypes::oid[]), "
      "              coalesce(p.proargmodes, '{}'::\"char\"[])) WITH ORDINALITY AS a(n, t, m, i) "
      "  WHERE a.t IS NOT NULL AND coalesce(a.m, 'i') IN ('i', 'b', 'v')), '[]')::text AS args "
      "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname IN " +
      QString(kExposedSchemas) +
      " AND p.prokind = 'f' "
      "  AND p.prorettype <> 'trigger'::regtype ORDER BY n.nspname, p.proname, p.oid");
  if (failed(fns)) {
    found.push_back({"", "reading the functions: " + text(fns["error"])});
    return found;
  }
  for (const Json& f : fns) {
    const std::string name = text(f["proname"]);
    names->push_back(name);
    const Json args = Json::parse(text(f["args"]));
    Json body = Json::object();
    bool named = true;
    for (const Json& a : args) {
      if (a["name"].get<std::string>().empty()) named = false;
      body[a["name"].get<std::string>()] = argumentFor(a["name"], a["type"], p.victim);
    }
    if (!named) {
      // Only a single unnamed json argument can be called over RPC: it takes the whole body.
      if (args.size() != 1 || args[0]["type"].get<std::string>().rfind("json", 0) != 0) continue;
      body = argumentFor("", "jsonb", p.victim);
    }
    std::vector<std::string> sent;
    collectStrings(body, &sent);
    for (const Outsider& o : p.outsiders) {
      const std::string before = fingerprint(tables, needles);
      Reply r = post("/rest/v1/rpc/" + QString::fromStdString(name), body, inSchema(o.headers, text(f["nspname"])));
      if (carriesVictimData(r, needles, sent))
        found.push_back({"rpc " + name,
                         name + " answered " + o.name + " with the store's data: " + r.body.left(200).toStdString()});
      if (fingerprint(tables, needles) != before)
        found.push_back({"rpc " + name, name + " changed the store's data for " + o.name});
    }
  }
  return found;
}

std::vector<Finding> probeBuckets(const Probe& p, std::vector<std::string>* buckets) {
  std::vector<Finding> found;
  const std::vector<std::string> needles = p.victim.needles();
  Json rows = harness().query("SELECT id FROM storage.buckets ORDER BY id");
  if (failed(rows)) return found;
  const QString store = p.victim.store;
  // The store's objects as each bucket names them: "<store>/..." or "stores/<store>/...".
  const QStringList folders = {store, "stores/" + store};
  for (const Json& b : rows) {
    const QString bucket = QString::fromStdString(text(b["id"]));
    buckets->push_back(bucket.toStdString());
    for (const QString& folder : folders) {
      Reply up = send("POST", "/storage/v1/object/" + bucket + "/" + folder + "/1001.pdf", "zq-victim receipt",
                      with(serviceHeaders(), "Content-Type", "application/pdf"));
      if (up.status != 200) found.push_back({"", "seeding " + bucket.toStdString() + ": " + up.body.toStdString()});
    }
    auto objectCount = [&] {
      Json n = harness().query("SELECT count(*)::text AS n FROM storage.objects WHERE bucket_id = $1 AND name ~ $2",
                               {bucket, needleRegex(needles)});
      return failed(n) ? std::string("?") : text(n[0]["n"]);
    };
    auto flag = [&](const char* op, const Outsider& o) {
      found.push_back(
          {"storage " + bucket.toStdString() + " " + op, bucket.toStdString() + ": " + op + " by " + o.name});
    };
    for (const Outsider& o : p.outsiders) {
      for (const QString& folder : folders) {
        const QString object = bucket + "/" + folder + "/1001.pdf";
        Reply list = post("/storage/v1/object/list/" + bucket, Json{{"prefix", folder.toStdString()}}, o.headers);
        if (list.status == 200 && list.json().is_array() && !list.json().empty()) flag("list", o);
        if (get("/storage/v1/object/" + object, o.headers).status == 200) flag("read", o);
        if (get("/storage/v1/object/public/" + object, o.headers).status == 200) flag("public read", o);
        Reply up = send("POST", "/storage/v1/object/" + bucket + "/" + folder + "/1002.pdf", "outsider",
                        with(o.headers, "Content-Type", "application/pdf"));
        if (up.status == 200) flag("upload", o);
        Reply put =
            send("PUT", "/storage/v1/object/" + object, "outsider", with(o.headers, "Content-Type", "application/pdf"));
        if (put.status == 200) flag("overwrite", o);
        const std::string before = objectCount();
        send("DELETE", "/storage/v1/object/" + bucket,
             QByteArray::fromStdString(Json{{"prefixes", {(folder + "/1001.pdf").toStdString()}}}.dump()), o.headers);
        if (objectCount() != before) flag("remove", o);
        // Put back what an open bucket let an outsider change, so the next caller meets the same store.
        send("PUT", "/storage/v1/object/" + object, "zq-victim receipt",
             with(serviceHeaders(), "Content-Type", "application/pdf"));
        send("DELETE", "/storage/v1/object/" + bucket,
             QByteArray::fromStdString(Json{{"prefixes", {(folder + "/1002.pdf").toStdString()}}}.dump()),
             serviceHeaders());
      }
    }
  }
  return found;
}

QString wsUrl() {
  QString base = harness().url();
  base.replace("http://", "ws://");
  return base + "/realtime/v1/websocket?apikey=" + harness().anonKey() + "&vsn=1.0.0";
}

bool isChange(const Json& m) { return m.is_object() && m.value("event", "") == "postgres_changes"; }

// Joins one channel for the given changes and waits until it is subscribed.
bool joinChanges(WsClient& ws, const std::string& topic, const Json& spec, const QString& token) {
  Json payload = {{"config", {{"postgres_changes", Json::array({spec})}}}};
  if (!token.isEmpty()) payload["access_token"] = token.toStdString();
  ws.send({{"topic", topic}, {"event", "phx_join"}, {"payload", payload}, {"ref", "1"}, {"join_ref", "1"}});
  Json sys =
      ws.waitFor([&](const Json& m) { return m.value("event", "") == "system" && m.value("topic", "") == topic; });
  return sys.is_object() && sys["payload"].value("status", "") == "ok";
}

// Each table of the realtime publication gets an update of one of the store's rows, and a
// table no other table refers to a deletion and re-insertion of it, while every outsider
// listens to every table: nothing reaches them. The owner listens too; its copy of a last
// change marks the end, since changes are delivered in the order they happen.
std::vector<Finding> probeRealtime(const Probe& p, const std::vector<Table>& tables) {
  std::vector<Finding> found;
  const std::vector<std::string> needles = p.victim.needles();
  WsClient ws(wsUrl());
  if (!ws.connected()) return {{"", "realtime: no connection"}};
  const Json everything = {{"event", "*"}, {"schema", "app_public"}, {"table", "*"}};
  for (size_t i = 0; i < p.outsiders.size(); ++i)
    if (!joinChanges(ws, "realtime:outsider-" + std::to_string(i), everything, p.outsiders[i].token))
      return {{"", "realtime: " + p.outsiders[i].name + " could not join"}};
  if (!joinChanges(ws, "realtime:owner", everything, p.victim.ownerToken))
    return {{"", "realtime: the owner could not join"}};

  Json published = harness().query(
      "SELECT t.tablename, EXISTS (SELECT 1 FROM pg_constraint c WHERE c.contype = 'f' "
      "  AND c.confrelid = (quote_ident(t.schemaname) || '.' || quote_ident(t.tablename))::regclass)::text AS "
      "referenced "
      "FROM pg_publication_tables t WHERE t.pubname = 'supabase_realtime' AND t.schemaname = 'app_public'");
  if (failed(published)) return {{"", "realtime: reading the publication: " + published.dump()}};
  for (const Json& row : published) {
    auto table = std::find_if(tables.begin(), tables.end(), [&](const Table& t) {
      return t.schema == "app_public" && t.name == text(row["tablename"]);
    });
    if (table == tables.end() || table->pk.empty()) continue;
    const QString name = qualified(*table);
    const QString key = QString::fromStdString(table->pk.front());
    const QString one = QString("(SELECT ctid FROM %1 t WHERE row_to_json(t)::text ~ $1 LIMIT 1)").arg(name);
    QStringList statements = {QString("UPDATE %1 SET \"%2\" = \"%2\" WHERE ctid = %3").arg(name, key, one)};
    if (text(row["referenced"]) != "true")
      statements << QString(
                        "WITH d AS (DELETE FROM %1 WHERE ctid = %2 RETURNING *) "
                        "INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT * FROM d")
                        .arg(name, one);
    for (const QString& sql : statements) {
      Json r = harness().query(sql, {needleRegex(needles)});
      if (failed(r)) found.push_back({"", "realtime: changing " + table->name + ": " + r.dump()});
    }
  }
  Json end = harness().query(
      "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
      "VALUES ($1::uuid, 'insert', 'msg', 'rights-probe-end', $1::text)",
      {p.victim.store});
  if (failed(end)) return {{"", "realtime: the last change: " + end.dump()}};
  Json last = ws.waitFor([](const Json& m) {
    return isChange(m) && m.value("topic", "") == "realtime:owner" &&
           m["payload"]["data"]["record"].value("entity_id", "") == "rights-probe-end";
  });
  if (!last.is_object()) found.push_back({"", "realtime: the owner never received the store's last change"});
  for (const Json& m : ws.drain()) {
    const std::string topic = m.value("topic", "");
    if (!isChange(m) || topic.rfind("realtime:outsider-", 0) != 0) continue;
    const Outsider& o = p.outsiders[std::stoul(topic.substr(18))];
    const std::string table = m["payload"]["data"].value("table", "");
    found.push_back(
        {"realtime " + table, table + " " + m["payload"]["data"].value("type", "") + " delivered to " + o.name});
  }
  return found;
}

}  // namespace

// The whole catalogue as an outsider: nothing of the store is read or written, and no
// function answers with its data or changes it, except what the short list above opens
// by design. A new table, view, function or bucket is probed the day it is added.
TEST(Outsiders, ReachNothingOfAStoreOutsideTheAllowList) {
  Probe& p = probe();
  ASSERT_TRUE(p.error.empty()) << p.error;
  const std::vector<Table> tables = exposedTables();
  ASSERT_FALSE(tables.empty());

  std::vector<std::string> uncovered, functions, buckets;
  std::vector<Finding> found = probeTables(p, tables, &uncovered);
  for (Finding& f : probeFunctions(p, tables, &functions)) found.push_back(f);
  for (Finding& f : probeBuckets(p, &buckets)) found.push_back(f);
  for (Finding& f : probeRealtime(p, tables)) found.push_back(f);

  // A table a caller role can reach but without a row of the store would be probed for nothing.
  EXPECT_TRUE(uncovered.empty()) << "no row of the seeded store in: " << ::testing::PrintToString(uncovered)
                                 << " (add one to victim_store.cpp)";
  for (const Finding& f : found)
    if (!kAllowed.count(f.key)) ADD_FAILURE() << "open to outsiders: " << f.what;
  // The list names only objects that exist.
  std::set<std::string> objects;
  for (const std::string& f : functions) objects.insert("rpc " + f);
  for (const std::string& b : buckets)
    for (const char* op : {"list", "read", "public read", "upload", "overwrite", "remove"})
      objects.insert("storage " + b + " " + op);
  for (const Table& t : tables) objects.insert({"read " + t.name, "write " + t.name, "realtime " + t.name});
  for (const auto& [key, reason] : kAllowed) EXPECT_TRUE(objects.count(key)) << "allowed but not there: " << key;
}

// The probe has teeth: as the store's owner, the same checks find the store's rows and a
// function answering with them.
TEST(Outsiders, TheProbeSeesTheStoreAsItsOwner) {
  Probe& p = probe();
  ASSERT_TRUE(p.error.empty()) << p.error;
  Probe asOwner = p;
  asOwner.outsiders = {{"the owner", userHeaders(p.victim.ownerToken), "authenticated", p.victim.ownerToken}};
  std::vector<Table> tables;
  for (const Table& t : exposedTables())
    if (t.schema == "app_public" && (t.name == "store_settings" || t.name == "waitlist_tb")) tables.push_back(t);
  ASSERT_EQ(tables.size(), 2u);
  std::vector<std::string> uncovered;
  std::set<std::string> keys;
  for (const Finding& f : probeTables(asOwner, tables, &uncovered)) keys.insert(f.key);
  EXPECT_TRUE(keys.count("read store_settings"));
  EXPECT_TRUE(keys.count("write waitlist_tb"));
  Reply events = post("/rest/v1/rpc/get_store_events",
                      Json{{"p_store_id", p.victim.store.toStdString()}, {"p_since", "2000-01-01T00:00:00Z"}},
                      userHeaders(p.victim.ownerToken));
  EXPECT_TRUE(carriesVictimData(events, p.victim.needles(), {p.victim.store.toStdString()}))
      << events.body.toStdString();
}

// Functions are closed unless opened: none of the exposed schemas' own is open to PUBLIC,
// and one created after the migrations is open to no caller role.
TEST(Outsiders, FunctionsAreClosedUnlessOpened) {
  Json open = harness().query(
      "SELECT p.oid::regprocedure::text AS f FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname IN " +
      QString(kExposedSchemas) +
      "  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid "
      "                  AND d.deptype = 'e') "
      "  AND EXISTS (SELECT 1 FROM aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a "
      "              WHERE a.grantee = 0 AND a.privilege_type = 'EXECUTE')");
  ASSERT_FALSE(failed(open)) << open.dump();
  for (const Json& f : open) ADD_FAILURE() << "executable by PUBLIC: " << text(f["f"]);

  Json made = harness().query("CREATE FUNCTION app_public.rights_probe_added() RETURNS int LANGUAGE sql AS 'SELECT 1'");
  ASSERT_FALSE(failed(made)) << made.dump();
  Json can = harness().query(
      "SELECT has_function_privilege('anon', 'app_public.rights_probe_added()', 'EXECUTE')::text AS anon, "
      "       has_function_privilege('authenticated', 'app_public.rights_probe_added()', 'EXECUTE')::text AS "
      "signed_in");
  harness().query("DROP FUNCTION app_public.rights_probe_added()");
  ASSERT_FALSE(failed(can)) << can.dump();
  EXPECT_EQ(text(can[0]["anon"]), "false");
  EXPECT_EQ(text(can[0]["signed_in"]), "false");
}

namespace {

// Deletions of store events, with a filter when one is given.
Json eventDeletes(const QString& filter) {
  Json spec = {{"event", "DELETE"}, {"schema", "app_public"}, {"table", "store_events"}};
  if (!filter.isEmpty()) spec["filter"] = filter.toStdString();
  return spec;
}

QString insertEvent(const QString& store, const QString& entity) {
  Json r = harness().query(
      "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
      "VALUES ($1::uuid, 'insert', 'msg', $2, $1::text) RETURNING id::text AS id",
      {store, entity});
  return failed(r) || r.empty() ? QString() : QString::fromStdString(text(r[0]["id"]));
}

}  // namespace

// Store A's event deletions reach neither store B's station (filtered on its own key),
// nor B's owner asking for A's key, nor an anonymous subscriber of the whole table; B's
// own deletion reaches B, and since deliveries go out in the order of the changes, its
// arrival shows that A's went nowhere.
TEST(RealtimeDeletes, ReachOnlySubscribersAllowedToReadTheRow) {
  const Tenants& t = tenants();
  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  ASSERT_TRUE(joinChanges(ws, "realtime:own-b", eventDeletes("filter_key=eq." + t.storeB), t.tokenB));
  ASSERT_TRUE(joinChanges(ws, "realtime:spy-b", eventDeletes("filter_key=eq." + t.storeA), t.tokenB));
  ASSERT_TRUE(joinChanges(ws, "realtime:anon", eventDeletes({}), {}));
  const QString a = insertEvent(t.storeA, "delete-a");
  const QString b = insertEvent(t.storeB, "delete-b");
  ASSERT_FALSE(a.isEmpty() || b.isEmpty()) << harness().lastError().toStdString();
  for (const QString& id : {a, b})
    ASSERT_FALSE(failed(harness().query("DELETE FROM app_public.store_events WHERE id = $1::uuid", {id})));

  Json own = ws.waitFor([](const Json& m) { return isChange(m) && m.value("topic", "") == "realtime:own-b"; });
  ASSERT_TRUE(own.is_object()) << "store B's own deletion was not delivered";
  const Json& data = own["payload"]["data"];
  EXPECT_EQ(data["type"], "DELETE");
  EXPECT_EQ(data["old_record"]["id"], b.toStdString());
  EXPECT_FALSE(data["old_record"].contains("store_id")) << "a deletion carries only the key";
  for (const Json& m : ws.drain())
    EXPECT_FALSE(isChange(m)) << "delivered to " << m.value("topic", "") << ": " << m.dump();
}

namespace {

// The objects the gateway keeps of a store, one per bucket that names it: logs and
// receipts under "<store>/", the gallery under "stores/<store>/".
std::vector<std::pair<QString, QString>> storeObjects(const QString& store) {
  return {{"logs", store + "/St-1/kestrio_1.zip"},
          {"receipts", store + "/1001.pdf"},
          {"store_gallery", "stores/" + store + "/zq-victim.jpg"}};
}

QString storageFile(const QString& bucket, const QString& name) {
  return QFileInfo(harness().secretFile()).absolutePath() + "/gateway/storage/" + bucket + "/" + name;
}

// Whether the gateway's sweep has taken the store off the deletion queue within a few
// seconds (it runs every two).
bool sweptSoon(const QString& store) {
  for (int i = 0; i < 100; ++i) {
    Json n = harness().query("SELECT count(*)::text AS n FROM app_public.store_storage_deletions WHERE store_id = $1::uuid",
                             {store});
    if (!failed(n) && text(n[0]["n"]) == "0") return true;
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

// Deleting a store, by its own procedure or with its organisation, leaves no row that
// names it, no published record, no storage object (metadata or bytes), and the slug
// its approved request held can be taken again. The store is seeded with a row in every
// table and a file in every bucket; a second store opened from an approved request
// holds the slug.
TEST(DeleteStore, LeavesNothingOnEitherPath) {
  struct Path {
    const char* name;
    bool wholeOrganisation;
  };
  for (const Path& path : {Path{"delete_store", false}, Path{"the organisation's delete", true}}) {
    SCOPED_TRACE(path.name);
    const QString tag = path.wholeOrganisation ? "del-org" : "del-store";
    VictimStore v = seedVictimStore(tag);
    ASSERT_TRUE(v.error.empty()) << v.error;
    const Headers owner = userHeaders(v.ownerToken);
    const std::string slug = "zq-requested-" + tag.toStdString();
    Reply submitted = post("/rest/v1/rpc/submit_store_request",
                           Json{{"p_store_name", "zq-victim requested"}, {"p_store_slug", slug}, {"p_org_id", v.org.toStdString()}},
                           owner);
    ASSERT_EQ(submitted.status, 200) << submitted.body.toStdString();
    Reply approved = post("/rest/v1/rpc/org_review_store_request",
                          Json{{"p_request_id", submitted.json().get<std::string>()}, {"p_status", "approved"}}, owner);
    ASSERT_LT(approved.status, 300) << approved.body.toStdString();
    Json opened = harness().query("SELECT id::text AS id FROM app_public.stores WHERE slug = $1",
                                  {QString::fromStdString(slug)});
    ASSERT_TRUE(!failed(opened) && opened.size() == 1) << opened.dump();
    const QString requested = QString::fromStdString(text(opened[0]["id"]));
    Reply taken = post("/rest/v1/rpc/is_store_slug_available", Json{{"p_slug", slug}}, owner);
    ASSERT_EQ(taken.body.trimmed().toStdString(), "false") << "the approved request holds its slug";

    for (const QString& store : {v.store, requested})
      for (const auto& [bucket, name] : storeObjects(store)) {
        Reply up = send("POST", "/storage/v1/object/" + bucket + "/" + name, "zq-victim file",
                        with(serviceHeaders(), "Content-Type", bucket == "store_gallery" ? "image/jpeg" : "application/pdf"));
        ASSERT_EQ(up.status, 200) << bucket.toStdString() << ": " << up.body.toStdString();
        ASSERT_TRUE(QFileInfo::exists(storageFile(bucket, name)));
      }

    if (path.wholeOrganisation) {
      Reply r = send("DELETE", "/rest/v1/organizations?" + formQuery({{"id", "eq." + v.org.toStdString()}}), {},
                     with(owner, "Prefer", "return=representation"));
      ASSERT_EQ(r.status, 200) << r.body.toStdString();
      ASSERT_EQ(r.json().size(), 1u) << "the owner's delete reached the organisation";
    } else {
      for (const QString& store : {v.store, requested}) {
        Reply r = post("/rest/v1/rpc/delete_store",
                       Json{{"p_org_id", v.org.toStdString()}, {"p_store_id", store.toStdString()}}, owner);
        ASSERT_EQ(r.status, 204) << r.body.toStdString();
      }
    }

    for (const QString& store : {v.store, requested}) {
      EXPECT_TRUE(sweptSoon(store)) << "the store's files were never swept";
      std::vector<std::string> left;
      for (const Table& t : exposedTables())
        if (!t.view && !victimRows(t, {store.toStdString()}).empty()) left.push_back(t.name);
      EXPECT_TRUE(left.empty()) << "rows of the deleted store left in: " << ::testing::PrintToString(left);
      Json objects =
          harness().query("SELECT count(*)::text AS n FROM storage.objects WHERE strpos(name, $1) > 0", {store});
      EXPECT_EQ(text(objects[0]["n"]), "0") << "storage objects of the deleted store";
      for (const auto& [bucket, name] : storeObjects(store)) {
        EXPECT_FALSE(QFileInfo::exists(storageFile(bucket, name))) << "bytes left: " << name.toStdString();
        EXPECT_EQ(get("/storage/v1/object/" + bucket + "/" + name, serviceHeaders()).status, 404) << name.toStdString();
      }
      EXPECT_EQ(get("/storage/v1/object/public/store_gallery/stores/" + store + "/zq-victim.jpg", anonHeaders()).status,
                404);
      // The guest pages' published record is gone too.
      Reply published = post("/rest/v1/rpc/get_online_settings", Json{{"p_store_id", store.toStdString()}}, anonHeaders());
      EXPECT_FALSE(carriesVictimData(published, v.needles(), {store.toStdString()})) << published.body.toStdString();
    }

    // Both slugs are free again: a new request may ask for them and a store may take them.
    for (const std::string& freed : {slug, v.slug.toStdString()}) {
      Reply free = post("/rest/v1/rpc/is_store_slug_available", Json{{"p_slug", freed}}, owner);
      EXPECT_EQ(free.body.trimmed().toStdString(), "true") << freed;
      Reply again = post("/rest/v1/rpc/create_store",
                         Json{{"p_org_id", v.otherOrg.toStdString()}, {"p_store_id", freed}, {"p_name", "zq-again"}},
                         owner);
      EXPECT_EQ(again.status, 200) << freed << ": " << again.body.toStdString();
    }
  }
}
