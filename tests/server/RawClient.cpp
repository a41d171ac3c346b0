/*
 * Builds raw request frames byte by byte and reads replies over a loopback TCP socket. TRawRequest
 * appends little-endian fields to bytes_, which starts with a four-byte length slot that Frame()
 * fills on a copy. TRawClient keeps a pending_ buffer that NextFrame() and Read() share, so bytes
 * received past one frame or read are served to the next call, while Reply() collects into its own
 * buffer. Every read goes through ReadSome(), which polls against a single deadline fixed when the
 * public call starts.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace krv::test {

namespace {

// Writes the low n bytes of v, least significant first: Append(b, 0x0102, 2) adds 0x02, then 0x01.
void Append(std::vector<uint8_t>& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// The four zero bytes reserve the length field that Frame() overwrites; magic is copied unpadded,
// so only a four-character magic puts command at offset 8.
TRawRequest::TRawRequest(uint32_t command, std::string_view magic) {
    Append(bytes_, 0, 4);
    bytes_.insert(bytes_.end(), magic.begin(), magic.end());
    Append(bytes_, command, 4);
}

TRawRequest::TRawRequest(uint32_t command, std::string_view customer, std::string_view project,
                         std::string_view user, std::string_view password, std::string_view magic)
    : TRawRequest(command, magic) {
    // All four count bytes come before the texts; a text over 255 bytes gets only the low byte of
    // its size as count, though all its bytes are written.
    for (auto t : {customer, project, user, password}) Byte(static_cast<uint8_t>(t.size()));
    for (auto t : {customer, project, user, password}) Padded(t);
}

TRawRequest& TRawRequest::Int32(int32_t v) {
    Append(bytes_, static_cast<uint32_t>(v), 4);
    return *this;
}

TRawRequest& TRawRequest::Int64(int64_t v) {
    Append(bytes_, static_cast<uint64_t>(v), 8);
    return *this;
}

// Sends the double's bit pattern as a little-endian 64-bit integer; ReadF64 reverses this.
TRawRequest& TRawRequest::Double(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    Append(bytes_, u, 8);
    return *this;
}

TRawRequest& TRawRequest::Byte(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

TRawRequest& TRawRequest::Padded(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    // Pads the text alone, not the buffer, to a multiple of four: a 5-byte text gets (4 - 1) % 4 =
    // 3 zeros, a 4-byte text none.
    bytes_.resize(bytes_.size() + (4 - text.size() % 4) % 4, 0);
    return *this;
}

TRawRequest& TRawRequest::Counted(std::string_view text) {
    Byte(static_cast<uint8_t>(text.size()));
    return Padded(text);
}

TRawRequest& TRawRequest::PadFour() {
    // Rounds the whole buffer up to a multiple of four: 13 bytes become 16.
    bytes_.resize((bytes_.size() + 3) / 4 * 4, 0);
    return *this;
}

std::vector<uint8_t> TRawRequest::Frame() const {
    std::vector<uint8_t> frame = bytes_;
    const auto n = static_cast<uint32_t>(frame.size());
    // The length counts its own four bytes; bytes_ keeps its zeros, so fields can still be
    // appended and Frame() called again.
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(n >> (8 * i));
    return frame;
}

int64_t ReadI64(const std::vector<uint8_t>& b, size_t at) {
    // Returns 0 when the value runs past the buffer, so a short reply reads as zero.
    if (at + 8 > b.size()) return 0;
    uint64_t v = 0;
    // Assembles from the highest byte down, giving a little-endian read.
    for (int i = 7; i >= 0; --i) v = v << 8 | b[at + i];
    return static_cast<int64_t>(v);
}

int32_t ReadI32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | b[at + i];
    return static_cast<int32_t>(v);
}

double ReadF64(const std::vector<uint8_t>& b, size_t at) {
    const auto u = static_cast<uint64_t>(ReadI64(b, at));
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

std::string ReadText(const std::vector<uint8_t>& b, size_t at, size_t n) {
    // Empty when the range runs past the buffer.
    if (at + n > b.size()) return {};
    return std::string(b.begin() + at, b.begin() + at + n);
}

bool TRawClient::Connect(int port) {
    socket_ = TFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return socket_.Valid() &&
           ::connect(socket_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool TRawClient::Send(const std::vector<uint8_t>& bytes) {
    return SendAll(socket_.Get(), bytes);
}

bool TRawClient::ReadSome(std::vector<uint8_t>& out, std::chrono::steady_clock::time_point deadline,
                          bool* timedOut) {
    using namespace std::chrono;
    // Remaining time is recomputed on every call, so repeated calls share the caller's one
    // deadline; a poll error is also reported as a time-out.
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    pollfd p{socket_.Get(), POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
        *timedOut = true;
        return false;
    }
    uint8_t chunk[4096];
    const ssize_t n = ::recv(socket_.Get(), chunk, sizeof chunk, 0);
    // End of stream or a recv error returns false without setting timedOut, which is how
    // ClosedByServer() tells a close from a time-out.
    if (n <= 0) return false;
    out.insert(out.end(), chunk, chunk + n);
    return true;
}

std::optional<std::vector<uint8_t>> TRawClient::Reply(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<uint8_t> reply;
    bool timedOut = false;
    // Like the viewer: complete with 4 bytes and as many as the length field gives.
    while (reply.size() < 4 || static_cast<int64_t>(reply.size()) < ReadI32(reply, 0)) {
        if (!ReadSome(reply, deadline, &timedOut)) return std::nullopt;
    }
    return reply;
}

std::optional<std::vector<uint8_t>> TRawClient::NextFrame(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    while (pending_.size() < 4 || static_cast<int64_t>(pending_.size()) < ReadI32(pending_, 0)) {
        if (!ReadSome(pending_, deadline, &timedOut)) return std::nullopt;
    }
    const int32_t length = ReadI32(pending_, 0);
    // A length below 4, negative included, gives nullopt and leaves pending_ untouched.
    if (length < 4) return std::nullopt;
    // With 20 bytes pending and a length of 12, the first 12 are returned and 8 stay pending.
    std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + length);
    pending_.erase(pending_.begin(), pending_.begin() + length);
    return frame;
}

std::vector<uint8_t> TRawClient::Read(size_t n, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    // Stops once n bytes are pending, or on time-out or end of stream.
    while (pending_.size() < n && ReadSome(pending_, deadline, &timedOut)) {
    }
    // Bytes behind the n asked for stay for the next call: a receive may hold more.
    const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(std::min(n, pending_.size()));
    std::vector<uint8_t> bytes(pending_.begin(), end);
    pending_.erase(pending_.begin(), end);
    return bytes;
}

bool TRawClient::ClosedByServer(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<uint8_t> ignored;
    bool timedOut = false;
    // Discards data until the peer closes or the deadline passes.
    while (ReadSome(ignored, deadline, &timedOut)) {
    }
    return !timedOut;
}

std::optional<std::vector<uint8_t>> Exchange(int port, const std::vector<uint8_t>& request) {
    TRawClient client;
    // Uses a fresh connection and the default time-out for the one reply.
    if (!client.Connect(port) || !client.Send(request)) return std::nullopt;
    return client.Reply();
}

}  // namespace krv::test
