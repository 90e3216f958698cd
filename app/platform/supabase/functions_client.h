#pragma once
// Calls of the backend's serverless functions ("send-sms", "send-email", ...).
#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include "app/platform/supabase/api_result.h"
#include "app/platform/supabase/http_types.h"
#include "kestrio/json.h"

namespace kestrio::supabase {

class SupabaseClient;

struct FunctionResponse {
  int status = 0;
  QByteArray contentType;
  Json json;         // when the answer is application/json
  QByteArray bytes;  // the raw body, always
};

class FunctionsClient {
 public:
  explicit FunctionsClient(SupabaseClient* client) : client_(client) {}

  // A JSON body (null: none). A non-2xx answer is an http error carrying the function's
  // status and body; x-relay-error marks a platform failure (relay).
  QCoro::Task<ApiResult<FunctionResponse>> invoke(QString name, Json body = Json::object(), QByteArray method = "POST",
                                                  HeaderList headers = {}) const;

 private:
  SupabaseClient* client_;
};

// Reads a function's answer (pure; used by invoke).
ApiResult<FunctionResponse> interpretFunctionAnswer(const HttpResponse& response);

}  // namespace kestrio::supabase
