#pragma once
// The store's side of guest and manager notices: the backend functions "send-email" and
// "send-sms", and the store they are sent for.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

struct NoticeStore {
  QString storeId;
  QString storeName;
  // Calls a backend function with a JSON body; throws std::runtime_error on failure.
  std::function<QCoro::Task<>(QString function, Json body)> call;
};

// Over the backend client's functions.
std::function<QCoro::Task<>(QString, Json)> backendFunctionCaller(supabase::SupabaseClient& client);

}  // namespace kestrio
