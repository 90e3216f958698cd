// Timing program for kestrio-backend on loopback (a throwaway cluster from the test
// harness): primary-key select and upsert with 8 concurrent keep-alive clients, and
// realtime insert-to-delivery latency with 20 subscribers. Bounded in count and
// time; prints one line per measurement.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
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
    if (!ok_ || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return -1;
    size_t headEnd;
    while ((headEnd = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return -1;
    int status = std::atoi(buf_.c_str() + 9);
    size_t length = 0;
    std::string head = buf_.substr(0, headEnd);
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t cl = head.find("content-length:");
    if (cl != std::string::npos) length = std::strtoul(head.c_str() + cl + 15, nullptr, 10);
    while (buf_.size() < headEnd + 4 + length)
      if (!fill()) return -1;
    buf_.erase(0, headEnd + 4 + length);
    return status;
  }

 private:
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

struct Stats {
  double perSecond = 0, p50 = 0, p99 = 0;
  int errors = 0;
  size_t n = 0;
};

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

template <typename MakeRequest>
Stats load(int port, int clients, int perClient, MakeRequest make) {
  std::vector<std::vector<double>> lat(clients);
  std::atomic<int> errors{0};
  std::vector<std::thread> threads;
  auto start = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c]() {
      RawClient client(port);
      for (int i = 0; i < perClient; ++i) {
        std::string req = make(c, i);
        auto t0 = Clock::now();
        int status = client.call(req);
        auto t1 = Clock::now();
        if (status < 200 || status >= 300) {
          ++errors;
          if (status < 0) return;
        }
        lat[c].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    });
  }
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  return summarize(all, seconds, errors);
}

void print(const char* name, const Stats& s) {
  std::printf("%-28s n=%zu errors=%d  %.0f req/s  p50 %.3f ms  p99 %.3f ms\n", name, s.n, s.errors, s.perSecond, s.p50,
              s.p99);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int perClient = argc > 1 ? std::atoi(argv[1]) : 2000;
  int inserts = argc > 2 ? std::atoi(argv[2]) : 200;
  BackendHarness& h = BackendHarness::shared();
  if (!h.ok()) {
    std::fprintf(stderr, "harness: %s\n", qPrintable(h.error()));
    return 1;
  }
  std::fprintf(stderr, "bench: backend up at %s\n", qPrintable(h.url()));
  int port = QUrl(h.url()).port();
  QString user = h.createUser("bench@example.test");
  std::string org = h.query("INSERT INTO app_public.organizations (name) VALUES ('Bench') RETURNING id::text")[0]["id"];
  h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'owner')",
          {QString::fromStdString(org), user});
  std::string store =
      h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Bench store') RETURNING id::text",
              {QString::fromStdString(org)})[0]["id"];
  std::string token = h.accessToken(user).toStdString();
  std::string key = h.anonKey().toStdString();
  std::string auth = "Host: 127.0.0.1\r\napikey: " + key + "\r\nAuthorization: Bearer " + token + "\r\n";

  const int clients = 8;
  auto select = [&](int, int) {
    return "GET /rest/v1/stores?select=id,name,org_id&id=eq." + store + " HTTP/1.1\r\n" + auth +
           "Accept-Profile: app_public\r\n\r\n";
  };
  load(port, clients, 100, select);  // warm-up: connections, plans, caches
  std::fprintf(stderr, "bench: warmed up\n");
  print("select by primary key", load(port, clients, perClient, select));
  auto upsert = [&](int c, int i) {
    std::string body = R"({"store_id":")" + store + R"(","id":"bench-)" + std::to_string(c) + "-" +
                       std::to_string(i % 10) + R"(","payload":{"data":{"n":)" + std::to_string(i) + "}}}";
    return "POST /rest/v1/store_settings?on_conflict=store_id,id&select=cloud_rev HTTP/1.1\r\n" + auth +
           "Content-Profile: app_public\r\nContent-Type: application/json\r\n"
           "Prefer: resolution=merge-duplicates,return=representation\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  print("upsert (store_settings)", load(port, clients, perClient / 2, upsert));

  // Realtime: 20 subscribers on the store's feed; each insert's delivery is timed at
  // every subscriber.
  const int subscribers = 20;
  QString ws = h.url().replace("http://", "ws://") + "/realtime/v1/websocket?apikey=" + h.anonKey() + "&vsn=1.0.0";
  std::vector<std::unique_ptr<QWebSocket>> sockets;
  std::vector<double> deliveries;
  std::map<std::string, Clock::time_point> sent;
  int joined = 0;
  for (int i = 0; i < subscribers; ++i) {
    auto s = std::make_unique<QWebSocket>();
    QObject::connect(s.get(), &QWebSocket::textMessageReceived, [&](const QString& text) {
      Json m = Json::parse(text.toStdString(), nullptr, false);
      if (!m.is_object()) return;
      if (std::getenv("BENCH_DEBUG")) std::fprintf(stderr, "ws: %s\n", text.left(300).toUtf8().constData());
      if (m.value("event", "") == "system" && m["payload"].value("status", "") == "ok") ++joined;
      if (m.value("event", "") == "postgres_changes") {
        std::string id = m["payload"]["data"]["record"].value("entity_id", "");
        auto it = sent.find(id);
        if (it != sent.end())
          deliveries.push_back(std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
      }
    });
    QWebSocket* raw = s.get();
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
  if (joined < subscribers) std::fprintf(stderr, "only %d of %d subscribers joined\n", joined, subscribers);
  // Drain the events the upsert phase produced before timing.
  t.restart();
  while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  deliveries.clear();
  for (int i = 0; i < inserts; ++i) {
    std::string id = "rt-" + std::to_string(i);
    size_t before = deliveries.size();
    sent[id] = Clock::now();
    Json r = h.query(
        "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
        "VALUES ($1::uuid, 'insert', 'msg', $2, $3)",
        {QString::fromStdString(store), QString::fromStdString(id), QString::fromStdString(store)});
    if (r.is_object()) {
      std::fprintf(stderr, "insert failed: %s\n", r.dump().c_str());
      return 1;
    }
    t.restart();
    while (deliveries.size() < before + static_cast<size_t>(joined) && t.elapsed() < 2000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  Stats rt = summarize(deliveries, 0, static_cast<int>(inserts * joined - deliveries.size()));
  std::printf("%-28s n=%zu missing=%d  p50 %.3f ms  p99 %.3f ms\n", "realtime insert-to-delivery", rt.n, rt.errors,
              rt.p50, rt.p99);
  for (auto& s : sockets) s->close();
  return 0;
}
