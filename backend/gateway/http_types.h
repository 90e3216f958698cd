#pragma once
// One HTTP exchange as the handlers see it: copied out of the server's request so a
// worker thread can answer it, and the answer the server writes back.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::gateway {

struct HttpRequest {
  std::string method;                                      // "GET", "POST", ...
  std::string path;                                        // decoded path, e.g. "/rest/v1/stores"
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::map<std::string, std::string> headers;              // names lower-cased
  QByteArray body;
  std::string peer;  // the connection's peer address; empty when not over a connection

  std::string header(const std::string& lowerName) const;
  bool hasQuery(const std::string& key) const;
  std::string queryValue(const std::string& key) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  QByteArray body;

  void setHeader(const std::string& name, const std::string& value);
  static HttpResponse json(int status, const Json& body);
  static HttpResponse jsonText(int status, const std::string& body);
  static HttpResponse empty(int status);
};

// s without leading and trailing blanks, tabs and line ends.
std::string trim(const std::string& s);

// An encoded query string as browsers and the standard clients write it
// (application/x-www-form-urlencoded): pairs split at "&" and the first "=", "+" read
// as a space, then percent escapes decoded ("%2B" is a literal plus). A malformed
// escape is kept as it was.
std::vector<std::pair<std::string, std::string>> decodeQueryString(const QByteArray& encoded);

// The q-value a client's Accept-Encoding gives a coding: 0 when it is not named (nor
// "*"), or named with q=0.
double acceptedQuality(const std::string& acceptEncoding, const QString& coding);

// PostgREST's error body: code, details, hint, message, all four always present.
HttpResponse postgrestError(int status, const std::string& code, const std::string& message,
                            const std::string& details = {}, const std::string& hint = {});

}  // namespace kestrio::gateway
