#include "app/state/code_hash.h"

#include <sodium.h>

#include <QByteArray>

namespace kestrio {
namespace {
const std::string kPrefix = "argon2id$";

bool ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}
}  // namespace

std::string newCodeSalt() {
  if (!ready()) return {};
  unsigned char salt[crypto_pwhash_SALTBYTES];
  randombytes_buf(salt, sizeof salt);
  return QByteArray(reinterpret_cast<const char*>(salt), sizeof salt).toBase64().toStdString();
}

std::string hashCode(const std::string& text, const std::string& salt) {
  if (!ready()) return {};
  const QByteArray saltBytes = QByteArray::fromBase64(QByteArray::fromStdString(salt));
  if (saltBytes.size() != crypto_pwhash_SALTBYTES) return {};
  unsigned char out[32];
  if (crypto_pwhash(out, sizeof out, text.data(), text.size(),
                    reinterpret_cast<const unsigned char*>(saltBytes.constData()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return {};
  }
  return kPrefix + QByteArray(reinterpret_cast<const char*>(out), sizeof out).toBase64().toStdString();
}

bool isHashedCode(const std::string& stored) { return stored.rfind(kPrefix, 0) == 0; }

}  // namespace kestrio
