/*
 * Wraps the backend client's function calls so that a failed answer is thrown as
 * std::runtime_error, which lets senders handle every failed call in one catch.
 */
#include "app/services/notices/notice_sender.h"

#include <stdexcept>

#include "app/platform/supabase/functions_client.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

QCoro::Task<> invokeFunction(supabase::SupabaseClient& client, QString function, Json body) {
  auto answer = co_await client.functions().invoke(std::move(function), std::move(body));
  if (!answer.ok()) throw std::runtime_error(answer.error().toString().toStdString());
}

}  // namespace

std::function<QCoro::Task<>(QString, Json)> backendFunctionCaller(supabase::SupabaseClient& client) {
  // The client is held by reference and must outlive the returned function and the tasks it
  // starts.
  return [&client](QString function, Json body) { return invokeFunction(client, std::move(function), std::move(body)); };
}

}  // namespace kestrio
