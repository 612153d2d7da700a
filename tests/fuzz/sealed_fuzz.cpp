// A sealed file as it arrives from someone else: its verifier, then what the restore reads
// once the verifier has accepted the password, the stored name and the sealed content. The
// content is either the input's bytes as they are, or pieces sealed here under the right
// password with the sizes and markers the input chooses, then perhaps cut, changed or
// lengthened: so the fuzzer gets past the authentication to the pieces' sizes, order, last
// marker and what follows it. The stored name may only name a file in the archive's folder;
// a content is kept exactly when it is whole and authentic, and then it is what was sealed.
// The derivations run at the fuzzing build's own cost, so a run stays fast.
#include <fuzzer/FuzzedDataProvider.h>
#include <sodium.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/login/password_hash_cost.h"
#include "exchange/sealed_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* kPassword = "password";
// The content's layout (sealed_file.h).
constexpr std::array<unsigned char, 8> kMagic = {'Q', 'L', 'S', 'E', 'A', 'L', '0', '1'};
constexpr size_t kPiece = 64 * 1024;
constexpr size_t kSaltSize = crypto_pwhash_SALTBYTES;

void PutNumber(Bytes& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

struct Sealed {
    Bytes content;
    Bytes plain;         // what a restore of it gives
    bool whole = false;  // as the sealing writes it: kept exactly then
};

// A content sealed here: the head the input chooses (the program's own cost or another),
// then pieces of the input's sizes, each with its marker.
Sealed SealPieces(FuzzedDataProvider& input) {
    Sealed sealed;
    Bytes& out = sealed.content;
    out.assign(kMagic.begin(), kMagic.end());
    Bytes salt = input.ConsumeBytes<unsigned char>(kSaltSize);
    salt.resize(kSaltSize);
    out.insert(out.end(), salt.begin(), salt.end());
    const bool askOwnCost = input.ConsumeBool();
    const uint64_t operations =
        askOwnCost ? ql::kPasswordHashOperations : input.ConsumeIntegral<uint64_t>();
    const uint64_t memory =
        askOwnCost ? ql::kPasswordHashMemory : input.ConsumeIntegral<uint64_t>();
    const bool ownCost =
        operations == ql::kPasswordHashOperations && memory == ql::kPasswordHashMemory;
    PutNumber(out, operations);
    PutNumber(out, memory);

    std::array<unsigned char, crypto_secretstream_xchacha20poly1305_KEYBYTES> key{};
    if (crypto_pwhash(key.data(), key.size(), kPassword, std::strlen(kPassword), salt.data(),
                      ql::kPasswordHashOperations, ql::kPasswordHashMemory,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        std::abort();
    }
    crypto_secretstream_xchacha20poly1305_state state;
    std::array<unsigned char, crypto_secretstream_xchacha20poly1305_HEADERBYTES> header{};
    crypto_secretstream_xchacha20poly1305_init_push(&state, header.data(), key.data());
    out.insert(out.end(), header.begin(), header.end());

    static constexpr unsigned char kTags[] = {0, crypto_secretstream_xchacha20poly1305_TAG_PUSH,
                                              crypto_secretstream_xchacha20poly1305_TAG_REKEY,
                                              crypto_secretstream_xchacha20poly1305_TAG_FINAL};
    const int pieces = input.ConsumeIntegralInRange(0, 4);
    bool whole = ownCost && pieces > 0;
    Bytes sealedPiece(kPiece + crypto_secretstream_xchacha20poly1305_ABYTES);
    for (int i = 0; i < pieces; ++i) {
        const size_t size =
            input.ConsumeBool() ? kPiece : input.ConsumeIntegralInRange<size_t>(0, kPiece);
        const Bytes pattern = input.ConsumeBytes<unsigned char>(64);
        Bytes plain(size);
        for (size_t at = 0; at < size; ++at) {
            plain[at] = pattern.empty() ? 0 : pattern[at % pattern.size()];
        }
        const unsigned char tag = input.PickValueInArray(kTags);
        const bool last = i == pieces - 1;
        // The sealing writes full pieces and marks only the last one final.
        whole = whole &&
                (last ? tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL
                      : size == kPiece && tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL);
        unsigned long long sealedSize = 0;
        crypto_secretstream_xchacha20poly1305_push(&state, sealedPiece.data(), &sealedSize,
                                                   plain.data(), plain.size(), nullptr, 0, tag);
        out.insert(out.end(), sealedPiece.begin(),
                   sealedPiece.begin() + static_cast<std::ptrdiff_t>(sealedSize));
        sealed.plain.insert(sealed.plain.end(), plain.begin(), plain.end());
    }

    // Then perhaps cut, changed or lengthened.
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 1: {
            const size_t keep = input.ConsumeIntegralInRange<size_t>(0, out.size());
            whole = whole && keep == out.size();
            out.resize(keep);
            break;
        }
        case 2: {
            const size_t at = input.ConsumeIntegralInRange<size_t>(0, out.size() - 1);
            out[at] ^= input.ConsumeIntegralInRange<unsigned char>(1, 255);
            whole = false;
            break;
        }
        case 3: {
            const Bytes extra = input.ConsumeBytes<unsigned char>(input.ConsumeIntegral<uint8_t>());
            whole = whole && extra.empty();
            out.insert(out.end(), extra.begin(), extra.end());
            break;
        }
        default:
            break;
    }
    sealed.whole = whole;
    return sealed;
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
               qint64(bytes.size());
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const std::optional<std::string> ownVerifier = ql::MakeSealVerifier(kPassword);
    if (!ownVerifier) {
        std::abort();
    }
    const std::filesystem::path archive = dir.filePath(QStringLiteral("fuzz.ENC")).toStdString();
    const std::filesystem::path content = dir.filePath(QStringLiteral("fuzz.sealed")).toStdString();
    const std::filesystem::path target = dir.filePath(QStringLiteral("fuzz.out")).toStdString();
    FuzzedDataProvider input(data, size);

    const std::string verifier =
        input.ConsumeBool() ? *ownVerifier : input.ConsumeRandomLengthString(200);
    if (!ql::SealVerifierMatches(verifier, kPassword)) {
        return 0;
    }

    const std::string storedName = input.ConsumeRandomLengthString(300);
    const std::filesystem::path restoredAs = ql::RestoreTarget(archive, storedName);
    const std::string name = restoredAs.filename().string();
    if (restoredAs.parent_path() != archive.parent_path() || name.empty() || name == "." ||
        name == "..") {
        std::abort();
    }

    Sealed sealed;
    if (input.ConsumeBool()) {
        sealed = SealPieces(input);
    } else {
        sealed.content = input.ConsumeRemainingBytes<unsigned char>();
    }
    if (!WriteFile(content, sealed.content)) {
        return 0;
    }
    std::filesystem::remove(target);
    const ql::SealOutcome outcome = ql::UnsealContent(content, target, kPassword);
    const bool kept = outcome == ql::SealOutcome::Done;
    if (kept != std::filesystem::exists(target) || kept != sealed.whole ||
        (kept && ReadFile(target) != sealed.plain)) {
        std::abort();
    }
    return 0;
}
