#pragma once
// The JWT secret and the verification of tokens signed with it. The secret follows its
// file: a changed file is read again (looked at no more than every recheckMs), and a
// changed secret forgets every token verified with the old one. Tokens verified with
// remember set (the project keys and the callers' bearers, the same on every request
// of a session) are kept by their bytes, signature included, so only their time claims
// are checked again.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "backend/gateway/jwt.h"
#include "kestrio/json.h"

namespace kestrio::gateway {

class TokenVerifier {
 public:
  // secretFile empty: the secret never changes.
  TokenVerifier(QByteArray secret, QString secretFile, qint64 recheckMs = 250);
  QByteArray secret();
  // The claims of a token signed with the current secret whose time claims hold at now
  // (UNIX seconds), or null with *error set.
  Json verify(const std::string& token, qint64 now, JwtError* error, bool remember);

 private:
  struct Stamp {
    qint64 modifiedNs = 0;
    qint64 size = -1;
    qint64 inode = 0;
    bool operator!=(const Stamp& o) const { return modifiedNs != o.modifiedNs || size != o.size || inode != o.inode; }
  };
  static Stamp stampOf(const QString& file);
  // Reads the file again when a look is due; one thread looks, the others go on.
  void followFile();

  // Every request verifies its keys: they only read, side by side.
  std::shared_mutex mu_;
  QByteArray secret_;
  QString file_;
  Stamp stamp_;
  qint64 recheckMs_;
  std::atomic<qint64> lastCheckMs_{0};
  quint64 generation_ = 0;  // counts secret changes
  // Shared, so a remembered token's claims are copied outside the lock.
  std::unordered_map<std::string, std::shared_ptr<const Json>> remembered_;
};

}  // namespace kestrio::gateway
