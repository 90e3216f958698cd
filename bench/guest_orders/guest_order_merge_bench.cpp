// Timing program for a guest order's merge through kestrio-backend on loopback (a
// throwaway cluster from the test harness). One signed-in guest fills web orders in
// rounds of 50 new lines up to the 300 an order may hold; each round is timed, and the
// medians are printed against the lines the order held before the round, with the time
// per line held, so a merge whose cost grows faster than the order shows at once. A
// quote of the full order is timed too.
//
// usage: guest_order_merge_bench [orders, 8]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "backend/harness/backend_harness.h"

using kestrio::backend::BackendHarness;

namespace {

// Without braces the text is the plain 36-character form. It serves as the order's uuid and as
// each line's id, so the lines added in a round are new to the order.
std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

struct Poster {
  QNetworkAccessManager nam;
  QString base, anonKey, token;
  // Blocks the caller: a local event loop runs until the reply finishes or 60 seconds pass.
  // Returns the HTTP status, -1 when time ran out, or 0 when the request failed before any status
  // came, so callers need only compare with 200.
  int post(const QString& path, const Json& body) {
    QNetworkRequest req(QUrl(base + path));
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setRawHeader("Content-Type", "application/json");
    req.setRawHeader("apikey", anonKey.toUtf8());
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = nam.post(req, QByteArray::fromStdString(body.dump()));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when post returns is
    // dropped with the loop and cannot reach a later call.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->isFinished() ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
    if (status != 200) std::fprintf(stderr, "%d %s\n", status, reply->readAll().constData());
    reply->deleteLater();
    return status;
  }
};

// Takes its own copy to sort, leaving the caller's samples in order. An even count gives the upper
// of the two middle values: with 8 orders it is index 4, the fifth smallest.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int orders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  BackendHarness& h = BackendHarness::shared();
  if (!h.ok()) {
    std::fprintf(stderr, "harness: %s\n", qPrintable(h.error()));
    return 1;
  }
  const QString user = h.createUser(QStringLiteral("bench-guest@orders.example"));
  const Json org = h.query("INSERT INTO app_public.organizations (name) VALUES ('Bench') RETURNING id::text");
  const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
  const Json store =
      h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Bench') RETURNING id::text", {orgId});
  const QString storeId = QString::fromStdString(store[0]["id"].get<std::string>());
  // The smallest menu that leads from POS down to a priced item: POS, g1, c1, ramen. The lines
  // built below name ramen and c1, so those ids must stay the same in both places.
  const Json menu{{"data",
                   {{"menu",
                     {{"POS", {{"subs", {"g1"}}}},
                      {"g1", {{"subs", {"c1"}}}},
                      {"c1", {{"name", "Noodles"}, {"subs", {"ramen"}}}},
                      {"ramen", {{"name", "Ramen"}, {"prices", {{"unit_price", {{"price", "7.25"}}}}}}}}}}}};
  h.query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'fees', $2::jsonb)",
          {storeId, QString::fromStdString(Json{{"data", {{"id", "fees"}, {"data", {{"tax", "0.0825"}}}}}}.dump())});
  h.query(
      "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) VALUES ($1, $2::jsonb, "
      "$3::jsonb, "
      "'{}'::jsonb)",
      {storeId, QString::fromStdString(Json{{"store_name", "Bench"}}.dump()), QString::fromStdString(menu.dump())});
  // One guest sends six rounds for each order, 48 at the default eight orders, so max_rounds is
  // put far above that on every row.
  h.query("UPDATE app_public.guest_submit_limits SET max_rounds = 1000000");

  Poster poster;
  poster.base = h.url();
  poster.anonKey = h.anonKey();
  poster.token = h.accessToken(user);
  std::map<int, std::vector<double>> roundMs;  // lines held before the round -> ms
  std::vector<double> quoteMs;
  for (int o = 0; o < orders; ++o) {
    const std::string uuid = newId();
    Json data{
        {"uuid", uuid}, {"kind", "pickup"}, {"data", {{"details", Json::array()}, {"customer", {{"name", "Bench"}}}}}};
    Json args{
        {"p_uuid", uuid}, {"p_store_id", storeId.toStdString()}, {"p_table_id", nullptr}, {"p_status", "submitted"}};
    // The details pile up over the rounds and each post sends the whole order. At held 100 the
    // body has 150 lines, the first 100 under the ids they were sent with before.
    for (int held = 0; held < 300; held += 50) {
      for (int i = 0; i < 50; ++i)
        data["data"]["details"].push_back(
            Json{{"id", newId()}, {"item_id", "ramen"}, {"cat_id", "c1"}, {"count", "1"}});
      // Copied before the clock starts. Turning the body into text happens inside post and so
      // counts in the round's time.
      args["p_data"] = data;
      QElapsedTimer t;
      t.start();
      // A failed round ends the run without a table, since later rounds would be filed under a
      // line count the order does not hold.
      if (poster.post(QStringLiteral("/rest/v1/rpc/submit_online_order"), args) != 200) return 1;
      roundMs[held].push_back(t.nsecsElapsed() / 1e6);
    }
    QElapsedTimer t;
    t.start();
    // args still carries the 300 lines of the last round, so this must follow the loop.
    if (poster.post(QStringLiteral("/rest/v1/rpc/quote_online_order"), args) != 200) return 1;
    quoteMs.push_back(t.nsecsElapsed() / 1e6);
  }
  std::printf("%-22s %12s %18s\n", "lines held before", "round (ms)", "ms per line after");
  // The map keeps its keys sorted, so rows run from 0 to 250 held. The divisor is the size after
  // the round: 30 ms at 250 held prints 0.1000.
  for (const auto& [held, ms] : roundMs)
    std::printf("%-22d %12.2f %18.4f\n", held, median(ms), median(ms) / (held + 50));
  std::printf("quote of 300 lines     %12.2f\n", median(quoteMs));
  return 0;
}
