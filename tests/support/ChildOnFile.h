#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace krv::test {

// Hostile files are opened by the test program itself in a process of its own, started
// afresh (a library with threads does not survive a fork): "<program> --open <file> args...".
// The program's main hands "--open" to its child code.

// Runs this program with "--open" on a temporary file holding bytes, and the arguments
// after it; the child's wait status, -1 when it could not run.
inline int RunChildOnFile(const std::string& bytes, const std::vector<std::string>& args = {}) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    char path[] = "/tmp/krv-hostile-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    int status = -1;
    if (written) {
        std::vector<std::string> words = {self, "--open", path};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) == 0)
            waitpid(pid, &status, 0);
    }
    unlink(path);
    return status;
}

}  // namespace krv::test
