/*
 * Reads the viewer's launch options and supplies the help text. ParseCommandLine matches each
 * argument against the known options without regard to case. A matched option takes the next
 * argument as its value, whatever it looks like, and unknown arguments are skipped one at a time.
 * TakeEnvironmentPassword takes the password from KRV_PASS, wipes its text and removes the
 * variable.
 */
#include "CommandLine.h"

#include <cstdlib>
#include <cstring>

#include "IntText.h"

namespace krv {

namespace {

// Only ASCII letters change; other bytes pass through unchanged.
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
        // The last argument gets an empty value; i += 2 then passes the end and the loop stops.
        const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
        // Values are taken blindly: "-user -pass x" sets user to "-pass", and then x, which is
        // unknown, is skipped.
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
        // An option given twice keeps its last value.
        if (number) {
            *number = ReadIntPrefix(value);
        } else if (text) {
            *text = value;
        } else if (opt == "-FILE") {
            cl.file = value;
        } else {
            // Not "-H": that is the window height.
            if (opt == "--HELP") cl.help = true;
            ++i;
            continue;
        }
        // A matched option consumes its value as well.
        i += 2;
    }
    return cl;
}

// Every option listed here is one that ParseCommandLine reads.
const char* HelpText() {
    return "usage: KRVViewer [-SERVER HOST] [-PROJ PROJECT] [-USER USER] [-PASS PASSWORD]\n"
           "                 [-M SLOT] [-FILE DOCUMENT] [-X N] [-Y N] [-W N] [-H N]\n"
           "\n"
           "Logs in to a monitoring server and shows the project's screens. Options are\n"
           "case-insensitive and take the next argument as their value.\n"
           "\n"
           "  -SERVER HOST   server address (also written into the login form)\n"
           "  -PROJ ID       project id; without it the login form waits for the user\n"
           "  -USER NAME     user name\n"
           "  -PASS TEXT     password (visible to other local users: prefer KRV_PASS)\n"
           "  -M SLOT        the launcher's slot number, 1 to 16\n"
           "  -FILE DOC      document opened after the login (only with -M)\n"
           "  -X N, -Y N     window position (-999: left as it is)\n"
           "  -W N, -H N     window size (used when greater than 100)\n"
           "  --help         this text\n"
           "\n"
           "Environment:\n"
           "  KRV_PASS       the password when -PASS is not given (removed after reading)\n"
           "  KRV_PORT       server port (default 9000)\n"
           "  KRV_DEBUG=1    diagnostic lines on standard error\n"
           "\n"
           "Files (DOCS is the user's Documents folder, ~/Documents by default):\n"
           "  DOCS/KRVViewer/KRVViewer.ini       login fields and the menu orientation\n"
           "  DOCS/KRVViewer/Projects/PROJECT/   the downloaded project, unpacked\n"
           "  ~/.config/ozt/Korvane/Config.ini   fallback server and login of table queries\n"
           "  KRVViewer.pdf beside the program   the operator's guide (Help, ?)\n";
}

// Holds the password if KRV_PASS was set; the variable is removed either way.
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
