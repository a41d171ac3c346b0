// krv-testserver: the monitoring-server double as a stand-alone program, for
// trying the viewer by hand against a small data folder. Control commands come
// one per line on standard input.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "ControlCommands.h"
#include "HistoryRecord.h"
#include "ServerDataLoader.h"
#include "Stamps.h"
#include "TestServer.h"
#include "TsvFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// How much history --simulate records before it starts.
constexpr int64_t kHistorySeconds = 3600;

int Usage() {
    std::fprintf(stderr,
                 "usage: krv-testserver [--port N] [--bind ADDR] [--simulate] --data DIR\n");
    return 2;
}

int DefaultPort() {
    if (const char* env = std::getenv("KRV_PORT")) {
        if (auto port = krv::test::ParseInt32(env)) return *port;
    }
    return 9000;
}

void RunLine(krv::test::TTestServer& server, const std::string& line) {
    const std::string answer = krv::test::RunControlLine(server, line);
    if (answer.empty()) return;
    std::fprintf(answer.starts_with("error:") ? stderr : stdout, "%s\n", answer.c_str());
    std::fflush(stdout);
}

// Reads what standard input has; runs every complete line. False at its end.
bool ReadControl(krv::test::TTestServer& server, std::string& pending) {
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        // End of input (or a background job's terminal): the last line counts too.
        if (!pending.empty()) RunLine(server, pending);
        pending.clear();
        return false;
    }
    pending.append(chunk, static_cast<size_t>(n));
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
        RunLine(server, pending.substr(0, eol));
        pending.erase(0, eol + 1);
    }
    return true;
}

void Simulate(krv::test::TTestServer& server, int64_t tick) {
    std::map<std::string, krv::test::TValue> live;
    server.UpdateData([&live](const krv::test::TServerData& data) { live = data.live; });
    auto next = krv::test::SimulationStep(live, tick);
    if (!next.empty()) server.SetLive(next);
    // Now and then a new alarm, announced to its region.
    std::optional<krv::test::TAlarm> alarm;
    server.UpdateData([&](krv::test::TServerData& data) {
        alarm = krv::test::SimulatedAlarm(data, tick, krv::test::LocalWallClockNow());
        if (alarm) data.alarms.push_back(*alarm);
    });
    if (alarm) server.NotifyRegion(alarm->region);
    // What moved becomes history, so a trend of the present shows it.
    server.UpdateData([&next](krv::test::TServerData& data) {
        krv::test::RecordHistory(data, next, krv::test::LocalWallClockNow());
    });
}

}  // namespace

int main(int argc, char** argv) {
    int port = DefaultPort();
    std::string bind = "127.0.0.1";
    std::string dataDir;
    bool simulate = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--simulate") {
            simulate = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "--port") {
            auto p = krv::test::ParseInt32(value);
            if (!p) return Usage();
            port = *p;
        } else if (arg == "--bind") {
            bind = value;
        } else if (arg == "--data") {
            dataDir = value;
        } else {
            return Usage();
        }
    }
    std::error_code ec;
    if (dataDir.empty() || !std::filesystem::is_directory(dataDir, ec)) return Usage();

    // Block the stop signals before any thread starts so that only the signal
    // descriptor sees them. A shell starts background jobs with SIGINT ignored, and
    // an ignored signal is never queued: restore the default first.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // A background job reading its terminal gets EIO instead of being stopped.
    std::signal(SIGTTIN, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signals < 0) {
        std::perror("krv-testserver: signalfd");
        return 1;
    }

    krv::test::TServerData data = krv::test::LoadServerData(dataDir);
    if (simulate) {
        // The past hour of the moving values, so that a trend has history at once.
        const int64_t now = krv::test::LocalWallClockNow();
        krv::test::RecordSimulatedPast(data, now, kHistorySeconds);
        // The sample alarms as of the last hour.
        krv::test::ShiftAlarmsBefore(data, now, 600);
    }
    krv::test::TTestServer server(std::move(data));
    if (!server.Start(port, bind)) {
        std::fprintf(stderr, "krv-testserver: cannot listen on %s:%d\n", bind.c_str(), port);
        ::close(signals);
        return 1;
    }
    std::printf("listening on %s:%d\n", bind.c_str(), server.Port());
    std::fflush(stdout);

    std::string pending;
    pollfd fds[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int64_t tick = 0;
    auto nextTick = Clock::now() + std::chrono::seconds(1);
    for (;;) {
        int timeout = -1;
        if (simulate) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextTick - Clock::now());
            timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        for (pollfd& p : fds) p.revents = 0;
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) break;
        if (fds[1].revents != 0 && !ReadControl(server, pending)) fds[1].fd = -1;
        if (simulate && Clock::now() >= nextTick) {
            Simulate(server, tick++);
            nextTick += std::chrono::seconds(1);
        }
    }
    server.Stop();
    ::close(signals);
    return 0;
}
