// Compiled with QT_NO_KEYWORDS (GLib headers).
#include "XlsRecords.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

namespace krv {

// Wraps the bytes in a libgsf memory input, opens that as an OLE compound file and copies the
// "Workbook" stream, or failing that "Book", into a new vector.
std::optional<std::vector<uint8_t>> XlsWorkbookStream(const std::vector<uint8_t>& bytes) {
    GsfInput* input =
        gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE);
    if (input == nullptr) return std::nullopt;
    std::optional<std::vector<uint8_t>> out;
    GsfInfile* ole = gsf_infile_msole_new(input, nullptr);
    if (ole != nullptr) {
        GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook");
        if (stream == nullptr) stream = gsf_infile_child_by_name(ole, "Book");
        if (stream != nullptr) {
            const gsf_off_t size = gsf_input_size(stream);
            // The stream cannot be larger than the file that holds it.
            if (size >= 0 && static_cast<uint64_t>(size) <= bytes.size()) {
                std::vector<uint8_t> data(static_cast<size_t>(size));
                // An empty stream is kept as an empty vector; otherwise a failed read leaves none.
                if (data.empty() || gsf_input_read(stream, data.size(), data.data()) != nullptr)
                    out = std::move(data);
            }
            // Each object is released once: the stream first, then the file, and the input last.
            g_object_unref(stream);
        }
        g_object_unref(ole);
    }
    g_object_unref(input);
    return out;
}

}  // namespace krv
