/*
 * Checks tokens against a secret that can change while the program runs. Both secret and verify
 * first let followFile look at the file, then copy what they need under a shared lock and work on
 * the copies. A changed secret takes the exclusive lock, empties the remembered tokens and raises
 * the generation.
 */
#include "backend/gateway/token_verifier.h"

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QFile>
#include <cstdio>

namespace kestrio::gateway {

namespace {
// The two project keys and the tokens of a store's signed-in staff and devices, with
// room to spare; a full table is emptied rather than searched.
constexpr size_t kRememberedTokenLimit = 1024;
constexpr qsizetype kShortestSecret = 32;

qint64 steadyMs() { return QDeadlineTimer::current().deadline(); }
}  // namespace

TokenVerifier::TokenVerifier(QByteArray secret, QString secretFile, qint64 recheckMs)
    : secret_(std::move(secret)), file_(std::move(secretFile)), recheckMs_(recheckMs) {
  if (!file_.isEmpty()) stamp_ = stampOf(file_);
  lastCheckMs_ = steadyMs();
}

// A file that can't be examined gives the default stamp, whose size of -1 no real file has.
TokenVerifier::Stamp TokenVerifier::stampOf(const QString& file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return {};
  return {static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_ino)};
}

void TokenVerifier::followFile() {
  if (file_.isEmpty()) return;
  const qint64 now = steadyMs();
  qint64 last = lastCheckMs_.load(std::memory_order_relaxed);
  // Several threads may find the look due at once; the exchange succeeds for one of them, and the
  // others carry on with the secret in memory.
  if (now - last < recheckMs_ || !lastCheckMs_.compare_exchange_strong(last, now)) return;
  std::unique_lock lock(mu_);
  Stamp stamp = stampOf(file_);
  if (!(stamp != stamp_)) return;
  stamp_ = stamp;
  QFile f(file_);
  if (!f.open(QIODevice::ReadOnly)) return;  // mid-replacement: the next look reads it
  QByteArray next = f.readAll().trimmed();
  if (next == secret_) return;
  if (next.size() < kShortestSecret) {
    std::fprintf(stderr, "kestrio-backend: the new JWT secret is shorter than 32 characters; keeping the old one\n");
    return;
  }
  secret_ = next;
  remembered_.clear();
  ++generation_;
}

QByteArray TokenVerifier::secret() {
  followFile();
  std::shared_lock lock(mu_);
  return secret_;
}

Json TokenVerifier::verify(const std::string& token, qint64 now, JwtError* error, bool remember) {
  followFile();
  QByteArray secret;
  quint64 generation = 0;
  std::shared_ptr<const Json> known;
  {
    std::shared_lock lock(mu_);
    if (remember) {
      auto it = remembered_.find(token);
      if (it != remembered_.end()) known = it->second;
    }
    secret = secret_;
    generation = generation_;
  }
  if (known) {
    *error = checkJwtTimes(*known, now);
    return *error == JwtError::None ? *known : Json();
  }
  Json claims = verifyJwt(QByteArray::fromStdString(token), secret, now, error);
  if (remember && *error == JwtError::None) {
    std::unique_lock lock(mu_);
    // The signature was checked outside the lock, so the secret may have changed meanwhile.
    // Remembering the token then would keep one signed with the old secret valid after the table
    // was emptied.
    if (generation == generation_) {
      if (remembered_.size() >= kRememberedTokenLimit) remembered_.clear();
      remembered_[token] = std::make_shared<const Json>(claims);
    }
  }
  return claims;
}

}  // namespace kestrio::gateway
