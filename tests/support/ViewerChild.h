#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace krv::test {

// A viewer program started by a test as a child process, with an environment over the
// test's own; killed if the test leaves it running.
class TViewerChild {
public:
    TViewerChild(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string kv = *e;
            if (!env.contains(kv.substr(0, kv.find('=')))) envText.push_back(kv);
        }
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ~TViewerChild() {
        if (pid_ > 0 && !Ended()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
    }
    TViewerChild(const TViewerChild&) = delete;
    TViewerChild& operator=(const TViewerChild&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Ended() {
        if (ended_) return true;
        ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
        return ended_;
    }
    // Waits for the end; the wait status, or -1 after the timeout.
    int Wait(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!Ended()) {
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }
    // Sends SIGTERM and waits for the end; the wait status, or -1 after the timeout.
    int Terminate(std::chrono::milliseconds timeout) {
        if (!Ended()) ::kill(pid_, SIGTERM);
        return Wait(timeout);
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

}  // namespace krv::test
