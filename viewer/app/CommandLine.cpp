#include "CommandLine.h"

#include <cstdlib>
#include <cstring>

#include "IntText.h"

namespace krv {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine cl;
    for (size_t i = 0; i < args.size();) {
        const std::string opt = Upper(args[i]);
        const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
        int32_t* number = opt == "-M"   ? &cl.winId
                          : opt == "-X" ? &cl.x
                          : opt == "-Y" ? &cl.y
                          : opt == "-W" ? &cl.w
                          : opt == "-H" ? &cl.h
                                        : nullptr;
        std::optional<std::string>* text = opt == "-SERVER" ? &cl.server
                                           : opt == "-PROJ" ? &cl.project
                                           : opt == "-USER" ? &cl.user
                                           : opt == "-PASS" ? &cl.password
                                                            : nullptr;
        if (number) {
            *number = ReadIntPrefix(value);
        } else if (text) {
            *text = value;
        } else if (opt == "-FILE") {
            cl.file = value;
        } else {
            ++i;
            continue;
        }
        i += 2;
    }
    return cl;
}

std::optional<std::string> TakeEnvironmentPassword() {
    std::optional<std::string> pass;
    if (char* p = std::getenv("KRV_PASS")) {
        pass = p;
        // unsetenv only drops the pointer: the text would stay in the environment block
        // that /proc/<pid>/environ shows, so it is wiped where it lies.
        ::explicit_bzero(p, std::strlen(p));
    }
    ::unsetenv("KRV_PASS");
    return pass;
}

}  // namespace krv
