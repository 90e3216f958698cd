#pragma once
// One-way hashes for passcodes and swipe-card numbers (argon2id). One salt per store,
// kept in the users document, so checking a PIN against every entry hashes once.
#include <optional>
#include <string>

namespace kestrio {

// A new random salt as text.
std::string newCodeSalt();
// "argon2id$<base64 hash>" of the text with the salt; empty when hashing fails.
std::string hashCode(const std::string& text, const std::string& salt);
bool isHashedCode(const std::string& stored);

}  // namespace kestrio
