/*
 * Answers the tip service's reads from three JSON arrays that a test fills directly, and applies
 * version-checked writes to the orders array in place, so a later read sees an earlier write. Each
 * read logs itself in calls before its failure flag is looked at, so refused reads show there too.
 * Writes are not logged in calls; the accepted ones are kept in writes.
 */
#pragma once
// An in-memory TipBackend: order_facts rows, order_tb rows and tip_payments rows, with
// the backend's filters applied the way the queries state them, and a log of the calls.
#include <QDateTime>

#include "app/apps/timecard/tip_transaction_service.h"

namespace kestrio::tips::testing {

class FakeTipBackend : public TipBackend {
 public:
  Json facts = Json::array();   // order_facts rows (with store_id, y_m_d, source, credit_pay)
  Json orders = Json::array();  // order_tb rows (id, store_id, daily_seq, kind, version, data)
  Json tips = Json::array();    // tip_payments rows (created_at with an offset)
  bool failFacts = false;
  bool failOrders = false;
  bool failWrite = false;
  QStringList calls;
  // Empty both before the first orderFacts call and after one without a server filter; calls tells
  // the two apart.
  std::optional<QString> lastServerId;
  QString lastStart, lastEnd;
  std::vector<Json> writes;
  // Runs between the read and the write of an update (another station's save).
  std::function<void()> beforeWrite;

  QCoro::Task<TipRows> orderFacts(QString storeId, QString ymd, std::optional<QString> serverId) override {
    calls << QStringLiteral("order_facts");
    lastServerId = serverId;
    if (failFacts) co_return TipRows::failure(QStringLiteral("facts down"));
    static const QStringList kOther{QStringLiteral("zelmora"), QStringLiteral("scanorder"),
                                    QStringLiteral("onlineorder"), QStringLiteral("thirdparty")};
    Json out = Json::array();
    for (const Json& r : facts) {
      if (text(r, "store_id") != storeId || text(r, "y_m_d") != ymd) continue;
      if (kOther.contains(text(r, "source"))) continue;
      const bool credit = r.value("credit_pay", false);
      // Without a credit payment an order needs a gratuity to be listed: credit_pay false with
      // grat_total 0 is dropped, with 3 it stays.
      if (!credit && tipNumber(r, "grat_total") <= 0) continue;
      if (serverId && text(r, "server_id") != *serverId) continue;
      out.push_back(r);
    }
    // Stable, so rows sharing a daily_seq keep their order in facts; a row without one sorts as 0.
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return a.value("daily_seq", 0) < b.value("daily_seq", 0); });
    co_return TipRows::success(out);
  }

  QCoro::Task<TipRows> ordersByIds(QStringList ids, QString columns) override {
    calls << QStringLiteral("order_tb:") + columns;
    if (failOrders) co_return TipRows::failure(QStringLiteral("orders down"));
    // Walking the stored rows rather than the ids gives a repeated id one row and an unknown id
    // none. The columns are only logged: whole rows come back.
    Json out = Json::array();
    for (const Json& r : orders)
      if (ids.contains(text(r, "id"))) out.push_back(r);
    co_return TipRows::success(out);
  }

  QCoro::Task<TipRows> approvedTips(QString storeId, QString start, QString end) override {
    calls << QStringLiteral("tip_payments");
    lastStart = start;
    lastEnd = end;
    // Parsed to instants, so rows and bounds may carry different offsets: 05:00+00:00 equals
    // 00:00-05:00. The start is included, the end is not.
    const QDateTime from = QDateTime::fromString(start, Qt::ISODateWithMs);
    const QDateTime to = QDateTime::fromString(end, Qt::ISODateWithMs);
    Json out = Json::array();
    for (const Json& r : tips) {
      const QDateTime at = QDateTime::fromString(text(r, "created_at"), Qt::ISODateWithMs);
      if (text(r, "store_id") == storeId && text(r, "status") == QLatin1String("APPROVED") && at >= from && at < to)
        out.push_back(r);
    }
    co_return TipRows::success(out);
  }

  // An unknown id is a success with no rows, and failOrders has no effect here.
  QCoro::Task<TipRows> orderRow(QString orderId) override {
    calls << QStringLiteral("order_row");
    Json out = Json::array();
    for (const Json& r : orders)
      if (text(r, "id") == orderId) out.push_back(r);
    co_return TipRows::success(out);
  }

  QCoro::Task<TipWrite> writeOrderIfVersion(Json row, qint64 expectedVersion) override {
    // The hook runs ahead of the loop, so it may change orders freely and the version check sees
    // its result. It stays set and runs again on the next write.
    if (beforeWrite) beforeWrite();
    if (failWrite) co_return TipWrite{TipWriteOutcome::failed, QStringLiteral("write refused")};
    for (Json& r : orders) {
      if (text(r, "id") != text(row, "id")) continue;
      // A row stored at version 1 and written with 1 expected becomes version 2; if the hook has
      // already moved it to 2, the same write is a conflict.
      if (r.value("version", 0) != expectedVersion) co_return TipWrite{TipWriteOutcome::conflict, {}};
      row["version"] = expectedVersion + 1;
      r = row;
      writes.push_back(row);
      co_return TipWrite{TipWriteOutcome::written, {}};
    }
    // An id that is not stored is a conflict too; nothing is inserted.
    co_return TipWrite{TipWriteOutcome::conflict, {}};
  }

  static QString text(const Json& r, const char* key) { return tipText(r, key).value_or(QString()); }
};

}  // namespace kestrio::tips::testing
