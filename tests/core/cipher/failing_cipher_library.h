/*
 * Wraps the real cipher library so that one named step can be made to fail on demand, to test how
 * callers report and undo cipher errors. Every override first asks Fails with its own step name.
 * When that returns true, the override returns status_ without calling the base; otherwise it
 * forwards to CipherLibrary unchanged. Only calls of the named step advance the counter, so calls
 * to other steps never shift which call fails.
 */
#pragma once

#include <string>

#include "platform/cipherlib/cipher_library.h"

namespace ql::testing {

// The real library with one step made to fail: the named step's call number `failOnCall`
// (counted from 1 over the object's life; 0 = every call) returns `status` without running.
class FailingCipherLibrary : public CipherLibrary {
  public:
    // A negative failOnCall never matches the counter, which starts at 1, so the step then always
    // runs; the conversion test passes -1 for the cases where no cipher failure is wanted.
    FailingCipherLibrary(std::string step, int failOnCall = 0, int32_t status = 77)
        : step_(std::move(step)), failOnCall_(failOnCall), status_(status) {}

    int32_t InitLib() override { return Fails("InitLib") ? status_ : CipherLibrary::InitLib(); }
    int32_t KillLib() override { return Fails("KillLib") ? status_ : CipherLibrary::KillLib(); }
    int32_t GetAlgo(int32_t a) override {
        return Fails("GetAlgo") ? status_ : CipherLibrary::GetAlgo(a);
    }
    int32_t GetMode(int32_t a, int32_t m) override {
        return Fails("GetMode") ? status_ : CipherLibrary::GetMode(a, m);
    }
    int32_t GetAlgoModeInfo(int32_t a, int32_t m, cph::AlgoModeInfo& info) override {
        return Fails("GetAlgoModeInfo") ? status_ : CipherLibrary::GetAlgoModeInfo(a, m, info);
    }
    int32_t InitEC(cph::Context& c, int32_t a, int32_t m) override {
        return Fails("InitEC") ? status_ : CipherLibrary::InitEC(c, a, m);
    }
    int32_t InitECEx(cph::Context& c, int32_t a, int32_t m,
                     const cph::BlowfishExtension& e) override {
        return Fails("InitECEx") ? status_ : CipherLibrary::InitECEx(c, a, m, e);
    }
    int32_t GetCC(cph::Context& c, const void* k, std::size_t n) override {
        return Fails("GetCC") ? status_ : CipherLibrary::GetCC(c, k, n);
    }
    int32_t SetIV(cph::Context& c, const void* iv, std::size_t n) override {
        return Fails("SetIV") ? status_ : CipherLibrary::SetIV(c, iv, n);
    }
    int32_t EncryptBuf(cph::Context& c, void* b, std::size_t n) override {
        return Fails("EncryptBuf") ? status_ : CipherLibrary::EncryptBuf(c, b, n);
    }
    int32_t DecryptBuf(cph::Context& c, void* b, std::size_t n) override {
        return Fails("DecryptBuf") ? status_ : CipherLibrary::DecryptBuf(c, b, n);
    }
    int32_t ReleaseEC(cph::Context& c) override {
        return Fails("ReleaseEC") ? status_ : CipherLibrary::ReleaseEC(c);
    }

  private:
    bool Fails(const char* step) {
        if (step_ != step) {
            return false;
        }
        ++calls_;
        // The counter rises before the comparison, so the step's first call is number 1; with
        // failOnCall 2, call 1 runs, call 2 fails and every later call runs again.
        return failOnCall_ == 0 || calls_ == failOnCall_;
    }

    std::string step_;
    int failOnCall_;
    int32_t status_;
    int calls_ = 0;
};

}  // namespace ql::testing
