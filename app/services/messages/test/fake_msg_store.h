#pragma once
// An in-memory msg_tb: ids and seq assigned on insert, reads as the real table answers.
#include <QCoro/QCoroTimer>
#include <QString>
#include <chrono>
#include <vector>

#include "app/services/messages/msg_store.h"

namespace kestrio::testing {

class FakeMsgStore final : public MsgStore {
 public:
  std::vector<Json> rows;
  bool failing = false;
  // Rows that can no longer be read by id (removed after the event went out).
  std::vector<std::string> unreadable;
  // Reads by id answer only once the event loop runs again, so a test can act in between.
  bool deferReads = false;
  int readsDone = 0;

  QCoro::Task<MsgStoreResult> insert(Json row) override {
    if (failing) co_return fail();
    row["id"] = "m" + std::to_string(rows.size() + 1);
    row["seq"] = static_cast<int>(rows.size() + 1);
    rows.push_back(row);
    co_return MsgStoreResult::success(MsgStoreOutcome::ok, Json(nullptr));
  }
  QCoro::Task<MsgStoreResult> newest(QString storeId, QString toStation, QString type) override {
    if (failing) co_return fail();
    Json best;
    for (const Json& row : rows) {
      if (row["store_id"] != storeId.toStdString() || row["to_station"] != toStation.toStdString() ||
          row["type"] != type.toStdString())
        continue;
      if (best.is_null() || row["seq"] > best["seq"]) best = row;
    }
    co_return MsgStoreResult::success(MsgStoreOutcome::ok, best.is_null() ? Json::array() : Json::array({best}));
  }
  QCoro::Task<MsgStoreResult> byId(QString id) override {
    if (deferReads) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    ++readsDone;
    if (failing) co_return fail();
    for (const std::string& gone : unreadable)
      if (gone == id.toStdString()) co_return MsgStoreResult::success(MsgStoreOutcome::ok, Json(nullptr));
    for (const Json& row : rows)
      if (row["id"] == id.toStdString()) co_return MsgStoreResult::success(MsgStoreOutcome::ok, row);
    co_return MsgStoreResult::success(MsgStoreOutcome::ok, Json(nullptr));
  }

  // The store event the backend writes for the row, as the events service hands it on.
  static Json eventPayload(const Json& row) {
    return Json{{"type", row["type"]}, {"id", row["id"]}, {"header", row["header"]}};
  }

 private:
  static MsgStoreResult fail() { return MsgStoreResult::failure(MsgStoreOutcome::failed, "backend down"); }
};

}  // namespace kestrio::testing
