#pragma once

#include <sodium.h>

#include <cstddef>

namespace ql {

// The Argon2id cost of everything this program derives from a password: log-in password
// hashes, the verifiers of synchronisation and sealed files, and the keys of sealed
// contents. There is one cost, so that a hash or head arriving with any other is not ours
// and is refused before it is spent.
//
// A fuzzing build (QL_FUZZ) derives at the library's least cost, so that its runs get past
// the derivation to the data that follows it; what such a build writes is for fuzzing only.
#ifdef QL_FUZZ
inline constexpr unsigned long long kPasswordHashOperations = crypto_pwhash_OPSLIMIT_MIN;
inline constexpr size_t kPasswordHashMemory = crypto_pwhash_MEMLIMIT_MIN;
#else
inline constexpr unsigned long long kPasswordHashOperations = crypto_pwhash_OPSLIMIT_INTERACTIVE;
inline constexpr size_t kPasswordHashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
#endif

}  // namespace ql
