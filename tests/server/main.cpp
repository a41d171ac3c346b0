// krv-testserver: the monitoring-server double as a stand-alone program, for
// trying the viewer by hand against a small data folder.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ServerDataLoader.h"
#include "TestServer.h"
#include "TsvFile.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: krv-testserver [--port N] [--bind ADDR] --data DIR\n");
    return 2;
}

int DefaultPort() {
    if (const char* env = std::getenv("KRV_PORT")) {
        if (auto port = krv::test::ParseInt32(env)) return *port;
    }
    return 9000;
}

}  // namespace

int main(int argc, char** argv) {
    int port = DefaultPort();
    std::string bind = "127.0.0.1";
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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

    // Block the stop signals before any thread starts so that only sigwait sees them.
    // A shell starts background jobs with SIGINT ignored, and an ignored signal
    // never reaches sigwait: restore the default first.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    krv::test::TTestServer server(krv::test::LoadServerData(dataDir));
    if (!server.Start(port, bind)) {
        std::fprintf(stderr, "krv-testserver: cannot listen on %s:%d\n", bind.c_str(), port);
        return 1;
    }
    std::printf("listening on %s:%d\n", bind.c_str(), server.Port());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
