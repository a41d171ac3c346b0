/*
 * Loads the test server's data from a folder of tab-separated files into one TServerData.
 * LoadServerData() runs each loader in a fixed order, and comments must load after alarms, because
 * LoadComments() attaches each row to an alarm already present and drops rows for unknown ids.
 * Short rows and rows with fields that do not parse are skipped. Value fields are typed through
 * ParseTypedValue(), shared by history and live values.
 */
#include "ServerDataLoader.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "Stamps.h"
#include "TsvFile.h"

namespace krv::test {

namespace fs = std::filesystem;

namespace {

void LoadUsers(const fs::path& file, TServerData& data) {
    for (TFields& f : ReadTsv(file)) {
        // Customer, user and password are required; resize gives a missing authority column an
        // empty text.
        if (f.size() < 3) continue;
        f.resize(4);
        data.users.push_back({f[0], f[1], f[2], f[3]});
    }
}

void LoadProjects(const fs::path& dir, TServerData& data) {
    std::error_code ec;
    // An error ends the listing silently, so a missing projects folder gives no projects.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Each subfolder becomes a project keyed by its name, with no stamp set.
        if (it->is_directory(ec)) data.projects[it->path().filename().string()] = {it->path(), {}};
    }
}

std::string_view FieldOr(const TFields& f, size_t i) {
    // An absent column reads as an empty view, which the parsers reject.
    return i < f.size() ? std::string_view(f[i]) : std::string_view();
}

// tag, time, type, value; times may be "now - N"; type "c" is a bare code (251 or 252)
void LoadHistory(const fs::path& file, TServerData& data) {
    const int64_t now = LocalWallClockNow();
    for (const TFields& f : ReadTsv(file)) {
        if (f.size() < 3) continue;
        auto time = ParseTimeAt(f[1], now);
        // A code row needs a valid time and code 251 or 252; any other code row is dropped rather
        // than parsed as a typed value.
        if (time && f[2] == "c") {
            const auto code = ParseInt32(FieldOr(f, 3));
            if (code && (*code == 251 || *code == 252))
                data.history[f[0]].push_back({*time, TValue{}, static_cast<uint8_t>(*code)});
            continue;
        }
        auto value = ParseTypedValue(f[2], FieldOr(f, 3));
        if (!time || !value) continue;
        data.history[f[0]].push_back({*time, std::move(*value)});
    }
    for (auto& [tag, points] : data.history) {
        // A stable sort keeps file order among points with the same time.
        std::ranges::stable_sort(points, {}, &THistPoint::time);
    }
}

// key, type, value
void LoadLive(const fs::path& file, TServerData& data) {
    for (const TFields& f : ReadTsv(file)) {
        if (f.size() < 2) continue;
        // A later row for the same key replaces the earlier value.
        if (auto value = ParseTypedValue(f[1], FieldOr(f, 2))) data.live[f[0]] = std::move(*value);
    }
}

// flow key, state key, lowest and highest state of a running pump
void LoadFlowRules(const fs::path& file, TServerData& data) {
    for (const TFields& f : ReadTsv(file)) {
        if (f.size() < 4) continue;
        const auto lo = ParseDouble(f[2]);
        const auto hi = ParseDouble(f[3]);
        if (lo && hi) data.flowRules.push_back(TFlowRule{f[0], f[1], *lo, *hi});
    }
}

// id, occurred, recovered, level, status code, status text, region,
// captions 1-3, infos 1-5, jump, document
void LoadAlarms(const fs::path& file, TServerData& data) {
    for (TFields f : ReadTsv(file)) {
        if (f.size() < 7) continue;
        // Optional columns beyond the seventh read as empty after the resize.
        f.resize(17);
        auto id = ParseInt64(f[0]);
        auto occurred = ParseTime(f[1]);
        // An empty recovered column means 0, an active alarm.
        auto recovered = f[2].empty() ? std::optional<int64_t>(0) : ParseTime(f[2]);
        auto level = ParseInt32(f[3]);
        auto code = ParseInt32(f[4]);
        auto region = ParseInt32(f[6]);
        if (!id || !occurred || !recovered || !level || !code || !region) continue;
        TAlarm a;
        a.id = *id;
        // TAlarm stores times in 32 bits.
        a.occurred = static_cast<uint32_t>(*occurred);
        a.recovered = static_cast<uint32_t>(*recovered);
        a.level = *level;
        a.statusCode = *code;
        a.statusText = f[5];
        a.region = *region;
        // Columns 7 to 9 are the captions, 10 to 14 the infos, then 15 the jump and 16 the
        // document.
        std::copy_n(f.begin() + 7, 3, a.captions.begin());
        std::copy_n(f.begin() + 10, 5, a.infos.begin());
        a.jump = f[15];
        a.document = f[16];
        data.alarms.push_back(std::move(a));
    }
}

// A photo file named relative to the data folder (no absolute path, no ".."), at most
// 16 MiB; nothing when it cannot be read.
std::vector<uint8_t> ReadPhoto(const fs::path& dir, const std::string& name) {
    const fs::path rel(name);
    if (name.empty() || rel.is_absolute()) return {};
    for (const fs::path& part : rel) {
        if (part == "..") return {};
    }
    std::ifstream in(dir / rel, std::ios::binary);
    std::vector<uint8_t> bytes;
    char buf[64 * 1024];
    // Stops once more than 16 MiB is collected; a missing file reads nothing and gives an empty
    // vector.
    while (bytes.size() <= (size_t{16} << 20) && in.read(buf, sizeof buf).gcount() > 0) {
        bytes.insert(bytes.end(), buf, buf + in.gcount());
    }
    return bytes.size() <= (size_t{16} << 20) ? bytes : std::vector<uint8_t>{};
}

// alarm id, comment number, time, user, text[, photo file: a photo comment]
void LoadComments(const fs::path& file, TServerData& data) {
    for (TFields f : ReadTsv(file)) {
        if (f.size() < 4) continue;
        f.resize(6);
        auto alarmId = ParseInt64(f[0]);
        auto id = ParseInt32(f[1]);
        auto time = ParseTime(f[2]);
        if (!alarmId || !id || !time) continue;
        auto alarm = std::ranges::find(data.alarms, *alarmId, &TAlarm::id);
        if (alarm == data.alarms.end()) continue;
        // The photo name is resolved from the folder of the comments file.
        std::vector<uint8_t> photo = ReadPhoto(file.parent_path(), f[5]);
        // Only rows whose photo column is empty are kept as text comments.
        if (!f[5].empty() && photo.empty()) continue;  // a photo that is not there
        // A photo comment stores no text.
        alarm->comments.push_back({*id, *time, f[3], photo.empty() ? f[4] : "", std::move(photo)});
    }
}

}  // namespace

std::optional<TValue> ParseTypedValue(std::string_view type, std::string_view text) {
    // An unknown type, or text that does not fit "d" or "i", ends in nullopt.
    if (type == "n") return TValue{};
    if (type == "s") return TValue{std::string(text)};
    if (type == "d") {
        if (auto d = ParseDouble(text)) return TValue{*d};
    }
    if (type == "i") {
        if (auto i = ParseInt32(text)) return TValue{*i};
    }
    return std::nullopt;
}

// Each file is optional; a missing one leaves its part of data empty or default.
TServerData LoadServerData(const fs::path& dir) {
    TServerData data;
    LoadUsers(dir / "users.tsv", data);
    LoadProjects(dir / "projects", data);
    data.filesRoot = dir / "files";
    LoadHistory(dir / "history.tsv", data);
    data.trendCatalogue = ReadTsv(dir / "trend.tsv");
    data.browseTable = ReadTsv(dir / "browse.tsv");
    LoadAlarms(dir / "alarms.tsv", data);
    LoadComments(dir / "comments.tsv", data);
    LoadLive(dir / "live.tsv", data);
    LoadFlowRules(dir / "pumps.tsv", data);
    return data;
}

}  // namespace krv::test
