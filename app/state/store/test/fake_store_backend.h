/*
 * Both calls take the same path: count, remember the store id, then fail when offline or hand back
 * the preset document. Counting comes before the offline check, so failed calls are counted too.
 */
#pragma once
// A backend that answers from fields a test sets, and counts the calls.
#include "app/state/store/store_backend.h"

namespace kestrio::testing {

class FakeStoreBackend final : public StoreBackend {
 public:
  QCoro::Task<Result<BackendOutcome, std::optional<Json>>> fetchStoreRow(QString storeId) override {
    using R = Result<BackendOutcome, std::optional<Json>>;
    ++storeRowCalls;
    lastStoreId = storeId;
    if (offline) co_return R::failure(BackendOutcome::failed, "network unreachable");
    co_return R::success(BackendOutcome::ok, storeRow);
  }
  QCoro::Task<Result<BackendOutcome, Json>> getOnlineSettings(QString storeId) override {
    using R = Result<BackendOutcome, Json>;
    ++onlineSettingsCalls;
    lastStoreId = storeId;
    if (offline) co_return R::failure(BackendOutcome::failed, "network unreachable");
    co_return R::success(BackendOutcome::ok, onlineSettings);
  }

  bool offline = false;
  // Empty until a test sets it: the lookup then succeeds without a row, which is a different
  // answer from the offline failure.
  std::optional<Json> storeRow;
  Json onlineSettings;
  int storeRowCalls = 0;
  int onlineSettingsCalls = 0;
  QString lastStoreId;
};

}  // namespace kestrio::testing
