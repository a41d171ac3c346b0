/*
 * Reads parts of a zip package held in memory through libzip, opened read-only over the caller's
 * bytes. Read returns a whole part only when its declared size is within the limit and exactly
 * that many bytes come out. ReadPrefix returns at most a limit of bytes without that check.
 * Relationships parses a part's .rels file and resolves each internal target against the part's
 * folder, and Related picks the first of a type.
 */
#include "XlsxParts.h"

#include <zip.h>

#include "PartNames.h"
#include "XmlTree.h"

namespace krv {

namespace {

// Relationship files are small.
constexpr size_t kMaxRelsBytes = size_t{1} << 20;

}  // namespace

TXlsxParts::TXlsxParts(const std::vector<uint8_t>& bytes) {
    zip_error_t err;
    zip_error_init(&err);
    // Flag 0 leaves the bytes with the caller: libzip does not free them when the source goes.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src != nullptr) {
        fZip = zip_open_from_source(src, ZIP_RDONLY, &err);
        // A source that failed to open stays with the caller and is freed here; once the archive
        // opens, it owns the source.
        if (fZip == nullptr) zip_source_free(src);
    }
    zip_error_fini(&err);
}

TXlsxParts::~TXlsxParts() {
    // Discarding closes the archive without writing anything back.
    if (fZip != nullptr) zip_discard(fZip);
}

std::optional<std::string> TXlsxParts::Read(const std::string& part, size_t limit) const {
    if (fZip == nullptr) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    // A part whose size is unknown is refused, since the limit could not be checked before
    // unpacking.
    if (zip_stat(fZip, part.c_str(), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        st.size > limit)
        return std::nullopt;
    zip_file_t* f = zip_fopen_index(fZip, st.index, 0);
    if (f == nullptr) return std::nullopt;
    std::string out(static_cast<size_t>(st.size), '\0');
    zip_int64_t got = 0;
    while (static_cast<zip_uint64_t>(got) < st.size) {
        const zip_int64_t n = zip_fread(f, out.data() + got, st.size - got);
        if (n <= 0) break;
        got += n;
    }
    // Read to the end, so that a damaged entry is seen.
    char extra;
    // After the declared size, a read must return zero bytes; any further data or an error makes
    // the part count as unreadable.
    const bool whole = static_cast<zip_uint64_t>(got) == st.size && zip_fread(f, &extra, 1) == 0;
    zip_fclose(f);
    if (!whole) return std::nullopt;
    return out;
}

std::optional<std::string> TXlsxParts::ReadPrefix(const std::string& part, size_t limit) const {
    if (fZip == nullptr) return std::nullopt;
    zip_file_t* f = zip_fopen(fZip, part.c_str(), 0);
    if (f == nullptr) return std::nullopt;
    // The declared size is not checked here, so damage past the limit goes unnoticed; only a read
    // error before the limit gives none.
    std::string out(limit, '\0');
    size_t got = 0;
    while (got < limit) {
        const zip_int64_t n = zip_fread(f, out.data() + got, limit - got);
        if (n < 0) {
            zip_fclose(f);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    zip_fclose(f);
    out.resize(got);
    return out;
}

std::vector<TXlsxParts::TRelationship> TXlsxParts::Relationships(const std::string& part) const {
    std::vector<TRelationship> out;
    const size_t slash = part.rfind('/');
    // For "xl/workbook.xml" the folder is "xl/" and the file read is "xl/_rels/workbook.xml.rels";
    // for the package, "" gives "_rels/.rels".
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    const std::optional<std::string> rels = Read(folder + "_rels/" + name + ".rels", kMaxRelsBytes);
    xmlDoc* doc = rels ? Parse(*rels) : nullptr;
    if (doc == nullptr) return out;
    xmlNode* root = xmlDocGetRootElement(doc);
    for (xmlNode* n = root ? root->children : nullptr; n != nullptr; n = n->next) {
        // Targets outside the package are left out; a missing Id, Type or Target becomes an empty
        // string.
        if (!Named(n, "Relationship") || Attr(n, "TargetMode") == "External") continue;
        out.push_back({Attr(n, "Id").value_or(""), Attr(n, "Type").value_or(""),
                       ResolveTarget(folder, Attr(n, "Target").value_or(""))});
    }
    xmlFreeDoc(doc);
    return out;
}

std::optional<std::string> TXlsxParts::Related(const std::string& part,
                                               const std::string& type) const {
    for (const TRelationship& r : Relationships(part))
        if (r.type.ends_with(type)) return r.target;
    return std::nullopt;
}

}  // namespace krv
