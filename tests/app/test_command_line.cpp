// The viewer's command line and the integer reading it shares with the region file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "IntText.h"

namespace krv {
namespace {

struct TArgsCase {
    std::vector<std::string> args;
    TCommandLine want;
};

TCommandLine With(std::function<void(TCommandLine&)> f) {
    TCommandLine c;
    f(c);
    return c;
}

class CommandLineTable : public ::testing::TestWithParam<TArgsCase> {};

TEST_P(CommandLineTable, Parses) {
    const TCommandLine got = ParseCommandLine(GetParam().args);
    const TCommandLine& want = GetParam().want;
    EXPECT_EQ(got.winId, want.winId);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.w, want.w);
    EXPECT_EQ(got.h, want.h);
    EXPECT_EQ(got.server, want.server);
    EXPECT_EQ(got.project, want.project);
    EXPECT_EQ(got.user, want.user);
    EXPECT_EQ(got.password, want.password);
    EXPECT_EQ(got.file, want.file);
    EXPECT_EQ(got.help, want.help);
}

INSTANTIATE_TEST_SUITE_P(
    Args, CommandLineTable,
    ::testing::Values(
        TArgsCase{{}, TCommandLine{}},
        // Everything the launcher passes, in its order.
        TArgsCase{{"-M", "3",  "-SERVER", "srv", "-PROJ", "PRJ", "-FILE", "A.KRVE", "-X",    "-20",
                   "-Y", "30", "-W",      "800", "-H",    "600", "-USER", "op",     "-PASS", "pw"},
                  With([](TCommandLine& c) {
                      c.winId = 3, c.server = "srv", c.project = "PRJ", c.file = "A.KRVE";
                      c.x = -20, c.y = 30, c.w = 800, c.h = 600, c.user = "op", c.password = "pw";
                  })},
        // Options in any case; text values keep theirs.
        TArgsCase{{"-proj", "MixedCase", "-m", "2", "-Server", "Host"}, With([](TCommandLine& c) {
                      c.project = "MixedCase", c.winId = 2, c.server = "Host";
                  })},
        // An unknown option is skipped alone: the next argument is an option again.
        TArgsCase{{"-Q", "-M", "5", "stray"}, With([](TCommandLine& c) { c.winId = 5; })},
        // A last option without its value gets an empty one.
        TArgsCase{{"-USER"}, With([](TCommandLine& c) { c.user = ""; })},
        TArgsCase{{"-M"}, TCommandLine{}},
        // Integers: hexadecimal prefixes, trailing junk kept up to it, no digits 0.
        TArgsCase{
            {"-M", "$10", "-X", "0x1F", "-Y", "12px", "-W", "abc", "-H", " +101"},
            With([](TCommandLine& c) { c.winId = 16, c.x = 31, c.y = 12, c.w = 0, c.h = 101; })},
        // A value that looks like an option is still the value.
        TArgsCase{{"-PASS", "-M", "-M", "4"},
                  With([](TCommandLine& c) { c.password = "-M", c.winId = 4; })},
        // "--help" asks for the text where an option may stand; "-h" is the height.
        TArgsCase{{"-M", "2", "--HELP"}, With([](TCommandLine& c) { c.winId = 2, c.help = true; })},
        TArgsCase{{"-h", "200", "--help"}, With([](TCommandLine& c) { c.h = 200, c.help = true; })},
        TArgsCase{{"-USER", "--help"}, With([](TCommandLine& c) { c.user = "--help"; })}));

TEST(EnvironmentPassword, IsTakenOnceAndLeavesTheEnvironment) {
    setenv("KRV_PASS", "secret", 1);
    EXPECT_EQ(TakeEnvironmentPassword(), "secret");
    EXPECT_EQ(std::getenv("KRV_PASS"), nullptr);
    EXPECT_EQ(TakeEnvironmentPassword(), std::nullopt);
    setenv("KRV_PASS", "", 1);
    EXPECT_EQ(TakeEnvironmentPassword(), "") << "an empty password is still given";
}

std::string ProcEnviron() {
    std::ifstream in("/proc/self/environ", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs in a child started with KRV_PASS in its first environment (see below).
TEST(EnvironmentPasswordChild, IsWipedFromProcEnviron) {
    if (!std::getenv("KRV_TEST_ENVIRON_CHILD")) GTEST_SKIP() << "run by the test below";
    const std::string secret = "s3cret-in-environ";
    ASSERT_NE(ProcEnviron().find(secret), std::string::npos);
    EXPECT_EQ(TakeEnvironmentPassword(), secret);
    EXPECT_EQ(ProcEnviron().find(secret), std::string::npos);
}

TEST(EnvironmentPassword, IsWipedFromProcEnviron) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char arg0[] = "child";
        char filter[] = "--gtest_filter=EnvironmentPasswordChild.IsWipedFromProcEnviron";
        char* argv[] = {arg0, filter, nullptr};
        char pass[] = "KRV_PASS=s3cret-in-environ";
        char child[] = "KRV_TEST_ENVIRON_CHILD=1";
        char* envp[] = {pass, child, nullptr};
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) ::dup2(quiet, 1);
        ::execve("/proc/self/exe", argv, envp);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct TIntCase {
    std::string text;
    int32_t prefix;
    std::optional<int32_t> whole;
};

class IntTextTable : public ::testing::TestWithParam<TIntCase> {};

TEST_P(IntTextTable, ReadsPrefixAndWhole) {
    EXPECT_EQ(ReadIntPrefix(GetParam().text), GetParam().prefix);
    EXPECT_EQ(ReadWholeInt(GetParam().text), GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IntTextTable,
    ::testing::Values(TIntCase{"42", 42, 42}, TIntCase{"-7", -7, -7}, TIntCase{"+7", 7, 7},
                      TIntCase{"", 0, std::nullopt}, TIntCase{"-", 0, std::nullopt},
                      TIntCase{"x1", 0, std::nullopt}, TIntCase{"7 ", 7, std::nullopt},
                      TIntCase{" 7", 7, 7}, TIntCase{"$ff", 255, 255}, TIntCase{"0XfF", 255, 255},
                      TIntCase{"-$10", -16, -16}, TIntCase{"$FFFFFFFF", -1, -1},
                      TIntCase{"$", 0, std::nullopt}, TIntCase{"0x", 0, std::nullopt},
                      TIntCase{"2147483647", 2147483647, 2147483647},
                      TIntCase{"-2147483648", INT32_MIN, INT32_MIN},
                      // Overflow stops before the digit that would not fit.
                      TIntCase{"2147483648", 214748364, std::nullopt},
                      TIntCase{"3.5", 3, std::nullopt}));

}  // namespace
}  // namespace krv
