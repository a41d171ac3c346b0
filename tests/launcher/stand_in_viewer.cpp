// A stand-in for KRVViewer in the launcher's tests: records its arguments and its KRV_PASS in
// $KRV_STANDIN_DIR/row<M>.txt, maps the shared block and writes its slot every 200 ms (from
// its options, Left moved by 1000), appends its slot to starts.log, and ends, writing row<M>.end, when the block asks all
// viewers to close. Ends by itself after a minute.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SharedBlock.h"
#include "SlotAccess.h"

int main(int argc, char** argv) {
    const char* dir = std::getenv("KRV_STANDIN_DIR");
    if (!dir) return 2;
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string slot, server, project, file, user, x = "0";
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& o = args[i];
        const std::string& v = args[i + 1];
        if (o == "-M") slot = v;
        if (o == "-SERVER") server = v;
        if (o == "-PROJ") project = v;
        if (o == "-FILE") file = v;
        if (o == "-USER") user = v;
        if (o == "-X") x = v;
    }
    const std::string base = std::string(dir) + "/row" + slot;
    std::ofstream(std::string(dir) + "/starts.log", std::ios::app) << slot << '\n';
    const char* pass = std::getenv("KRV_PASS");
    {
        std::ofstream out(base + ".tmp");
        for (const std::string& a : args) out << a << '\n';
        out << (pass ? "KRV_PASS=" + std::string(pass) : std::string("no KRV_PASS")) << '\n';
    }
    std::rename((base + ".tmp").c_str(), (base + ".txt").c_str());

    krv::TSlotValues values;
    values.server = server;
    values.project = project;
    values.file = file.empty() ? "moved.krv" : file;
    values.user = user;
    values.password = pass ? pass : "";
    values.x = std::atoi(x.c_str()) + 1000;
    values.y = -5;
    values.w = 640;
    values.h = 480;
    const int index = std::atoi(slot.c_str()) - 1;
    std::unique_ptr<krv::TSharedBlock> block;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (!block) block = krv::TSharedBlock::Open();
        if (block) {
            krv::WriteViewerSlot(block->Map(), index, values);
            if (krv::TerminateRequested(block->Map())) {
                std::ofstream(base + ".end") << "terminated\n";
                return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 1;
}
