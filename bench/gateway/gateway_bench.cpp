// Timing program for kestrio-backend on loopback (a throwaway cluster from the test
// harness). Three cases, each measured twice side by side: through libpq with a
// prepared statement on one connection per client (the database's own limit), and
// through the gateway with the benchmark's own keep-alive HTTP clients as a member of
// the store (row-level security on both sides): a select by primary key, an insert,
// and the RPC next_daily_seq. At 1 and 8 clients, every case alternated and repeated
// three times; then realtime insert-to-delivery latency with 20 subscribers. Bounded
// in time; prints one line per measurement and the medians with gateway/limit.
//
// usage: gateway_bench [seconds per measurement, 1.5] [realtime inserts, 200] [only the cases
// whose name contains this text]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "backend/harness/backend_harness.h"

using kestrio::backend::BackendHarness;
using Clock = std::chrono::steady_clock;

namespace {

// One keep-alive HTTP/1.1 connection with blocking reads; enough for the gateway's
// Content-Length answers.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Sends each small request at once, without the delay TCP may add to gather more data, which
    // would distort the latencies.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A read that gets nothing for 10 seconds fails, so a silent gateway ends the call with -1 and
    // cannot hang the thread.
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  // Returns the status code, or -1.
  int call(const std::string& request) {
    std::string ignored;
    return call(request, &ignored);
  }
  std::string body(const std::string& request) {
    std::string b;
    call(request, &b);
    return b;
  }
  // Sends one request and reads exactly one answer: first up to the blank line after the headers,
  // then as many body bytes as Content-Length states. body is written only on success. Requests go
  // one at a time, because the next answer is read from the same connection and buffer.
  int call(const std::string& request, std::string* body) {
    // MSG_NOSIGNAL turns writing to a closed connection into an error return; otherwise SIGPIPE
    // would end the whole program. A partial send also counts as a failure.
    if (!ok_ || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return -1;
    size_t headEnd;
    while ((headEnd = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return -1;
    // "HTTP/1.1 " is nine characters long, so in "HTTP/1.1 201 Created" the number read is 201.
    int status = std::atoi(buf_.c_str() + 9);
    size_t length = 0;
    std::string head = buf_.substr(0, headEnd);
    // Header names may come in any case, so the search runs on a lower-cased copy of the head. The
    // 15 added below is the length of "content-length:", and strtoul skips the space after it.
    // Without that header the body counts as empty.
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t cl = head.find("content-length:");
    if (cl != std::string::npos) length = std::strtoul(head.c_str() + cl + 15, nullptr, 10);
    while (buf_.size() < headEnd + 4 + length)
      if (!fill()) return -1;
    body->assign(buf_, headEnd + 4, length);
    // Removes just this answer, so bytes already received beyond it stay for the next call.
    buf_.erase(0, headEnd + 4 + length);
    return status;
  }

 private:
  // Appends whatever has arrived, up to 64 KiB. False means the peer closed the connection, an
  // error occurred or the receive timeout passed.
  bool fill() {
    char tmp[65536];
    ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool ok_ = false;
  std::string buf_;
};

// p50 and p99 are milliseconds, and n counts successful calls only; failed ones appear just in
// errors.
struct Stats {
  double perSecond = 0, p50 = 0, p99 = 0;
  int errors = 0;
  size_t n = 0;
};

// Sorts its own copy and picks by index: with 200 samples p50 is element 100 and p99 element 198,
// counted from 0. With no samples both stay 0. Passing 0 seconds gives a rate of 0, which the
// realtime part uses because it has no rate to report.
Stats summarize(std::vector<double> ms, double seconds, int errors) {
  Stats s;
  std::sort(ms.begin(), ms.end());
  s.n = ms.size();
  s.errors = errors;
  if (!ms.empty()) {
    s.p50 = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
  s.perSecond = seconds > 0 ? ms.size() / seconds : 0;
  return s;
}

// One libpq connection as a member of the store: the role and claims the gateway
// sets per request are set once for the session, and the statement is prepared once.
class LimitClient {
 public:
  // Role and claims are set before the statement is prepared, so preparing and running it both
  // happen as the member. If the connection fails, ok_ stays false and call refuses at once; the
  // destructor still has to run PQfinish, since libpq allocates the object even then.
  LimitClient(const std::string& dbUrl, const std::string& claims, const std::string& sql, int params) {
    c_ = PQconnectdb(dbUrl.c_str());
    if (PQstatus(c_) != CONNECTION_OK) return;
    PQclear(PQexec(c_, "SET ROLE authenticated"));
    const char* v[1] = {claims.c_str()};
    // The last argument, false, makes the setting last for the session; with true it would end
    // with this statement's own transaction.
    PQclear(PQexecParams(c_, "SELECT set_config('request.jwt.claims', $1, false)", 1, nullptr, v, nullptr, nullptr, 0));
    PGresult* r = PQprepare(c_, "limit", sql.c_str(), params, nullptr);
    ok_ = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok_) std::fprintf(stderr, "limit: prepare failed: %s\n", PQerrorMessage(c_));
    PQclear(r);
  }
  ~LimitClient() { PQfinish(c_); }
  // The pointer array refers to the strings in params, which stay alive because PQexecPrepared
  // returns only when the statement is done. A select ends with PGRES_TUPLES_OK and a plain insert
  // with PGRES_COMMAND_OK, so both count as success.
  bool call(const std::vector<std::string>& params) {
    if (!ok_) return false;
    std::vector<const char*> v;
    for (const std::string& p : params) v.push_back(p.c_str());
    PGresult* r = PQexecPrepared(c_, "limit", static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0);
    // The status has to be read before PQclear frees the result.
    ExecStatusType st = PQresultStatus(r);
    PQclear(r);
    return st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK;
  }

 private:
  PGconn* c_ = nullptr;
  bool ok_ = false;
};

// Runs clients threads for seconds; each makes a client with make(c) and calls it with
// call(client, c, i) until the time is up.
template <typename Client>
Stats load(int clients, double seconds, const std::function<std::unique_ptr<Client>(int)>& make,
           const std::function<bool(Client&, int, int)>& call) {
  // Each thread writes only to its own vector, so the samples need no lock; the error count is the
  // one value the threads write in common.
  std::vector<std::vector<double>> lat(clients);
  std::atomic<int> errors{0};
  std::vector<std::thread> threads;
  // The deadline is fixed before the threads start, so the time a client needs to connect comes
  // out of the measured period and lowers the rate a little. It is not part of any latency sample.
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto start = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c]() {
      std::unique_ptr<Client> client = make(c);
      lat[c].reserve(200000);
      // The time is checked only between calls, so a call begun just before the deadline still
      // finishes and is counted.
      for (int i = 0; Clock::now() < until && i < 1000000; ++i) {
        auto t0 = Clock::now();
        bool good = call(*client, c, i);
        auto t1 = Clock::now();
        if (!good) {
          // The count is shared by all threads: once it has passed 100, a thread stops at its next
          // failure. A client that could not connect fails every call immediately, so this ends
          // the load early instead of spinning until the deadline.
          if (++errors > 100) return;
          continue;
        }
        lat[c].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    });
  }
  // The vectors may be read only after all threads have ended.
  for (auto& t : threads) t.join();
  // Uses the time that really passed, including calls that ran over the deadline, so the rate is
  // not overstated.
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  return summarize(all, elapsed, errors);
}

// One operation in both forms: SQL with its arguments for libpq, and a complete HTTP request for
// the gateway. Both builders receive the client number and the iteration and run on several
// threads at once, so they must only read what they capture. status is the HTTP code that counts
// as success.
struct Case {
  const char* name;
  std::string limitSql;
  int limitParams;
  std::function<std::vector<std::string>(int, int)> limitArgs;  // client, iteration
  std::function<std::string(int, int)> request;
  int status;
};

// For an even count this is the upper of the two middle values; for the three rounds it is the
// true middle one.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = argc > 1 ? std::atof(argv[1]) : 1.5;
  int inserts = argc > 2 ? std::atoi(argv[2]) : 200;
  const std::string only = argc > 3 ? argv[3] : "";
  BackendHarness& h = BackendHarness::shared();
  if (!h.ok()) {
    std::fprintf(stderr, "harness: %s\n", qPrintable(h.error()));
    return 1;
  }
  std::fprintf(stderr, "bench: backend up at %s\n", qPrintable(h.url()));
  int port = QUrl(h.url()).port();
  QString user = h.createUser("bench@example.test");
  // User, organization, membership and store are created in this order because each row needs the
  // id of the one before it. Both sides then act as this owner of the organization.
  std::string org = h.query("INSERT INTO app_public.organizations (name) VALUES ('Bench') RETURNING id::text")[0]["id"];
  h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'owner')",
          {QString::fromStdString(org), user});
  std::string store =
      h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Bench store') RETURNING id::text",
              {QString::fromStdString(org)})[0]["id"];
  std::string token = h.accessToken(user).toStdString();
  std::string key = h.anonKey().toStdString();
  // Ends with a line break but no blank line, so a request can add further headers after it and
  // must close the head itself.
  std::string auth = "Host: 127.0.0.1\r\napikey: " + key + "\r\nAuthorization: Bearer " + token + "\r\n";
  // The claims the gateway sets from that token, for the libpq side.
  std::string claims = Json::parse(QByteArray::fromBase64(QByteArray::fromStdString(token).split('.')[1],
                                                          QByteArray::Base64UrlEncoding)
                                       .toStdString())
                           .dump();
  const std::string dbUrl = h.dbUrl().toStdString();
  // extra must be empty or consist of whole header lines, each ending in \r\n, because
  // Content-Length follows it directly. That length is counted in bytes, which is what size()
  // gives.
  auto post = [&](const std::string& path, const std::string& body, const std::string& extra) {
    return "POST " + path + " HTTP/1.1\r\n" + auth + "Content-Profile: app_public\r\nContent-Type: application/json\r\n" +
           extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // Gives each client thread its own value, bench-0, bench-1 and so on. The insert and RPC cases
  // use it in both forms, so the two sides send equal arguments.
  auto station = [](int c) { return "bench-" + std::to_string(c); };

  std::vector<Case> cases = {
      {"select by primary key",
       "SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (SELECT _t0.\"id\" AS \"id\", _t0.\"name\" AS "
       "\"name\", _t0.\"org_id\" AS \"org_id\" FROM \"app_public\".\"stores\" AS _t0 WHERE _t0.\"id\" = $1) _r",
       1, [&](int, int) { return std::vector<std::string>{store}; },
       [&](int, int) {
         return "GET /rest/v1/stores?select=id,name,org_id&id=eq." + store + " HTTP/1.1\r\n" + auth +
                "Accept-Profile: app_public\r\n\r\n";
       },
       200},
      {"insert (msg_tb)",
       "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) VALUES ($1, $2, $3, 'bench')", 3,
       [&](int c, int) { return std::vector<std::string>{store, "bench", station(c)}; },
       [&](int c, int) {
         return post("/rest/v1/msg_tb",
                     R"({"store_id":")" + store + R"(","from_station":"bench","to_station":")" + station(c) +
                         R"(","type":"bench"})",
                     "");
       },
       201},
      {"rpc next_daily_seq",
       "SELECT to_json(app_public.next_daily_seq(p_store_id := $1::uuid, p_y_m_d := $2::text, "
       "p_start := $3::integer))::text",
       3, [&](int c, int) { return std::vector<std::string>{store, station(c), "1"}; },
       [&](int c, int) {
         return post("/rest/v1/rpc/next_daily_seq",
                     R"({"p_store_id":")" + store + R"(","p_y_m_d":")" + station(c) + R"(","p_start":1})", "");
       },
       200},
  };

  std::erase_if(cases, [&](const Case& c) { return std::string(c.name).find(only) == std::string::npos; });
  // Holds the two sides of one case from the same round, so their ratio compares runs made
  // directly after each other.
  struct Row {
    Stats limit, gateway;
  };
  std::map<std::pair<std::string, int>, std::vector<Row>> rows;
  std::printf("%-22s %7s %5s | %9s %8s %8s | %9s %8s %8s | %s\n", "case", "clients", "round", "limit/s", "p50 ms",
              "p99 ms", "gateway/s", "p50 ms", "p99 ms", "gateway/limit");
  for (int clients : {1, 8}) {
    for (const Case& c : cases) {  // warm-up: connections, plans, caches
      // The results of the warm-up are dropped. It runs again for each client count, so the
      // 8-client rounds do not start cold.
      load<LimitClient>(
          clients, 0.3, [&](int) { return std::make_unique<LimitClient>(dbUrl, claims, c.limitSql, c.limitParams); },
          [&](LimitClient& l, int ci, int i) { return l.call(c.limitArgs(ci, i)); });
      load<RawClient>(
          clients, 0.3, [&](int) { return std::make_unique<RawClient>(port); },
          [&](RawClient& r, int ci, int i) { return r.call(c.request(ci, i)) == c.status; });
    }
    for (int round = 1; round <= 3; ++round) {
      for (const Case& c : cases) {
        Row row;
        row.limit = load<LimitClient>(
            clients, seconds,
            [&](int) { return std::make_unique<LimitClient>(dbUrl, claims, c.limitSql, c.limitParams); },
            [&](LimitClient& l, int ci, int i) { return l.call(c.limitArgs(ci, i)); });
        row.gateway = load<RawClient>(
            clients, seconds, [&](int) { return std::make_unique<RawClient>(port); },
            [&](RawClient& r, int ci, int i) { return r.call(c.request(ci, i)) == c.status; });
        std::printf("%-22s %7d %5d | %9.0f %8.3f %8.3f | %9.0f %8.3f %8.3f | %.2f%s\n", c.name, clients, round,
                    row.limit.perSecond, row.limit.p50, row.limit.p99, row.gateway.perSecond, row.gateway.p50,
                    row.gateway.p99, row.limit.perSecond > 0 ? row.gateway.perSecond / row.limit.perSecond : 0,
                    row.limit.errors || row.gateway.errors ? "  (errors)" : "");
        std::fflush(stdout);
        // Keyed by case name and client count, so names in cases must be unique or their rounds
        // would mix.
        rows[{c.name, clients}].push_back(row);
      }
    }
  }
  std::printf("\nmedians of 3 rounds\n");
  for (int clients : {1, 8}) {
    for (const Case& c : cases) {
      // Each column gets its own median, so the last one is the median of the round ratios and not
      // the quotient of the printed rates. With limits 100, 200, 300 and gateway rates 90, 60, 120
      // the ratios are 0.9, 0.3 and 0.4: it prints 0.40, although 90 / 200 is 0.45.
      std::vector<double> lr, lp50, lp99, gr, gp50, gp99, ratio;
      for (const Row& r : rows[{c.name, clients}]) {
        lr.push_back(r.limit.perSecond);
        lp50.push_back(r.limit.p50);
        lp99.push_back(r.limit.p99);
        gr.push_back(r.gateway.perSecond);
        gp50.push_back(r.gateway.p50);
        gp99.push_back(r.gateway.p99);
        ratio.push_back(r.limit.perSecond > 0 ? r.gateway.perSecond / r.limit.perSecond : 0);
      }
      std::printf("%-22s %7d   med | %9.0f %8.3f %8.3f | %9.0f %8.3f %8.3f | %.2f\n", c.name, clients, median(lr),
                  median(lp50), median(lp99), median(gr), median(gp50), median(gp99), median(ratio));
    }
  }

  // Realtime: 20 subscribers on the store's feed; each insert's delivery is timed at
  // every subscriber.
  const int subscribers = 20;
  QString ws = h.url().replace("http://", "ws://") + "/realtime/v1/websocket?apikey=" + h.anonKey() + "&vsn=1.0.0";
  std::vector<std::unique_ptr<QWebSocket>> sockets;
  std::vector<double> deliveries;
  // Maps the id of each timed insert to its start time. Events with an id not found here, such as
  // those of other inserts, give no sample.
  std::map<std::string, Clock::time_point> sent;
  int joined = 0;
  for (int i = 0; i < subscribers; ++i) {
    auto s = std::make_unique<QWebSocket>();
    // Runs on the main thread, only while processEvents is running, so joined, sent and deliveries
    // need no lock.
    QObject::connect(s.get(), &QWebSocket::textMessageReceived, [&](const QString& text) {
      Json m = Json::parse(text.toStdString(), nullptr, false);
      if (!m.is_object()) return;
      if (std::getenv("BENCH_DEBUG")) std::fprintf(stderr, "ws: %s\n", text.left(300).toUtf8().constData());
      // A subscriber counts as joined when the server reports the subscription as ok, not when the
      // socket connects.
      if (m.value("event", "") == "system" && m["payload"].value("status", "") == "ok") ++joined;
      if (m.value("event", "") == "postgres_changes") {
        std::string id = m["payload"]["data"]["record"].value("entity_id", "");
        auto it = sent.find(id);
        if (it != sent.end())
          deliveries.push_back(std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
      }
    });
    QWebSocket* raw = s.get();
    // The join message can go out only once the socket is open. This handler is attached before
    // open() is called, so the signal cannot be missed.
    QObject::connect(raw, &QWebSocket::connected, [raw, &store, &token]() {
      Json join = {
          {"topic", "realtime:store_events:" + store},
          {"event", "phx_join"},
          {"payload",
           {{"config",
             {{"postgres_changes", Json::array({{{"event", "INSERT"},
                                                 {"schema", "app_public"},
                                                 {"table", "store_events"},
                                                 {"filter", "filter_key=in.(" + store + "," + store + ":bench)"}}})}}},
            {"access_token", token}}},
          {"ref", "1"},
          {"join_ref", "1"}};
      raw->sendTextMessage(QString::fromStdString(join.dump()));
    });
    s->open(QUrl(ws));
    sockets.push_back(std::move(s));
  }
  QElapsedTimer t;
  t.start();
  while (joined < subscribers && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The measurement goes on with those that joined; the waiting and the missing count below use
  // joined, so absent subscribers are not counted as lost deliveries.
  if (joined < subscribers) std::fprintf(stderr, "only %d of %d subscribers joined\n", joined, subscribers);
  // Drain the events the insert phases produced before timing.
  t.restart();
  while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  deliveries.clear();
  for (int i = 0; i < inserts; ++i) {
    std::string id = "rt-" + std::to_string(i);
    size_t before = deliveries.size();
    // Must be stored before the insert, since the handler looks the id up. The latency therefore
    // includes the insert itself.
    sent[id] = Clock::now();
    Json r = h.query(
        "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
        "VALUES ($1::uuid, 'insert', 'msg', $2, $3)",
        {QString::fromStdString(store), QString::fromStdString(id), QString::fromStdString(store)});
    // Rows come back as an array, as the [0] accesses above rely on; an object here is taken as an
    // error.
    if (r.is_object()) {
      std::fprintf(stderr, "insert failed: %s\n", r.dump().c_str());
      return 1;
    }
    t.restart();
    // Waits until every joined subscriber has reported, for at most 2 seconds, before the next
    // insert, so normally one event is under way at a time.
    while (deliveries.size() < before + static_cast<size_t>(joined) && t.elapsed() < 2000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  // With 200 inserts and 20 joined subscribers 4000 deliveries are expected; if 3990 arrived,
  // missing is 10.
  Stats rt = summarize(deliveries, 0, static_cast<int>(inserts * joined - deliveries.size()));
  std::printf("\n%-28s n=%zu missing=%d  p50 %.3f ms  p99 %.3f ms\n", "realtime insert-to-delivery", rt.n, rt.errors,
              rt.p50, rt.p99);
  {
    // A new connection, using the service key instead of the member's token, prints the gateway's
    // own statistics after all the load.
    RawClient stats(port);
    std::string service = h.serviceKey().toStdString();
    std::printf("debug stats: %s\n",
                stats.body("GET /debug/v1/stats HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + service + "\r\n\r\n").c_str());
  }
  for (auto& s : sockets) s->close();
  return 0;
}
