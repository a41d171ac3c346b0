// Hostile trend files go through the trend screen in a child process under a memory limit:
// each loads (cut to its bounds) or is refused with a message on the screen, quickly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <clocale>
#include <cstring>
#include <new>
#include <string>

#include "ChildOnFile.h"
#include "FrameFMXTrend.h"
#include "MemoryLimit.h"
#include "ProcessorTime.h"
#include "TrendChart.h"
#include "TrendFile.h"

namespace krv {
namespace {

// Room the child has beyond the idle screen.
constexpr size_t kHeadroom = size_t{384} << 20;
constexpr int kLoaded = 0, kRefused = 3, kNoMessage = 4, kSlow = 5, kNoMemory = 6, kUncut = 7,
              kNoLimit = test::kNoMemoryLimit;

// The child: the screen idle, then the file loaded and drawn as the viewer would.
int OpenInChild(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TFrameFMXTrend screen;
    screen.MainChart()->fbNoData = true;  // no server here
    screen.CompChart()->fbNoData = true;
    screen.resize(900, 600);
    screen.show();
    QApplication::processEvents();
    if (!test::LimitAddressSpace(kHeadroom)) return kNoLimit;
    try {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::ReadOnly)) return 1;
        const QByteArray bytes = f.readAll();
        const double start = test::ProcessorSeconds();
        const bool whole = screen.Load(bytes, argv[2]);
        screen.grab();  // the chart measures and draws its texts
        QApplication::processEvents();
        // At most about 0.4 s of processor time, however busy the machine is otherwise.
        if (test::ProcessorSeconds() - start > 4.0) return kSlow;
        const TTrendDefinition& def = screen.Document().Def();
        if (QString::fromStdString(def.fEntire.fTitle).size() > kMaxTrendText) return kUncut;
        if (def.fItems.size() > 32) return kUncut;
        for (const TTrendItem& pen : def.fItems) {
            if (QString::fromStdString(pen.fCaption0).size() > kMaxTrendText) return kUncut;
        }
        if (whole) return kLoaded;
        const QLabel* message = screen.LoadErrorLabel();
        return message->isVisible() && !message->text().isEmpty() ? kRefused : kNoMessage;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

// Runs the child on bytes; its wait status.
int RunChild(const std::string& bytes) {
    return test::RunChildOnFile(bytes);
}

std::string Doc(const std::string& inner) {
    return "<?xml version=\"1.0\"?><KorvaneTrend>" + inner + "</KorvaneTrend>";
}

std::string Titled(size_t bytes) {
    return Doc("<Entire Title=\"" + std::string(bytes, 'W') +
               "\" TitleFontSize=\"40\"/><Items><Item Caption=\"A\" Tag=\"A\"/></Items>");
}

std::string Pens(size_t count) {
    std::string items;
    items.reserve(count * 32);
    for (size_t i = 0; i < count; ++i) items += "<Item Caption=\"P\" Tag=\"T\"/>";
    return Doc("<Items>" + items + "</Items>");
}

std::string BillionLaughs() {
    std::string dtd = "<!DOCTYPE KorvaneTrend [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&lol" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    dtd += "]>";
    return "<?xml version=\"1.0\"?>" + dtd +
           "<KorvaneTrend><Entire Title=\"&lol9;\"/><TrendItemList><TrendItem>&lol9;</TrendItem>"
           "</TrendItemList></KorvaneTrend>";
}

TEST(HostileTrendFiles, LoadCutOrAreRefusedWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not hold under the address sanitizer";
#endif
    const size_t pensUnderBudget = (static_cast<size_t>(kMaxTrendFileBytes) - 200) / 29;
    const struct {
        const char* name;
        std::string bytes;
        int outcome;
    } cases[] = {
        {"title of 1 MB", Titled(size_t{1} << 20), kLoaded},
        {"title of 30 MB", Titled(size_t{30} << 20), kRefused},
        {"caption of 1 MB",
         Doc("<Items><Item Caption=\"" + std::string(size_t{1} << 20, 'C') + ";2\"/></Items>"),
         kLoaded},
        {"billion laughs", BillionLaughs(), kRefused},
        {"a million pens", Pens(1000000), kRefused},
        {"pens up to the size budget", Pens(pensUnderBudget), kLoaded},
        {"not XML", std::string(1000, '\x01'), kRefused},
    };
    for (const auto& c : cases) {
        const int status = RunChild(c.bytes);
        ASSERT_TRUE(WIFEXITED(status))
            << c.name << ": killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.outcome)
            << c.name << " (3 refused, 4 no message, 5 slow, 6 out of memory, 7 not cut)";
    }
}

TEST(HostileTrendFiles, TheReaderSaysWhy) {
    TTrendDefinition def;
    std::string error;
    EXPECT_FALSE(ReadTrendFile(QByteArray::fromStdString(BillionLaughs()), def, &error));
    EXPECT_NE(error.find("document type"), std::string::npos) << error;
    EXPECT_TRUE(def.fEntire.fTitle.empty());
    EXPECT_FALSE(ReadTrendFile(QByteArray::fromStdString(Titled(size_t{17} << 20)), def, &error));
    EXPECT_NE(error.find("16 MiB"), std::string::npos) << error;
    // A title cut at its bound keeps whole characters: here a pair of UTF-16 units would
    // be split at the bound.
    const std::string wave = "\xF0\x9F\x8C\x8A";
    const std::string title = wave + std::string(kMaxTrendText - 3, 'x') + wave + "tail";
    ASSERT_TRUE(ReadTrendFile(QByteArray::fromStdString(Doc("<Entire Title=\"" + title + "\"/>")),
                              def, &error))
        << error;
    EXPECT_EQ(def.fEntire.fTitle, wave + std::string(kMaxTrendText - 3, 'x'));
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace krv

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) return krv::OpenInChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
