#pragma once
// Proof key for the code exchange: a random verifier kept by the client and its
// S256 challenge sent with the code request.
#include <QByteArray>

namespace kestrio::supabase {

// 56 characters from [A-Za-z0-9-._~], from the system's random source.
QByteArray generateCodeVerifier();
// base64url without padding of SHA-256(verifier).
QByteArray codeChallengeS256(const QByteArray& verifier);

}  // namespace kestrio::supabase
