// Realtime delivery to many devices of one store, beside another store's lone station.
// Store A has N devices (10, 100, 1,000 by default), each signed in on its own, spread
// over ten members, all on the store's events feed with their station's filter key;
// store B has one device, on a thread of its own as another station would be: this
// program's thread reading store A's thousand sockets must not be what it waits for.
// Each round commits one event of store A and right after it one of store B, and times,
// from each commit, the last of store A's N deliveries and store B's one delivery. Prints
// the median and the slowest round of each, per N. Bounded in time; a benchmark, never a
// test.
//
// usage: realtime_fanout_bench [rounds per size, 20] [sizes, "10,100,1000"] [members, 10]
// KESTRIO_HARNESS_BACKEND names another build's kestrio-backend to measure it instead.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/harness/backend_harness.h"

using kestrio::backend::BackendHarness;
using FanoutClock = std::chrono::steady_clock;

namespace {

struct FanoutDevice {
  std::unique_ptr<QWebSocket> ws;
  std::atomic<bool> joined{false};
  std::atomic<bool> got{false};  // set after at, read before it
  FanoutClock::time_point at;
};

double fanoutMs(FanoutClock::time_point from, FanoutClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double fanoutQuantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

std::string fanoutNewStore(BackendHarness& h, const std::string& org, const std::string& name) {
  return h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, $2) RETURNING id::text",
                 {QString::fromStdString(org), QString::fromStdString(name)})[0]["id"];
}

std::string fanoutMember(BackendHarness& h, const std::string& org, const std::string& email) {
  QString user = h.createUser(QString::fromStdString(email));
  h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin')",
          {QString::fromStdString(org), user});
  return user.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::vector<int> sizes;
  for (const QString& s : QString(argc > 2 ? argv[2] : "10,100,1000").split(',')) sizes.push_back(s.toInt());
  const int membersWanted = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
  BackendHarness& h = BackendHarness::shared();
  if (!h.ok()) {
    std::fprintf(stderr, "harness: %s\n", qPrintable(h.error()));
    return 1;
  }
  const QString ws = h.url().replace("http://", "ws://") + "/realtime/v1/websocket?apikey=" + h.anonKey() +
                     "&vsn=1.0.0";
  QThread quietThread;
  quietThread.start();
  std::printf("%8s %8s %6s | %-26s | %-26s | %s\n", "devices", "members", "rounds", "store A last delivery ms",
              "store B delivery ms", "missing");
  std::printf("%8s %8s %6s | %12s %13s | %12s %13s |\n", "", "", "", "median", "slowest", "median", "slowest");
  for (int n : sizes) {
    const std::string org =
        h.query("INSERT INTO app_public.organizations (name) VALUES ('Fanout') RETURNING id::text")[0]["id"];
    const std::string storeA = fanoutNewStore(h, org, "Busy " + std::to_string(n));
    const std::string orgB =
        h.query("INSERT INTO app_public.organizations (name) VALUES ('Quiet') RETURNING id::text")[0]["id"];
    const std::string storeB = fanoutNewStore(h, orgB, "Quiet " + std::to_string(n));
    const int members = std::min(membersWanted, n);
    std::vector<std::string> users;
    for (int m = 0; m < members; ++m)
      users.push_back(fanoutMember(h, org, "fanout-" + std::to_string(n) + "-" + std::to_string(m) + "@bench.test"));
    const std::string userB = fanoutMember(h, orgB, "quiet-" + std::to_string(n) + "@bench.test");

    // devices[0..n-1] store A, devices[n] store B.
    std::vector<FanoutDevice> devices(static_cast<size_t>(n) + 1);
    std::string waitingA, waitingB;
    std::mutex waitingBMu;  // store B's device reads it on its own thread
    std::atomic<int> joined{0};
    for (int i = 0; i <= n; ++i) {
      FanoutDevice& d = devices[static_cast<size_t>(i)];
      const bool quiet = i == n;
      const std::string store = quiet ? storeB : storeA;
      const std::string token =
          h.accessToken(QString::fromStdString(quiet ? userB : users[static_cast<size_t>(i % members)])).toStdString();
      d.ws = std::make_unique<QWebSocket>();
      QWebSocket* raw = d.ws.get();
      if (quiet) raw->moveToThread(&quietThread);
      QObject::connect(raw, &QWebSocket::textMessageReceived, raw, [&, i, quiet](const QString& text) {
        FanoutDevice& me = devices[static_cast<size_t>(i)];
        if (!me.joined && text.contains(QLatin1String("Subscribed to PostgreSQL"))) {
          me.joined = true;
          ++joined;
          return;
        }
        std::unique_lock lock(waitingBMu, std::defer_lock);
        if (quiet) lock.lock();
        const std::string& want = quiet ? waitingB : waitingA;
        if (!me.got && !want.empty() &&
            text.contains(QLatin1String(("\"entity_id\":\"" + want + "\"").c_str()))) {
          me.got = true;
          me.at = FanoutClock::now();
        }
      });
      QObject::connect(raw, &QWebSocket::connected, raw, [raw, store, token, i]() {
        const std::string filter =
            "filter_key=in.(" + store + "," + store + ":station-" + std::to_string(i) + ")";
        const std::string join =
            R"({"topic":"realtime:store_events:)" + store +
            R"(","event":"phx_join","payload":{"config":{"postgres_changes":[{"event":"INSERT","schema":"app_public","table":"store_events","filter":")" +
            filter + R"("}]},"access_token":")" + token + R"("},"ref":"1","join_ref":"1"})";
        raw->sendTextMessage(QString::fromStdString(join));
      });
      QMetaObject::invokeMethod(raw, [raw, ws]() { raw->open(QUrl(ws)); });
    }
    QElapsedTimer t;
    t.start();
    while (joined <= n && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (joined <= n) std::fprintf(stderr, "only %d of %d devices joined\n", joined.load(), n + 1);

    std::vector<double> lastA, quietB;
    int missing = 0;
    for (int r = -2; r < rounds; ++r) {  // two rounds of warm-up
      for (FanoutDevice& d : devices) d.got = false;
      waitingA = "a-" + std::to_string(n) + "-" + std::to_string(r);
      {
        std::lock_guard lock(waitingBMu);
        waitingB = "b-" + std::to_string(n) + "-" + std::to_string(r);
      }
      const auto t0 = FanoutClock::now();
      h.query("INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
              "VALUES ($1::uuid, 'insert', 'msg', $2, $1::text)",
              {QString::fromStdString(storeA), QString::fromStdString(waitingA)});
      const auto t1 = FanoutClock::now();
      h.query("INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
              "VALUES ($1::uuid, 'insert', 'msg', $2, $1::text)",
              {QString::fromStdString(storeB), QString::fromStdString(waitingB)});
      t.restart();
      auto all = [&] {
        return std::all_of(devices.begin(), devices.end(), [](const FanoutDevice& d) { return d.got.load(); });
      };
      while (!all() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      if (r < 0) continue;
      FanoutClock::time_point last = t0;
      for (int i = 0; i < n; ++i) {
        const FanoutDevice& d = devices[static_cast<size_t>(i)];
        if (!d.got) {
          ++missing;
          continue;
        }
        last = std::max(last, d.at);
      }
      lastA.push_back(fanoutMs(t0, last));
      if (devices[static_cast<size_t>(n)].got)
        quietB.push_back(fanoutMs(t1, devices[static_cast<size_t>(n)].at));
      else
        ++missing;
    }
    std::printf("%8d %8d %6d | %12.2f %13.2f | %12.2f %13.2f | %d\n", n, members, rounds, fanoutQuantile(lastA, 0.5),
                fanoutQuantile(lastA, 1.0), fanoutQuantile(quietB, 0.5), fanoutQuantile(quietB, 1.0), missing);
    std::fflush(stdout);
    for (int i = 0; i < n; ++i) devices[static_cast<size_t>(i)].ws->abort();
    FanoutDevice& quiet = devices[static_cast<size_t>(n)];
    QMetaObject::invokeMethod(
        quiet.ws.get(), [&quiet]() { quiet.ws.reset(); }, Qt::BlockingQueuedConnection);
    t.restart();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  quietThread.quit();
  quietThread.wait();
  return 0;
}
