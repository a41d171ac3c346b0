#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Socket.h"

namespace krv::test {

// Request encoder of the self-tests, written apart from the server's frame code so
// that a fault in one is not hidden by the same fault in the other.
class TRawRequest {
public:
    // Header with the four login texts.
    TRawRequest(uint32_t command, std::string_view customer, std::string_view project,
                std::string_view user, std::string_view password, std::string_view magic = "KR00");
    // Bare frame: length, magic, command.
    explicit TRawRequest(uint32_t command, std::string_view magic = "KR00");

    TRawRequest& Int32(int32_t v);
    TRawRequest& Int64(int64_t v);
    TRawRequest& Double(double v);
    TRawRequest& Byte(uint8_t v);
    TRawRequest& Padded(std::string_view text);
    TRawRequest& Counted(std::string_view text);
    TRawRequest& PadFour();

    std::vector<uint8_t> Frame() const;

private:
    std::vector<uint8_t> bytes_;
};

int32_t ReadI32(const std::vector<uint8_t>& b, size_t at);
int64_t ReadI64(const std::vector<uint8_t>& b, size_t at);
double ReadF64(const std::vector<uint8_t>& b, size_t at);
std::string ReadText(const std::vector<uint8_t>& b, size_t at, size_t n);

// Blocking loopback client with time-outs, so a broken server fails a test
// instead of hanging it.
class TRawClient {
public:
    bool Connect(int port);
    bool Send(const std::vector<uint8_t>& bytes);
    // One reply by its length field; nullopt on end of stream or time-out.
    std::optional<std::vector<uint8_t>> Reply(std::chrono::milliseconds timeout = kTimeout);
    // One frame by its length field; bytes behind it are kept for the next call.
    // nullopt on end of stream, time-out or a length below 4.
    std::optional<std::vector<uint8_t>> NextFrame(std::chrono::milliseconds timeout = kTimeout);
    // Up to n bytes (fewer on end of stream or time-out); the bytes behind them, and those
    // NextFrame() kept, are read first by the next call.
    std::vector<uint8_t> Read(size_t n, std::chrono::milliseconds timeout = kTimeout);
    // True when the server closed the connection within the time-out.
    bool ClosedByServer(std::chrono::milliseconds timeout = kTimeout);
    void Close() { socket_.Close(); }

    static constexpr std::chrono::milliseconds kTimeout{5000};

private:
    // Appends what arrives within the time-out; false on end of stream.
    bool ReadSome(std::vector<uint8_t>& out, std::chrono::steady_clock::time_point deadline,
                  bool* timedOut);

    TFd socket_;
    std::vector<uint8_t> pending_;  // received behind the last NextFrame() or Read()
};

// One exchange on a new connection.
std::optional<std::vector<uint8_t>> Exchange(int port, const std::vector<uint8_t>& request);

}  // namespace krv::test
