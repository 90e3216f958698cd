/*
 * Calls a serverless function by name and turns its HTTP answer into a FunctionResponse or an
 * error. invoke builds the request and sends it through the client; interpretFunctionAnswer judges
 * what came back without any I/O.
 */
#include "app/platform/supabase/functions_client.h"

#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/url_encoding.h"

namespace kestrio::supabase {

ApiResult<FunctionResponse> interpretFunctionAnswer(const HttpResponse& response) {
  // The relay header makes an answer an error even when its status is 2xx.
  if (!response.isSuccess() || response.header("x-relay-error").trimmed().toLower() == "true") {
    return functionsError(response);
  }
  FunctionResponse answer;
  answer.status = response.status;
  answer.contentType = response.header("content-type");
  answer.bytes = response.body;
  // Searched for within the header, which may go on with "; charset=utf-8". An empty body is no
  // error and leaves json null.
  if (answer.contentType.toLower().contains("application/json") && !response.body.trimmed().isEmpty()) {
    // The last argument turns exceptions off, so bad text gives a discarded value.
    answer.json =
        Json::parse(response.body.constData(), response.body.constData() + response.body.size(), nullptr, false);
    if (answer.json.is_discarded()) {
      return SupabaseError::make(SupabaseError::Kind::decode, QStringLiteral("the answer is not JSON"),
                                 response.status);
    }
  }
  return answer;
}

QCoro::Task<ApiResult<FunctionResponse>> FunctionsClient::invoke(QString name, Json body, QByteArray method,
                                                                 HeaderList headers) const {
  HttpRequestSpec request;
  request.method = std::move(method);
  request.url = client_->functionsUrl() + "/" + encodePathSegment(name);
  // Null sends neither body nor Content-Type, while an empty object sends "{}".
  if (!body.is_null()) {
    addHeader(request.headers, "Content-Type", "application/json");
    request.body = QByteArray::fromStdString(body.dump());
  }
  // The caller's headers come last and win.
  for (const auto& header : headers) request.headers.append(header);
  ApiResult<HttpResponse> response = co_await client_->send(std::move(request));
  if (!response.ok()) co_return response.error();
  co_return interpretFunctionAnswer(response.value());
}

}  // namespace kestrio::supabase
