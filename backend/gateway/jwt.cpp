/*
 * Signs and verifies HS256 tokens and supplies the hashing, encoding and random helpers around
 * them. signJwt and verifyJwt both compute the HMAC over the encoded "header.payload" text, so
 * verification never depends on how JSON is written out again. projectKey is signJwt over fixed
 * claims.
 */
#include "backend/gateway/jwt.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace kestrio::gateway {

namespace {
// Seconds of clock difference allowed: exp 1000 still passes at 1030 and fails at 1031; nbf 1000
// passes from 970 on.
constexpr qint64 kSkew = 30;

// With the abort flag a stray character makes the decoding fail instead of being skipped.
QByteArray fromBase64Url(const QByteArray& s, bool* ok) {
  auto r = QByteArray::fromBase64Encoding(
      s, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
  *ok = static_cast<bool>(r);
  return r.decoded;
}
}  // namespace

// The alphabet has no ".", so verifyJwt can split a token at its dots.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// 32 bytes are filled as 8 words and give 43 characters.
QByteArray randomToken(int bytes) {
  QByteArray b(bytes, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), bytes / 4);
  return base64Url(b);
}

QByteArray sha256Hex(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Collects the differences of all bytes instead of stopping at the first, so the time taken does
  // not show where they differ.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QByteArray signJwt(const Json& claims, const QByteArray& secret) {
  QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
  QByteArray payload = base64Url(QByteArray::fromStdString(claims.dump()));
  QByteArray input = header + "." + payload;
  QByteArray sig = QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256);
  return input + "." + base64Url(sig);
}

Json verifyJwt(const QByteArray& token, const QByteArray& secret, qint64 now, JwtError* error) {
  auto fail = [error](JwtError e) {
    *error = e;
    return Json();
  };
  *error = JwtError::None;
  QList<QByteArray> parts = token.split('.');
  // An empty third part gets through here and ends as BadSignature, its length not matching the
  // HMAC's 32 bytes.
  if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty()) return fail(JwtError::Malformed);
  bool ok = false;
  QByteArray headerText = fromBase64Url(parts[0], &ok);
  if (!ok) return fail(JwtError::Malformed);
  // With exceptions off, bad JSON yields a discarded value, which is_object refuses as well.
  Json header = Json::parse(headerText.toStdString(), nullptr, false);
  if (!header.is_object()) return fail(JwtError::Malformed);
  if (!header.contains("alg") || header["alg"] != "HS256") return fail(JwtError::BadAlgorithm);
  QByteArray sig = fromBase64Url(parts[2], &ok);
  if (!ok) return fail(JwtError::Malformed);
  QByteArray expected = QMessageAuthenticationCode::hash(parts[0] + "." + parts[1], secret, QCryptographicHash::Sha256);
  if (!constantTimeEqual(sig, expected)) return fail(JwtError::BadSignature);
  QByteArray payloadText = fromBase64Url(parts[1], &ok);
  if (!ok) return fail(JwtError::Malformed);
  Json claims = Json::parse(payloadText.toStdString(), nullptr, false);
  if (!claims.is_object()) return fail(JwtError::Malformed);
  if (JwtError e = checkJwtTimes(claims, now); e != JwtError::None) return fail(e);
  return claims;
}

JwtError checkJwtTimes(const Json& claims, qint64 now) {
  // A missing exp sets no limit, but one that is not a number makes the token malformed.
  if (claims.contains("exp")) {
    if (!claims["exp"].is_number()) return JwtError::Malformed;
    if (claims["exp"].get<double>() + kSkew < static_cast<double>(now)) return JwtError::Expired;
  }
  if (claims.contains("nbf") && claims["nbf"].is_number() &&
      claims["nbf"].get<double>() - kSkew > static_cast<double>(now))
    return JwtError::NotYetValid;
  if (claims.contains("iat") && claims["iat"].is_number() &&
      claims["iat"].get<double>() - kSkew > static_cast<double>(now))
    return JwtError::NotYetValid;
  return JwtError::None;
}

QByteArray projectKey(const char* role, const QByteArray& secret) {
  const qint64 iat = 1735689600;  // 2025-01-01
  // exp is 1735689600 + 630720000 = 2366409600. Changing either time changes every key made from
  // the same secret.
  Json claims = {{"iss", "supabase"}, {"role", role}, {"iat", iat}, {"exp", iat + 20LL * 365 * 24 * 3600}};
  return signJwt(claims, secret);
}

}  // namespace kestrio::gateway
