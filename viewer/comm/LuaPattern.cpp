/*
 * Matches Lua 5.3-style patterns against a subject by recursive backtracking. MatchAt resets the
 * per-attempt state and runs Match, which walks pattern items in a loop and recurses for captures,
 * optional items and repetitions. fCaptures is a stack of capture slots: OpenCapture and
 * CloseCapture fill a slot and undo it when the rest of the match fails. Work is counted through
 * Step and charged to the caller's callback in portions, and fDepth bounds recursion. Both limits
 * and pattern errors raise TAbort, which only MatchAt catches and turns into a status.
 */
#include "LuaPattern.h"

#include <cstring>
#include <utility>

namespace krv {

namespace {

// The result of a failed match or search, and the size_t marker for "not found".
constexpr size_t kNone = std::string_view::npos;

// Character classes of the "C" locale, whatever the process locale is.
bool IsUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
bool IsAlpha(unsigned char c) {
    return IsUpper(c) || IsLower(c);
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsAlnum(unsigned char c) {
    return IsAlpha(c) || IsDigit(c);
}
// This covers printable ASCII other than space, codes 33 to 126.
bool IsGraph(unsigned char c) {
    return c > ' ' && c < 127;
}
bool IsSpace(unsigned char c) {
    // A space, or one of the five controls from tab (9) to carriage return (13).
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsCntrl(unsigned char c) {
    return c < ' ' || c == 127;
}
bool IsXDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

TPatternMatcher::TPatternMatcher(std::string_view subject, std::string_view pattern,
                                 std::function<bool(uint64_t)> charge)
    : fSubject(subject), fPattern(pattern), fCharge(std::move(charge)) {}

bool TPatternMatcher::IsPlain(std::string_view pattern) {
    // The length is given explicitly so that exactly these ten special characters are looked for.
    // A pattern with none of them matches only its literal text.
    return pattern.find_first_of(std::string_view("^$*+?.([%-", 10)) == kNone;
}

size_t TPatternMatcher::FindPlain(std::string_view hay, std::string_view needle, size_t from) {
    // A start past the end finds nothing, while an empty needle is found right at from.
    if (from > hay.size()) return kNone;
    if (needle.empty()) return from;
    // glibc's memmem is the two-way search: linear in the worst case.
    const void* at = ::memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    return at ? static_cast<size_t>(static_cast<const char*>(at) - hay.data()) : kNone;
}

TPatternMatcher::TStatus TPatternMatcher::MatchAt(size_t s, size_t p) {
    fLevel = 0;
    fDepth = 0;
    fError.clear();
    size_t end = kNone;
    try {
        end = Match(s, p);
    } catch (const TAbort&) {
        // An empty message means the charge callback refused more work, not that the pattern was
        // bad.
        return fError.empty() ? TStatus::stStopped : TStatus::stError;
    }
    if (end == kNone) return TStatus::stNoMatch;
    fEnd = end;
    return TStatus::stMatch;
}

// Small costs accumulate in fPending, and the callback is called only once they reach
// kChargePortion. It is then charged the whole accumulated amount, and a false reply aborts the
// match.
void TPatternMatcher::Step(uint64_t n) {
    fPending += n;
    if (fPending < kChargePortion) return;
    const uint64_t done = std::exchange(fPending, 0);
    if (!fCharge(done)) throw TAbort{};
}

void TPatternMatcher::Fail(std::string message) {
    fError = std::move(message);
    throw TAbort{};
}

bool TPatternMatcher::InClass(unsigned char c, unsigned char cls) {
    bool in;
    // OR-ing 0x20 lowers an uppercase letter and leaves lowercase letters as they are, so "%a" and
    // "%A" share a case.
    switch (cls | 0x20) {
        case 'a':
            in = IsAlpha(c);
            break;
        case 'c':
            in = IsCntrl(c);
            break;
        case 'd':
            in = IsDigit(c);
            break;
        case 'g':
            in = IsGraph(c);
            break;
        case 'l':
            in = IsLower(c);
            break;
        case 'p':
            in = IsGraph(c) && !IsAlnum(c);
            break;
        case 's':
            in = IsSpace(c);
            break;
        case 'u':
            in = IsUpper(c);
            break;
        case 'w':
            in = IsAlnum(c);
            break;
        case 'x':
            in = IsXDigit(c);
            break;
        case 'z':  // the older spelling of "\0"
            in = c == 0;
            break;
        default:
            // An escaped character that is not a class letter stands for itself; for example, "%."
            // matches only '.'.
            return cls == c;  // an escaped character stands for itself
    }
    return IsUpper(cls) ? !in : in;  // "%A" is the complement of "%a"
}

// The set "[...]" from the "[" at open to its "]" at close.
bool TPatternMatcher::InSet(unsigned char c, size_t open, size_t close) const {
    // close is the index of the set's ']'. A leading '^' inverts every answer. For example,
    // "[^a-c]" tested with 'b' finds 'b' in the range and returns false.
    const auto at = [this](size_t i) { return static_cast<unsigned char>(fPattern[i]); };
    bool result = true;
    size_t i = open + 1;
    if (at(i) == '^') {
        result = false;
        ++i;
    }
    for (; i < close; ++i) {
        if (at(i) == '%') {
            ++i;
            if (InClass(c, at(i))) return result;
        } else if (at(i + 1) == '-' && i + 2 < close) {
            // A range needs a character after the '-' and before close, so a trailing '-' as in
            // "[a-]" is a literal.
            if (at(i) <= c && c <= at(i + 2)) return result;
            i += 2;
        } else if (at(i) == c) {
            return result;
        }
    }
    return !result;
}

// Returns the index just past one single-character item: p+1 for a plain character, p+2 for "%x",
// or past the ']' for a set. For example, "[%]]" ends after the second ']', because the escaped
// one does not close the set.
size_t TPatternMatcher::ClassEnd(size_t p) {
    const char c = fPattern[p++];
    if (c == '%') {
        if (p >= fPattern.size()) Fail("malformed pattern (ends with '%')");
        return p + 1;
    }
    if (c != '[') return p;
    // The loop runs at least once, which is what makes a ']' right after '[' or '^' a member. An
    // index at the end keeps the loop going so that the check at its top fails.
    if (p < fPattern.size() && fPattern[p] == '^') ++p;
    // The first character of a set is taken as it is, so "[]]" holds "]".
    do {
        if (p >= fPattern.size()) Fail("malformed pattern (missing ']')");
        const char d = fPattern[p++];
        if (d == '%' && p < fPattern.size()) ++p;
    } while (p >= fPattern.size() || fPattern[p] != ']');
    return p + 1;
}

bool TPatternMatcher::SingleMatch(size_t s, size_t p, size_t ep) const {
    // Past the subject's end nothing matches, which is what ends every repetition loop.
    if (s >= fSubject.size()) return false;
    const auto c = static_cast<unsigned char>(fSubject[s]);
    switch (fPattern[p]) {
        case '.':
            return true;
        case '%':
            return InClass(c, static_cast<unsigned char>(fPattern[p + 1]));
        case '[':
            // ep is just past the set, so ep - 1 is its ']'.
            return InSet(c, p, ep - 1);
        default:
            return static_cast<unsigned char>(fPattern[p]) == c;
    }
}

size_t TPatternMatcher::Match(size_t s, size_t p) {
    if (++fDepth > kMaxDepth) Fail("pattern too complex");
    // TLeave lowers fDepth on every way out of Match, a thrown TAbort included, so the depth stays
    // correct across retries.
    struct TLeave {
        int& depth;
        ~TLeave() { --depth; }
    } leave{fDepth};
    // Reading past the pattern's end yields '\0', so lookahead after the last character is safe.
    const auto patAt = [this](size_t i) { return i < fPattern.size() ? fPattern[i] : '\0'; };
    for (;;) {
        Step();
        if (p == fPattern.size()) return s;
        const char pc = fPattern[p];
        if (pc == '(') {
            if (patAt(p + 1) == ')') return OpenCapture(s, p + 2, kCapPosition);
            return OpenCapture(s, p + 1, kCapOpen);
        }
        if (pc == ')') return CloseCapture(s, p + 1);
        // A '$' is an anchor only as the pattern's last character; anywhere else it falls through
        // and is matched literally.
        if (pc == '$' && p + 1 == fPattern.size()) return s == fSubject.size() ? s : kNone;
        if (pc == '%') {
            const char next = patAt(p + 1);
            if (next == 'b') {
                s = Balanced(s, p + 2);
                if (s == kNone) return kNone;
                // p += 4 skips "%b" and its two delimiter characters.
                p += 4;
                continue;
            }
            if (next == 'f') {
                p += 2;
                if (patAt(p) != '[') Fail("missing '[' after '%f' in pattern");
                const size_t ep = ClassEnd(p);
                // Both outside the subject read as '\0'. For example, "%f[%w]" matches at the
                // start of "ab", because '\0' is not in the set and 'a' is.
                const auto before = static_cast<unsigned char>(s == 0 ? '\0' : fSubject[s - 1]);
                const auto here =
                    static_cast<unsigned char>(s < fSubject.size() ? fSubject[s] : '\0');
                if (InSet(before, p, ep - 1) || !InSet(here, p, ep - 1)) return kNone;
                p = ep;
                continue;
            }
            if (IsDigit(static_cast<unsigned char>(next))) {
                s = BackReference(s, next);
                if (s == kNone) return kNone;
                p += 2;
                continue;
            }
        }
        // A single-character class, maybe followed by a repetition.
        const size_t ep = ClassEnd(p);
        const char rep = patAt(ep);
        if (!SingleMatch(s, p, ep)) {
            // A failed item marked '*', '?' or '-' counts as zero repetitions, and matching
            // continues after its marker.
            if (rep == '*' || rep == '?' || rep == '-') {
                p = ep + 1;  // zero repetitions are fine
                continue;
            }
            return kNone;
        }
        switch (rep) {
            case '?': {
                // The optional item is first tried as consumed; only if the rest then fails is it
                // skipped.
                const size_t r = Match(s + 1, ep + 1);
                if (r != kNone) return r;
                p = ep + 1;
                continue;
            }
            case '+':
                // One occurrence has already matched, so expansion starts after it.
                return MaxExpand(s + 1, p, ep);
            case '*':
                return MaxExpand(s, p, ep);
            case '-':
                return MinExpand(s, p, ep);
            default:
                ++s;
                p = ep;
                continue;
        }
    }
}

size_t TPatternMatcher::MaxExpand(size_t s, size_t p, size_t ep) {
    size_t n = 0;
    // For example, "a*b" on "aab" counts n = 2, and Match at s + 2 then matches the 'b'.
    while (SingleMatch(s + n, p, ep)) {
        Step();
        ++n;
    }
    // Longest first, then one shorter at a time.
    for (;; --n) {
        const size_t r = Match(s + n, ep + 1);
        if (r != kNone) return r;
        if (n == 0) return kNone;
    }
}

size_t TPatternMatcher::MinExpand(size_t s, size_t p, size_t ep) {
    for (;;) {
        // The shortest expansion is tried first, and one more character is taken only when the
        // rest of the pattern fails.
        const size_t r = Match(s, ep + 1);
        if (r != kNone) return r;
        if (!SingleMatch(s, p, ep)) return kNone;
        ++s;
    }
}

size_t TPatternMatcher::OpenCapture(size_t s, size_t p, ptrdiff_t what) {
    if (fLevel >= kMaxCaptures) Fail("too many captures");
    fCaptures[fLevel] = {s, what};
    ++fLevel;
    const size_t r = Match(s, p);
    // The slot is popped on failure so that backtracking reuses it.
    if (r == kNone) --fLevel;
    return r;
}

// Closes the innermost capture still open. Its length goes back to kCapOpen if the rest of the
// pattern fails.
size_t TPatternMatcher::CloseCapture(size_t s, size_t p) {
    int open = fLevel - 1;
    while (open >= 0 && fCaptures[open].len != kCapOpen) --open;
    if (open < 0) Fail("invalid pattern capture");
    fCaptures[open].len = static_cast<ptrdiff_t>(s - fCaptures[open].start);
    const size_t r = Match(s, p);
    if (r == kNone) fCaptures[open].len = kCapOpen;
    return r;
}

// For example, "%b()" on "(a(b))c" reaches depth 2 and returns 6, the index just past the last
// ')'. The close character is tested first, so equal delimiters pair with the next occurrence.
size_t TPatternMatcher::Balanced(size_t s, size_t p) {
    if (p + 1 >= fPattern.size()) Fail("malformed pattern (missing arguments to '%b')");
    if (s >= fSubject.size() || fSubject[s] != fPattern[p]) return kNone;
    const char open = fPattern[p];
    const char close = fPattern[p + 1];
    int depth = 1;
    while (++s < fSubject.size()) {
        Step();
        const char c = fSubject[s];
        if (c == close) {
            if (--depth == 0) return s + 1;
        } else if (c == open) {
            ++depth;
        }
    }
    return kNone;
}

size_t TPatternMatcher::BackReference(size_t s, char digit) {
    // '1' names slot 0; "%0" gives -1 and is rejected below.
    const int i = digit - '1';
    if (i < 0 || i >= fLevel || fCaptures[i].len == kCapOpen) {
        Fail("invalid capture index %" + std::to_string(i + 1));
    }
    if (fCaptures[i].len == kCapPosition) return kNone;  // a position matches no text
    const auto len = static_cast<size_t>(fCaptures[i].len);
    // Comparing costs in proportion to the captured length: one unit per 16 bytes, plus one.
    Step(len / 16 + 1);
    if (fSubject.size() - s < len ||
        fSubject.compare(s, len, fSubject.substr(fCaptures[i].start, len)) != 0) {
        return kNone;
    }
    return s + len;
}

}  // namespace krv
