#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace krv {

// Matcher of Lua 5.3 patterns ("%d+", "[%a_][%w_]*", "%b()", "%f[%w]", captures, back
// references) with the stock library's results and errors, but with every step counted:
// a backtracking pattern over a long text is stopped by its budget instead of running for
// hours. Plain C++: the Lua functions on top of it live in LuaStringLib.
class TPatternMatcher {
public:
    static constexpr int kMaxCaptures = 32;
    // Nesting of the matcher's own recursion, as the stock matcher allows.
    static constexpr int kMaxDepth = 200;
    // Steps are handed to the budget in portions of this size.
    static constexpr uint64_t kChargePortion = 1024;

    static constexpr ptrdiff_t kCapOpen = -1;
    static constexpr ptrdiff_t kCapPosition = -2;

    struct TCapture {
        size_t start = 0;
        ptrdiff_t len = kCapOpen;  // kCapPosition: a position capture "()"
    };

    enum class TStatus { stMatch, stNoMatch, stError, stStopped };

    // charge: told about the steps done; false stops the match (stStopped).
    TPatternMatcher(std::string_view subject, std::string_view pattern,
                    std::function<bool(uint64_t)> charge);

    // Tries the pattern, from pattern offset p, at subject offset s. stMatch: End(),
    // CaptureCount() and Capture() tell the match. stError: Error() tells why.
    TStatus MatchAt(size_t s, size_t p = 0);
    size_t End() const { return fEnd; }
    int CaptureCount() const { return fLevel; }
    const TCapture& Capture(int i) const { return fCaptures[i]; }
    const std::string& Error() const { return fError; }

    // Whether the pattern holds none of the characters that make it more than a text.
    static bool IsPlain(std::string_view pattern);
    // First occurrence of needle in hay at or after from (linear time); npos if none.
    static size_t FindPlain(std::string_view hay, std::string_view needle, size_t from);

private:
    struct TAbort {};

    // End of the match of pattern[p..] at subject[s..], or npos.
    size_t Match(size_t s, size_t p);
    size_t MaxExpand(size_t s, size_t p, size_t ep);
    size_t MinExpand(size_t s, size_t p, size_t ep);
    size_t OpenCapture(size_t s, size_t p, ptrdiff_t what);
    size_t CloseCapture(size_t s, size_t p);
    size_t Balanced(size_t s, size_t p);
    size_t BackReference(size_t s, char digit);
    // End of the single-character class at p.
    size_t ClassEnd(size_t p);
    bool SingleMatch(size_t s, size_t p, size_t ep) const;
    bool InSet(unsigned char c, size_t open, size_t close) const;
    static bool InClass(unsigned char c, unsigned char cls);
    void Step(uint64_t n = 1);
    [[noreturn]] void Fail(std::string message);

    std::string_view fSubject;
    std::string_view fPattern;
    std::function<bool(uint64_t)> fCharge;
    uint64_t fPending = 0;
    int fDepth = 0;
    int fLevel = 0;
    TCapture fCaptures[kMaxCaptures];
    size_t fEnd = 0;
    std::string fError;
};

}  // namespace krv
