// Runs of the launcher form against the stand-in viewer: argument lists and KRV_PASS, the
// copy-back of the slots each second, the stop through the terminate flag, and the cases
// that start nothing or fail to start.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "SharedBlock.h"

namespace krv::test {
namespace {

// The question text that closing the form asks while viewers are running.
const QString kStopRunning = QString::fromUtf8("実行中のKRVViewerを終了してもよろしいですか？");

// A missing file gives an empty vector.
std::vector<std::string> ReadLines(const std::filesystem::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Polls every 50 ms, running the event loop through qWait. Returns false once more than `ms`
// milliseconds have passed with the condition still false.
template <typename F>
bool WaitUntil(F cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(50);
    }
    return true;
}

class RunTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        qputenv("KRV_STANDIN_DIR", QByteArray::fromStdString(dir.Path().string()));
        form->fViewerProgram = QStringLiteral(KRV_STAND_IN_VIEWER);
    }
    void TearDown() override {
        FormTest::TearDown();
        qunsetenv("KRV_STANDIN_DIR");
    }
    std::filesystem::path Rec(int row, const char* ext) const {
        return dir.Path() / ("row" + std::to_string(row) + ext);
    }
    QToolButton* Execute() const { return form->findChild<QToolButton*>("tbtnExecute"); }
};

// Only the value "1" counts as ticked, so "0" and "true" start nothing. The Execute button
// unchecks itself, no shared block exists, and the grid stays editable.
TEST_F(RunTest, NoTickedRowStartsNothingAndCreatesNoBlock) {
    SetCell(1, 2, "0");
    SetCell(1, 3, "true");
    SetCell(2, 2, "srv");
    Execute()->click();
    EXPECT_FALSE(Execute()->isChecked());
    EXPECT_FALSE(form->BlockHeld());
    EXPECT_EQ(TSharedBlock::Open(), nullptr);
    EXPECT_TRUE(form->Grid()->Grid().Editing());
    QTest::qWait(300);
    EXPECT_FALSE(std::filesystem::exists(Rec(2, ".txt")));
}

TEST_F(RunTest, StartsOneViewerPerTickedRowCopiesSlotsBackAndStops) {
    // Set before the run; row 2 recording "no KRV_PASS" shows that the launcher's own value does
    // not reach a viewer.
    qputenv("KRV_PASS", "launchers-own");  // never passed on
    // Row 2: no password; row 5: every option, a quote in the server, a password.
    TLauncherTable t;
    t.rows[1] = {"1", "", "PRJ", "", "10", "", "", "", "", "", "note"};
    t.rows[4] = {"1",  "a\" -USER \"root", "P5", "F.krv", "7", "8", "900", "700",
                 "u5", "se cret",          "c"};
    t.rows[6] = {"0", "not", "started", "", "", "", "", "", "", "", ""};
    form->SetTable(t);
    form->FileSaveAsAccept(File("run.krvmv"));
    ASSERT_FALSE(form->HasDiff());

    Execute()->click();
    // The viewers are already started inside click(), so unsetting the variable here has no effect
    // on them.
    qunsetenv("KRV_PASS");
    ASSERT_TRUE(Execute()->isChecked());
    EXPECT_TRUE(form->BlockHeld());
    EXPECT_FALSE(form->Grid()->Grid().Editing());

    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::filesystem::exists(Rec(2, ".txt")) &&
                   std::filesystem::exists(Rec(5, ".txt"));
        },
        60000));
    // Only non-empty cells become options, in the order -SERVER, -PROJ, -FILE, -X, -Y, -W, -H,
    // -USER. The comment is never passed, and the password goes through KRV_PASS.
    EXPECT_EQ(ReadLines(Rec(2, ".txt")),
              (std::vector<std::string>{"-M", "2", "-PROJ", "PRJ", "-X", "10", "no KRV_PASS"}));
    // The server value containing quotes arrives as a single argument and does not add a second
    // -USER.
    EXPECT_EQ(ReadLines(Rec(5, ".txt")),
              (std::vector<std::string>{"-M", "5", "-SERVER", "a\" -USER \"root", "-PROJ", "P5",
                                        "-FILE", "F.krv", "-X", "7", "-Y", "8", "-W", "900", "-H",
                                        "700", "-USER", "u5", "KRV_PASS=se cret"}));
    EXPECT_FALSE(std::filesystem::exists(Rec(7, ".txt")));

    // The viewers' slots come back into their rows within the poll.
    ASSERT_TRUE(WaitUntil([&] { return Cell(5, 2) == "1010" && Cell(5, 5) == "1007"; }, 60000));
    EXPECT_EQ(Cell(4, 2), "moved.krv");
    EXPECT_EQ(Cell(6, 2), "-5");
    EXPECT_EQ(Cell(7, 5), "640");
    EXPECT_EQ(Cell(10, 5), "se cret");
    EXPECT_EQ(Cell(11, 2), "note") << "the comment is the launcher's own";
    EXPECT_EQ(Cell(2, 7), "not");
    // The copied-back slot values make the table differ from the saved file.
    EXPECT_TRUE(form->HasDiff());

    // Closing while running asks to stop; No keeps everything running.
    answer = false;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(questions.value(0), kStopRunning);
    EXPECT_TRUE(Execute()->isChecked());

    form->findChild<QAction*>("PmiStop")->trigger();
    EXPECT_FALSE(Execute()->isChecked());
    EXPECT_FALSE(form->BlockHeld());
    EXPECT_TRUE(form->Grid()->Grid().Editing());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::filesystem::exists(Rec(2, ".end")) &&
                   std::filesystem::exists(Rec(5, ".end"));
        },
        60000))
        << "the viewers saw the terminate request";
    EXPECT_EQ(TSharedBlock::Open(), nullptr) << "the block is released";
    // The run minimised the never-shown window; its first show must not run again.
    EXPECT_EQ(ReadLines(dir.Path() / "starts.log").size(), 2u);
}

// Stopping sets the terminate flag in the old block. The next run must create a new block whose
// flag is clear, so the new viewer is not stopped by the old run's flag.
TEST_F(RunTest, NewRunGetsAFreshBlock) {
    SetCell(1, 3, "1");
    Execute()->click();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(Rec(3, ".txt")); }, 60000));
    Execute()->click();  // stop: the flag is set in the old block
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(Rec(3, ".end")); }, 60000));
    std::filesystem::remove(Rec(3, ".txt"));
    std::filesystem::remove(Rec(3, ".end"));

    Execute()->click();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(Rec(3, ".txt")); }, 60000));
    QTest::qWait(1500);
    EXPECT_FALSE(std::filesystem::exists(Rec(3, ".end")))
        << "the new viewer was stopped by the old run's flag";
    auto block = TSharedBlock::Open();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Map().fSlot[0].fbDoTerm, 0);
    form->SendTerminateCmd();
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(Rec(3, ".end")); }, 60000));
}

TEST_F(RunTest, AViewerThatCannotStartIsReported) {
    form->fViewerProgram = File("no-such-viewer");
    SetCell(1, 4, "1");
    Execute()->click();
    EXPECT_TRUE(Execute()->isChecked()) << "the row counts as started";
    // A failed start is reported in the status bar with the row number.
    EXPECT_TRUE(form->statusBar()->currentMessage().contains("Row 4"));
    form->SendTerminateCmd();
}

}  // namespace
}  // namespace krv::test
