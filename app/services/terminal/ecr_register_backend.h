#pragma once
// What the register writes to the backend beyond orders: the batch_results rows and
// the managers' notices of voids and refunds.
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <string>

#include "app/services/notices/notice_sender.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

struct EcrRegisterBackend {
  // The error text when the row was not written.
  std::function<QCoro::Task<std::optional<std::string>>(Json row)> insertBatchResult;
  // The store's saved results of one batch date ("yyyy-MM-dd"), oldest first: the rows
  // (an array), or the error text in `error`.
  struct BatchResults {
    Json rows = Json::array();
    std::optional<std::string> error;
  };
  std::function<QCoro::Task<BatchResults>(std::string storeId, std::string batchDate)> batchResultsByDate;
  NoticeStore notices;

  // Over the backend client, which outlives what this makes.
  static EcrRegisterBackend over(supabase::SupabaseClient& client, QString storeId, QString storeName);
};

}  // namespace kestrio
