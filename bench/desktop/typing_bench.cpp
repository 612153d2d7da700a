// Types 2,000 mixed characters (letters, digits, shifted punctuation, blanks and characters
// outside the keyboard map), and 200 of forty letters the map lacks, into the recorder window
// with no pauses, once through X11Desktop (as a send does, waiting where it must)
// and once through `xdotool type --delay 0`, into a recorder that keeps up and into one that
// lags a second behind, and reports the characters that arrived right per second (none when
// nothing arrived right, however soon the typist ended) and how many characters were lost or
// garbled (all of them, and those outside the keyboard map). The recorder's output is read
// while the typing goes on, so its pipe never fills and holds the recorder up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "platform/desktop/typed_text.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "x_session.h"

namespace ql {
namespace {

using testing::CharacterCount;
using testing::ChildProcess;
using testing::Recorder;
using testing::XServer;

constexpr int kCharacters = 2000;

std::string MixedText() {
    const std::vector<std::string> pool = [] {
        std::vector<std::string> p;
        for (char c = 'a'; c <= 'z'; ++c) {
            p.emplace_back(1, c);
            p.emplace_back(1, static_cast<char>(c - 'a' + 'A'));
        }
        for (char c = '0'; c <= '9'; ++c) {
            p.emplace_back(1, c);
        }
        for (char c : std::string("`~!@#$%^&*()_+-=[]{}\\|;':\",./<>?  ")) {
            p.emplace_back(1, c);
        }
        for (const char* u : {"é", "€", "Ж", "ß", "Ω", "ñ", "ü", "Ø"}) {
            p.emplace_back(u);
        }
        return p;
    }();
    std::mt19937 random(20240601);
    std::string text;
    for (int i = 0; i < kCharacters; ++i) {
        text += pool[random() % pool.size()];
    }
    return text;
}

// Forty distinct letters the keyboard map lacks, twice as many as there are spare key codes,
// five times over in a shuffled order: the key codes are bound anew again and again, each time
// once the target has told that it read the keys typed through them.
std::string ForeignLetters() {
    const std::vector<std::string> pool = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ",
                                           "λ", "μ", "ν", "ξ", "ο", "π", "ρ", "σ", "τ", "υ",
                                           "φ", "χ", "ψ", "ω", "Б", "Г", "Д", "Ж", "З", "И",
                                           "Й", "Л", "П", "Ф", "Ц", "Ч", "Ш", "Щ", "Ы", "Ь"};
    std::mt19937 random(20240602);
    std::string text;
    for (int round = 0; round < 5; ++round) {
        std::vector<std::string> letters = pool;
        std::shuffle(letters.begin(), letters.end(), random);
        for (const auto& letter : letters) {
            text += letter;
        }
    }
    return text;
}

// Types `text` as a send does: whatever waits for the keys typed so far to be read is typed
// once the target has told that it read them.
void TypeAsASendDoes(X11Desktop& desktop, const std::string& text) {
    desktop.PrepareText(text);
    std::string rest = text;
    while (!rest.empty()) {
        const TypedText typed = desktop.TypeText(rest);
        rest.erase(0, Utf8Prefix(rest, typed.characters).size());
        if (typed.stop != TypedText::Stop::Wait) {
            break;
        }
        while (!desktop.KeysRead()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

std::u32string Decode(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

// Characters of `expected` that did not arrive in order: its length less the longest common
// subsequence with what arrived.
size_t Lost(const std::string& expected, const std::string& received) {
    const auto a = Decode(expected), b = Decode(received);
    std::vector<size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            next[j] = a[i - 1] == b[j - 1] ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
        }
        std::swap(row, next);
    }
    return a.size() - row[b.size()];
}

// Reads the recorder until every character has arrived or nothing more comes for two seconds;
// `lastArrival` is when the last character came.
std::string Received(Recorder& recorder, size_t characters,
                     std::chrono::steady_clock::time_point* lastArrival) {
    std::string text;
    size_t seen = 0;
    *lastArrival = std::chrono::steady_clock::now();
    for (;;) {
        text = recorder.WaitForText(characters, 100);
        const size_t now = CharacterCount(text);
        const auto time = std::chrono::steady_clock::now();
        if (now != seen) {
            seen = now;
            *lastArrival = time;
        }
        if (now >= characters || time - *lastArrival > std::chrono::seconds(2)) {
            return text;
        }
    }
}

std::string NonAscii(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (b >= 0x80) {
            out += utf8.substr(i, length);
        }
        i += length;
    }
    return out;
}

enum Typist { kX11Desktop = 0, kXdotool = 1 };

enum Text { kMixed = 0, kForeign = 1 };

void BM_TypeMixedCharacters(benchmark::State& state) {
    const auto typist = static_cast<Typist>(state.range(0));
    const int lagMs = static_cast<int>(state.range(1));
    const auto kind = static_cast<Text>(state.range(2));
    std::string error;
    auto server = XServer::Start(false, &error);
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto desktop = X11Desktop::Open(server->display(), &error);
    const std::string text = kind == kMixed ? MixedText() : ForeignLetters();
    const size_t characters = CharacterCount(text);
    const std::string outside = NonAscii(text);
    size_t lost = 0, extra = 0, outsideWrong = 0, right = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto recorder = Recorder::Start(*server, "Typing target", "Recorder", "", false, lagMs);
        if (!recorder || !desktop->ActivateAndWait(recorder->window(), 5000)) {
            state.SkipWithError("recorder did not come up");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<ChildProcess> xdotool;
        if (typist == kX11Desktop) {
            TypeAsASendDoes(*desktop, text);
        } else {
            xdotool = ChildProcess::Start({"xdotool", "type", "--delay", "0", "--", text},
                                          server->display(), false);
            if (!xdotool) {
                state.SkipWithError("xdotool failed");
                return;
            }
        }
        std::chrono::steady_clock::time_point end;
        const std::string received = Received(*recorder, characters, &end);
        if (xdotool && !xdotool->WaitForExit(120000)) {
            state.SkipWithError("xdotool did not end");
            return;
        }
        desktop->RestoreKeyboardMap();
        const double elapsed = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        const size_t missing = Lost(text, received);
        lost += missing;
        right += characters - missing;
        extra += CharacterCount(received) + missing - characters;
        outsideWrong += Lost(outside, NonAscii(received));
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["chars_per_second"] = right == 0 ? 0 : static_cast<double>(right) / seconds;
    state.counters["chars_lost"] = static_cast<double>(lost) / runs;
    state.counters["chars_wrong_or_extra"] = static_cast<double>(extra) / runs;
    state.counters["non_ascii"] = static_cast<double>(CharacterCount(outside));
    state.counters["non_ascii_wrong"] = static_cast<double>(outsideWrong) / runs;
    state.SetLabel(std::string(typist == kX11Desktop ? "X11Desktop" : "xdotool type --delay 0") +
                   (kind == kMixed ? ", 2,000 mixed" : ", 40 missing letters x5") +
                   (lagMs > 0 ? ", target lags " + std::to_string(lagMs) + " ms" : ""));
}

BENCHMARK(BM_TypeMixedCharacters)
    ->ArgsProduct({{kX11Desktop, kXdotool}, {0, 1000}, {kMixed, kForeign}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
