/*
 * Checks how service replies become errors, using hand-built HttpResponse values and no network. A
 * table pairs each reply with the reader that should handle it and the kind, code and message
 * expected, and one parameterized test runs through the rows. Separate tests cover the retry rule
 * and how a function's answer is split into JSON, raw bytes or a relay error.
 */
#include "app/platform/supabase/supabase_error.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/platform/supabase/functions_client.h"
#include "app/platform/supabase/http_types.h"

namespace kestrio::supabase {
namespace {

// One row of the table. parse holds the reader under test, so a single test body serves the
// readers of all four services; name becomes part of the test's name.
struct ErrorCase {
  const char* name;
  std::function<SupabaseError(const HttpResponse&)> parse;
  HttpResponse response;
  SupabaseError::Kind kind;
  QString code;
  QString message;
};

HttpResponse reply(int status, QByteArray body, HeaderList headers = {}) { return HttpResponse{status, headers, body}; }

// Rows differ in where the code comes from. AuthLegacyShape has a numeric "code" of 422, so
// "validation_failed" must win; FunctionJwt has a numeric 401 and no header, so its code must stay
// empty. A new reply shape needs only a new row.
const ErrorCase kCases[] = {
    // Auth: new shape, legacy shape, OAuth shape, header only
    {"AuthNewShape", authError, reply(403, R"({"code":"otp_expired","message":"Token has expired or is invalid"})"),
     SupabaseError::Kind::http, "otp_expired", "Token has expired or is invalid"},
    {"AuthLegacyShape", authError,
     reply(422, R"({"code":422,"error_code":"validation_failed","msg":"Unable to validate email address"})"),
     SupabaseError::Kind::http, "validation_failed", "Unable to validate email address"},
    {"AuthOAuthShape", authError,
     reply(400, R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Refresh Token Not Found"})"),
     SupabaseError::Kind::http, "invalid_grant", "Invalid Refresh Token: Refresh Token Not Found"},
    {"AuthCodeFromHeader", authError,
     reply(429, R"({"message":"For security purposes, you can only request this after 42 seconds."})",
           {{"x-sb-error-code", "over_email_send_rate_limit"}}),
     SupabaseError::Kind::http, "over_email_send_rate_limit",
     "For security purposes, you can only request this after 42 seconds."},
    {"AuthNotJson", authError, reply(503, "upstream unavailable"), SupabaseError::Kind::http, "",
     "upstream unavailable"},
    // Storage: legacy and new shapes
    {"StorageLegacy", storageError,
     reply(400, R"({"statusCode":"409","error":"Duplicate","message":"The resource already exists"})"),
     SupabaseError::Kind::http, "Duplicate", "The resource already exists"},
    {"StorageNew", storageError, reply(404, R"({"code":"NoSuchKey","message":"Object not found"})"),
     SupabaseError::Kind::http, "NoSuchKey", "Object not found"},
    // Functions: the platform's relay error against the function's own error
    {"FunctionRelay", functionsError,
     reply(502, R"({"code":502,"message":"Worker failed"})",
           {{"x-relay-error", "true"}, {"sb-error-code", "WORKER_ERROR"}}),
     SupabaseError::Kind::relay, "WORKER_ERROR", "Worker failed"},
    {"FunctionJwt", functionsError, reply(401, R"({"code":401,"message":"Invalid JWT"})"), SupabaseError::Kind::http,
     "", "Invalid JWT"},
    {"FunctionOwnError", functionsError, reply(400, R"({"error":"missing phone"})"), SupabaseError::Kind::http, "",
     "missing phone"},
    // REST
    {"RestNullFields", restError,
     reply(400, R"({"code":"22P02","details":null,"hint":null,"message":"invalid input syntax"})"),
     SupabaseError::Kind::http, "22P02", "invalid input syntax"},
    {"RestEmptyBody", restError, reply(500, ""), SupabaseError::Kind::http, "", "HTTP 500"},
};

// Carries no state; it gives TEST_P its parameter type, and the suite name must match in the
// instantiation below.
class ServiceErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ServiceErrors, AreRead) {
  const ErrorCase& c = GetParam();
  SupabaseError error = c.parse(c.response);
  EXPECT_EQ(error.kind, c.kind);
  // Compared with the reply itself, so a row does not repeat the number and a relay error must
  // keep its 502.
  EXPECT_EQ(error.status, c.response.status);
  EXPECT_EQ(error.code, c.code);
  EXPECT_EQ(error.message, c.message);
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores, so a row
// name cannot contain spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, ServiceErrors, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SupabaseError, RetryableOnlyForTransportAndGatewayFailures) {
  using Kind = SupabaseError::Kind;
  // No status is passed here, so it is 0 and the kind alone must make the error retryable.
  EXPECT_TRUE(SupabaseError::make(Kind::network, "x").isRetryable());
  EXPECT_TRUE(SupabaseError::make(Kind::timeout, "x").isRetryable());
  EXPECT_TRUE(SupabaseError::make(Kind::http, "x", 503).isRetryable());
  EXPECT_FALSE(SupabaseError::make(Kind::http, "x", 400).isRetryable());
  EXPECT_FALSE(SupabaseError::make(Kind::http, "x", 401).isRetryable());
  EXPECT_FALSE(SupabaseError::make(Kind::noSession, "x").isRetryable());
}

TEST(FunctionAnswer, JsonBytesAndRelayFlagOnSuccessStatus) {
  ApiResult<FunctionResponse> json =
      interpretFunctionAnswer(reply(200, R"({"sent":true})", {{"Content-Type", "application/json; charset=utf-8"}}));
  // ASSERT rather than EXPECT: it ends the test before the result is dereferenced without a value.
  ASSERT_TRUE(json.ok());
  // The charset parameter after the media type must not keep the body from being read as JSON.
  EXPECT_EQ(json->json, Json::parse(R"({"sent":true})"));

  ApiResult<FunctionResponse> pdf = interpretFunctionAnswer(reply(200, "%PDF", {{"Content-Type", "application/pdf"}}));
  ASSERT_TRUE(pdf.ok());
  // For a type that is not JSON, json stays null and the body is passed on unchanged in bytes.
  EXPECT_TRUE(pdf->json.is_null());
  EXPECT_EQ(pdf->bytes, "%PDF");

  // A relay flag marks a platform failure even when a status slipped through as 200.
  ApiResult<FunctionResponse> relay = interpretFunctionAnswer(reply(200, "{}", {{"x-relay-error", "true"}}));
  // The body "{}" is valid JSON and the status is 200, so the header alone must cause the failure.
  ASSERT_FALSE(relay.ok());
  EXPECT_EQ(relay.error().kind, SupabaseError::Kind::relay);
}

}  // namespace
}  // namespace kestrio::supabase
