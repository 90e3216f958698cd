#pragma once
// A failure of a backend call, kept apart by kind so callers branch on the kind and
// the service's code, never on message text.
#include <QByteArray>
#include <QString>

namespace kestrio::supabase {

struct HttpResponse;

struct SupabaseError {
  enum class Kind {
    network,         // the service could not be reached
    timeout,         // no answer within the request's time limit
    http,            // the service answered with an error status
    relay,           // functions: the platform failed, not the function
    decode,          // the answer could not be read
    noSession,       // the call needs a signed-in session and there is none
    invalidRequest,  // refused before sending (e.g. an unfiltered delete)
  };

  Kind kind = Kind::network;
  int status = 0;  // HTTP status when the service answered
  QString code;    // service code: SQLSTATE, PGRSTxxx, otp_expired, NoSuchKey, sb-error-code...
  QString message;
  QString details;
  QString hint;

  static SupabaseError make(Kind kind, QString message, int status = 0, QString code = {});

  // "<kind> <status> <code>: <message>" with the parts that are set.
  QString toString() const;
  // The service answered and refused (what the sign-in page shows as a message).
  bool isServiceError() const { return kind == Kind::http || kind == Kind::relay; }
  bool isRetryable() const;
};

const char* kindName(SupabaseError::Kind kind);

// Error bodies of each service, read leniently: status first, then the code fields.
SupabaseError restError(const HttpResponse& response);
SupabaseError authError(const HttpResponse& response);
SupabaseError storageError(const HttpResponse& response);
SupabaseError functionsError(const HttpResponse& response);

}  // namespace kestrio::supabase
