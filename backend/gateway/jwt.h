#pragma once
// HS256 JSON Web Tokens: signing and a verification that checks the algorithm, the
// signature (in constant time, before any claim is read) and the time claims.
#include <QByteArray>

#include "kestrio/json.h"

namespace kestrio::gateway {

enum class JwtError { None, Malformed, BadAlgorithm, BadSignature, Expired, NotYetValid };

QByteArray signJwt(const Json& claims, const QByteArray& secret);
// Returns the claims, or null with *error set. now is UNIX seconds; 30 s of skew.
Json verifyJwt(const QByteArray& token, const QByteArray& secret, qint64 now, JwtError* error);
// The time claims (exp, nbf, iat) of verified claims against now, with the same skew.
JwtError checkJwtTimes(const Json& claims, qint64 now);
bool constantTimeEqual(const QByteArray& a, const QByteArray& b);
QByteArray base64Url(const QByteArray& bytes);
QByteArray randomToken(int bytes);
QByteArray sha256Hex(const QByteArray& data);
// A project API key ("anon" or "service_role"): role, issuer and times only. Fixed
// times keep it stable for one secret, so .env.prod and the guest page do not change
// from run to run.
QByteArray projectKey(const char* role, const QByteArray& secret);

}  // namespace kestrio::gateway
