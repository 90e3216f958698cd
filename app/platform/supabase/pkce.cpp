/*
 * Draws a random verifier and derives its challenge; the same verifier must be kept for the later
 * exchange, as the hash cannot be turned back.
 */
#include "app/platform/supabase/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace kestrio::supabase {

QByteArray generateCodeVerifier() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  // Leaves out the literal's closing zero byte, so bounded() picks an index from 0 to 65.
  constexpr int kAlphabetSize = sizeof(kAlphabet) - 1;
  QByteArray verifier(56, Qt::Uninitialized);
  QRandomGenerator* random = QRandomGenerator::system();
  for (char& c : verifier) c = kAlphabet[random->bounded(kAlphabetSize)];
  return verifier;
}

QByteArray codeChallengeS256(const QByteArray& verifier) {
  return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

}  // namespace kestrio::supabase
