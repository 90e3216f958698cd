#pragma once
// One-way hashes for passcodes and swipe-card numbers (argon2id). One salt per store,
// kept in the users document, so checking a PIN against every entry hashes once.
#include <QCoro/QCoroTask>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {

// A new random salt as text.
std::string newCodeSalt();
// "argon2id$m=19456,t=2$<base64 hash>" of the text with the salt: argon2id at 19 MiB and
// two passes, which a PIN check on every pad entry can afford. Empty when hashing fails.
std::string hashCode(const std::string& text, const std::string& salt);
// Either form: the current one, or the first "argon2id$<base64 hash>" (64 MiB, which
// still matches but costs a third of a second to check).
bool isHashedCode(const std::string& stored);

// Whether stored hashes are those of one text: hashes the text once per form it meets.
class CodeDigests {
 public:
  CodeDigests(std::string text, std::string salt) : text_(std::move(text)), salt_(std::move(salt)) {}
  bool matches(const std::string& stored);

 private:
  std::string text_;
  std::string salt_;
  std::map<std::string, std::string> digests_;  // form prefix -> digest
};

// How many hashes this process has computed, of either form (for tests and benchmarks:
// a value is never hashed twice).
std::uint64_t codeHashesMade();

// hashCode of each text on a worker thread, in order; the caller's thread goes on
// serving its event loop meanwhile.
QCoro::Task<std::vector<std::string>> hashCodesOffThread(std::vector<std::string> texts, std::string salt);

}  // namespace kestrio
