/*
 * Turns codes into salted argon2id text and checks a code against stored values of two forms. New
 * hashes use the current form, while a stored value's prefix selects the parameters it is checked
 * with. Failures travel as empty strings, from the salt through the hash to a match that is false.
 * The hash counter is atomic because batches run on several pool threads at once.
 */
#include "app/state/code_hash.h"

#include <sodium.h>

#include <QByteArray>
#include <QCoro/QCoroFuture>
#include <QtConcurrent>
#include <atomic>
#include <cstring>

namespace kestrio {
namespace {

struct Form {
  const char* prefix;
  unsigned long long opsLimit;
  size_t memLimit;
};
// The current form first.
const Form kCurrent{"argon2id$m=19456,t=2$", 2, 19456u * 1024u};
const Form kFirst{"argon2id$", crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};

std::atomic<std::uint64_t> hashesMade{0};

// sodium_init() returns 0 the first time, 1 when already done and -1 on failure. The static runs
// it once, even when several threads arrive together.
bool codeHashReady() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The form a stored hash is in; none for a value in clear.
const Form* formOf(const std::string& stored) {
  // The current prefix begins with the first form's, so it is tested before it. A value such as
  // "argon2id$m=1,t=9$abc" fits neither: base64 has no '$', so the second '$' rules out the first
  // form.
  if (startsWith(stored, kCurrent.prefix)) return &kCurrent;
  // The first form has no parameters after its prefix: the hash follows at once.
  if (startsWith(stored, kFirst.prefix) && stored.find('$', std::strlen(kFirst.prefix)) == std::string::npos)
    return &kFirst;
  return nullptr;
}

std::string hashWith(const Form& form, const std::string& text, const std::string& salt) {
  if (!codeHashReady()) return {};
  const QByteArray saltBytes = QByteArray::fromBase64(QByteArray::fromStdString(salt));
  // fromBase64 skips characters it does not know, so a damaged or empty salt shows up here as a
  // wrong length.
  if (saltBytes.size() != crypto_pwhash_SALTBYTES) return {};
  unsigned char out[32];
  // Counted before the work, so a hash that then fails for lack of memory counts too.
  ++hashesMade;
  if (crypto_pwhash(out, sizeof out, text.data(), text.size(),
                    reinterpret_cast<const unsigned char*>(saltBytes.constData()), form.opsLimit, form.memLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return {};
  }
  return form.prefix + QByteArray(reinterpret_cast<const char*>(out), sizeof out).toBase64().toStdString();
}

}  // namespace

std::string newCodeSalt() {
  if (!codeHashReady()) return {};
  unsigned char salt[crypto_pwhash_SALTBYTES];
  randombytes_buf(salt, sizeof salt);
  return QByteArray(reinterpret_cast<const char*>(salt), sizeof salt).toBase64().toStdString();
}

std::string hashCode(const std::string& text, const std::string& salt) { return hashWith(kCurrent, text, salt); }

bool isHashedCode(const std::string& stored) { return formOf(stored) != nullptr; }

std::uint64_t codeHashesMade() { return hashesMade.load(); }

bool CodeDigests::matches(const std::string& stored) {
  const Form* form = formOf(stored);
  if (!form || text_.empty() || salt_.empty()) return false;
  auto it = digests_.find(form->prefix);
  // One digest is kept per form: ten current entries and one of the first form cost two hashes. A
  // failed hash is kept as an empty digest and is not tried again.
  if (it == digests_.end()) it = digests_.emplace(form->prefix, hashWith(*form, text_, salt_)).first;
  return !it->second.empty() && it->second == stored;
}

namespace {
// The texts are hashed side by side on the pool's threads.
std::vector<std::string> hashAll(const std::vector<std::string>& texts, const std::string& salt) {
  // Blocks until the last text is done, so the lambda may hold the salt by reference. Results keep
  // the order of the texts. Each running hash takes its own 19 MiB: four threads use about 76 MiB.
  return QtConcurrent::blockingMapped<std::vector<std::string>>(
      texts, [&salt](const std::string& text) { return hashCode(text, salt); });
}
}  // namespace

// No lambdas or temporaries in the coroutine itself: g++ 12 mishandles them there.
QCoro::Task<std::vector<std::string>> hashCodesOffThread(std::vector<std::string> texts, std::string salt) {
  // The texts and salt are moved into the task, so the worker does not depend on this coroutine's
  // frame.
  QFuture<std::vector<std::string>> future = QtConcurrent::run(&hashAll, std::move(texts), std::move(salt));
  std::vector<std::string> hashed = co_await future;
  co_return hashed;
}

}  // namespace kestrio
