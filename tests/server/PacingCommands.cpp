/*
 * Parses text lines of a pacing console into pacing settings of TTestServer. A line is split into
 * whitespace words; the verb decides the word count it needs, numbers are read as decimal or 0x
 * hex, and the result goes to SetPacing, HeldCount or ReleaseHeld. Recognised lines return a
 * confirmation or a usage error; any other line gives nullopt.
 */
#include "PacingCommands.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace krv::test {

namespace {

std::vector<std::string> Words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole word must be digits; empty, negative, overflowing and bare "0x" are rejected. "0x7000"
// gives 28672.
std::optional<long long> Number(const std::string& word) {
    const bool hex = word.starts_with("0x") || word.starts_with("0X");
    const char* first = word.data() + (hex ? 2 : 0);
    const char* last = word.data() + word.size();
    long long v = 0;
    const auto [end, ec] = std::from_chars(first, last, v, hex ? 16 : 10);
    if (ec != std::errc() || end != last || first == last || v < 0) return std::nullopt;
    return v;
}

// The commands a word names: "all" (empty set) or one command code.
std::optional<std::set<uint32_t>> Commands(const std::string& word) {
    if (word == "all") return std::set<uint32_t>{};
    const auto code = Number(word);
    // Codes that do not fit 32 bits are rejected.
    if (!code || *code > 0xFFFFFFFFLL) return std::nullopt;
    return std::set<uint32_t>{static_cast<uint32_t>(*code)};
}

}  // namespace

std::optional<std::string> RunPacingLine(TTestServer& server, std::string_view line) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return std::nullopt;
    if (w[0] == "hold" || w[0] == "trickle") {
        // Exactly three words are needed; otherwise the usage error below is returned.
        const auto commands = w.size() == 3 ? Commands(w[1]) : std::nullopt;
        const auto amount = w.size() == 3 ? Number(w[2]) : std::nullopt;
        // The amount must be 1 to 86400000: seconds for hold, milliseconds for trickle.
        if (!commands || !amount || *amount == 0 || *amount > 86400000)
            return w[0] == "hold" ? "error: hold CMD|all SECONDS" : "error: trickle CMD|all MS";
        server.SetPacing(w[0] == "hold"
                             ? HoldRequests(*commands, std::chrono::seconds(*amount))
                             : TrickleReplies(*commands, 1, std::chrono::milliseconds(*amount)));
        return w[0] + " " + w[1] + " " + w[2];
    }
    if (w[0] == "release" && w.size() == 1) {
        // Taken before the release so the reply says how many requests were let go.
        const size_t n = server.HeldCount();
        server.ReleaseHeld();
        return "released " + std::to_string(n) + " requests";
    }
    if (w[0] == "pace" && w.size() == 2 && w[1] == "off") {
        server.SetPacing({});
        server.ReleaseHeld();
        return "pace off";
    }
    // Other verbs, and release or pace with the wrong words, give nullopt rather than an error.
    return std::nullopt;
}

}  // namespace krv::test
