/*
 * Turns an archive entry's raw name into UTF-8: valid UTF-8 passes through unchanged, anything
 * else is converted from CP932 by iconv, and a failed conversion yields nullopt.
 */
#include "EntryName.h"

#include <iconv.h>

#include <cerrno>

#include "Wire.h"

namespace krv {

namespace {

// An iconv descriptor, closed with its owner.
class TIconv {
public:
    TIconv(const char* to, const char* from) : fCd(::iconv_open(to, from)) {}
    ~TIconv() {
        if (Valid()) ::iconv_close(fCd);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as a null handle.
    bool Valid() const { return fCd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return fCd; }

private:
    iconv_t fCd;
};

std::optional<std::string> FromCp932(std::string_view raw) {
    TIconv cd("UTF-8", "CP932");
    if (!cd.Valid()) return std::nullopt;
    std::string in(raw);
    // Three times the input is enough: each CP932 character of one or two bytes becomes at most
    // three UTF-8 bytes; the 4 are slack.
    std::string out(raw.size() * 3 + 4, '\0');
    char* ip = in.data();
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    // Input left unconverted is refused just like an iconv error.
    if (::iconv(cd.Get(), &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - ol);
    return out;
}

}  // namespace

std::optional<std::string> DecodeEntryName(std::string_view raw) {
    if (IsValidUtf8(raw)) return std::string(raw);
    return FromCp932(raw);
}

}  // namespace krv
