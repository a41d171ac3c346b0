// Applying a 10,000-value live frame against a plain decode loop over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "KRVComm.h"
#include "MemStream.h"
#include "Wire.h"

namespace {

// Ten thousand values per frame; SetItemsProcessed multiplies by it, so the reported rate is
// values per second.
constexpr int kValues = 10000;

// Every fourth value a short text, the rest doubles and integers; values change per frame.
std::vector<uint8_t> Frame(int round) {
    krv::TMemStream values;
    std::vector<uint8_t> codes;
    // Each entry in values is its int32 index followed by the value; the type code the writer
    // returns goes into codes, one byte per entry, in the same order.
    for (int i = 0; i < kValues; ++i) {
        krv::WriteInt32(values, i);
        switch (i % 4) {
            case 0:
                // The text is 'S' plus (i + round) % 1000, so it is at most four bytes: i = 0 and
                // round = 1 give "S1".
                codes.push_back(static_cast<uint8_t>(krv::WriteStr(
                    values, std::to_string((i + round) % 1000).insert(0, 1, 'S'), false)));
                break;
            case 1:
                codes.push_back(static_cast<uint8_t>(krv::WriteInt32(values, i + round)));
                break;
            default:
                codes.push_back(static_cast<uint8_t>(krv::WriteDouble(values, i * 0.5 + round)));
        }
    }
    krv::TMemStream f;
    // Frame layout is an int32 total size, an int32 count, the code bytes, padding to alignment,
    // then the values; the size starts as 0 because it is not yet known.
    krv::WriteInt32(f, 0);
    krv::WriteInt32(f, kValues);
    f.Write(codes.data(), codes.size());
    krv::WritePadToAlign(f);
    f.Write(values.Data(), values.Size());
    // Patches the placeholder at offset 0 now that the whole frame has been written.
    f.PutInt32At(0, static_cast<int32_t>(f.Size()));
    return f.Bytes();
}

void BM_DoParseFrame(benchmark::State& state) {
    krv::TKRVComm comm;
    // Registers one tag per value before any frame is parsed.
    for (int i = 0; i < kValues; ++i) comm.DoRegTag("[!TAG" + std::to_string(i) + "]");
    // Two frames with different values, alternated by round++ & 1, so each parse sees changed
    // values rather than a repeat of the last frame.
    const std::vector<uint8_t> frames[2] = {Frame(0), Frame(1)};
    int round = 0;
    for (auto _ : state) {
        krv::TMemStream s(frames[round++ & 1]);
        benchmark::DoNotOptimize(comm.DoParse(s));
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_DoParseFrame)->Unit(benchmark::kMicrosecond);

// Baseline: decode the same bytes into plain arrays, no cells, no change tracking.
void BM_PlainDecode(benchmark::State& state) {
    const std::vector<uint8_t> frames[2] = {Frame(0), Frame(1)};
    std::vector<double> numbers(kValues);
    std::vector<std::string> texts(kValues);
    int round = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& f = frames[round++ & 1];
        const uint8_t* p = f.data();
        int32_t n;
        std::memcpy(&n, p + 4, 4);
        const uint8_t* codes = p + 8;
        // Values start after the 8-byte header, the n code bytes and their padding.
        size_t off = 8 + static_cast<size_t>(n) + krv::PadOf(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            int32_t idx;
            // memcpy reads the int32 and double fields at any offset, whatever their alignment.
            std::memcpy(&idx, p + off, 4);
            off += 4;
            const uint8_t c = codes[k];
            // A code up to 200 is read as a text's byte count, and the text is followed by
            // padding; 253 is read as an 8-byte double; any other code is read as an int32 and
            // stored as a number.
            if (c <= 200) {
                texts[static_cast<size_t>(idx)].assign(reinterpret_cast<const char*>(p + off), c);
                off += c + krv::PadOf(c);
            } else if (c == 253) {
                std::memcpy(&numbers[static_cast<size_t>(idx)], p + off, 8);
                off += 8;
            } else {
                int32_t v;
                std::memcpy(&v, p + off, 4);
                numbers[static_cast<size_t>(idx)] = v;
                off += 4;
            }
        }
        // Keeps the decode loop from being optimised away, since nothing else reads the arrays.
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
