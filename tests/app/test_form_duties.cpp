// The main form after login: the launcher's slot, alarm alerts, logout, help, keyboard.
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include "FakeXdgOpen.h"
#include "FormFixture.h"
#include "KRVComm.h"
#include "KeyboardOffset.h"
#include "RegionRegistration.h"
#include "SlotAccess.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// Runs each test on the shared form fixture and adds the argument list a launcher passes, so the
// tests differ only in the slot number given after -M.
class FormDuties : public FormFixture {
protected:
    // The slot arrives as text and counts from one: "3" is read back at block index 2 and "2" at
    // index 1. The other arguments are the values the launcher expects to find in that slot.
    std::vector<std::string> LauncherArgs(const char* slot) const {
        // As the launcher builds it: slot, then the non-empty cells in their order.
        return {"-M", slot, "-SERVER", "127.0.0.1", "-PROJ", "PRJ", "-FILE", "SUB.KRVE", "-X", "40",
                "-Y", "50", "-W",      "640",       "-H",    "480", "-USER", "operator"};
    }
};

// The launcher's block is created before the form starts; NoLauncherBlockStillLogsIn shows the
// form maps no block when none exists.
TEST_F(FormDuties, ALaunchedViewerWritesItsSlotEverySecondAndClosesOnRequest) {
    auto launcher = TSharedBlock::Create(blockName);
    ASSERT_NE(launcher, nullptr);
    Make(LauncherArgs("3"), "pass");
    ASSERT_EQ(WaitLogin(), true) << TakeErrorBoxes().join("|").toStdString();
    // When -M names a slot, both the start-up screen and the -FILE document are opened, in that
    // order.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"STARTUP.KRVE=startup screen", "SUB.KRVE=sub screen"}));

    TSlotValues slot;
    // Each TakeDirtySlot call takes the slot's written mark, so it is true again only after a new
    // write. The login's own first tick already wrote every field, the password included.
    ASSERT_TRUE(TakeDirtySlot(launcher->Map(), 2, slot)) << "written by the login's own tick";
    EXPECT_EQ(slot,
              (TSlotValues{"127.0.0.1", "PRJ", "SUB.KRVE", "operator", "pass", 40, 50, 640, 480}));
    // Neighbouring slots and the last index stay unmarked, because the form writes only its own
    // slot.
    for (int other : {0, 1, 3, 15}) EXPECT_FALSE(TakeDirtySlot(launcher->Map(), other, slot));

    // The user moves the window; the next tick tells the launcher.
    form->move(70, 80);
    // Moving the window changes nothing at once; the new position reaches the slot with the next
    // tick, so the test polls for the mark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TakeDirtySlot(launcher->Map(), 2, slot); }, 60000));
    EXPECT_EQ(slot.x, 70);
    EXPECT_EQ(slot.y, 80);

    // A terminate request put into the block by the launcher closes the window, and the form drops
    // its region connection.
    RequestTerminate(launcher->Map());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 60000));
    EXPECT_EQ(form->RegionComm(), nullptr);
}

// Without -M no block is mapped and -FILE is ignored, so only the start-up screen is shown.
TEST_F(FormDuties, WithoutMinusMNoSlotAndNoDocumentFromMinusFile) {
    auto launcher = TSharedBlock::Create(blockName);
    std::vector<std::string> args = LoginArgs();
    args.push_back("-FILE");
    args.push_back("SUB.KRVE");
    Make(args);
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_FALSE(form->SharedBlockOpen());
    // 1200 ms covers more than one one-second tick, so a writer that ran would have marked some
    // slot.
    QTest::qWait(1200);
    TSlotValues slot;
    for (int i = 0; i < kSlotCount; ++i) EXPECT_FALSE(TakeDirtySlot(launcher->Map(), i, slot));
    EXPECT_EQ(shown, std::vector<std::string>{"STARTUP.KRVE=startup screen"});
}

// Without a launcher block the form still logs in and opens -FILE; it simply runs without a slot.
TEST_F(FormDuties, NoLauncherBlockStillLogsIn) {
    Make(LauncherArgs("1"), "pass");
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_FALSE(form->SharedBlockOpen());
    EXPECT_EQ(form->CurrentFile(), "SUB.KRVE");
}

// Slot 17 lies past every index these tests check, so the form maps no block even though one
// exists.
TEST_F(FormDuties, ASlotNumberOutOfRangeHasNoSlot) {
    auto launcher = TSharedBlock::Create(blockName);
    Make(LauncherArgs("17"), "pass");
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_FALSE(form->SharedBlockOpen());
}

TEST_F(FormDuties, NotificationsWithinASecondGiveOneAlert) {
    int beeps = 0, marks = 0;
    hooks.beep = [&] { ++beeps; };
    hooks.alarmMark = [&] { ++marks; };
    server.Data().keepAliveMs = 0;
    Make(LoginArgs());
    ASSERT_EQ(WaitLogin(), true);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    // Both in one write, so that no tick can come between them however slow the machine.
    std::vector<uint8_t> both = test::RegionNotification(3);
    const std::vector<uint8_t> seven = test::RegionNotification(7);
    both.insert(both.end(), seven.begin(), seven.end());
    server.PushRegionRaw(both);
    ASSERT_TRUE(QTest::qWaitFor([&] { return beeps > 0; }, 60000));
    // Another 1200 ms after the first beep shows that the second notice brought no alert: two
    // notices in one tick give one beep and one alarm mark.
    QTest::qWait(1200);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(marks, 1);
    EXPECT_FALSE(form->RegionComm()->fbAlarm);
    // A notification after that tick alerts again, so notices are joined only within the same
    // second.
    server.NotifyRegion(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return beeps == 2; }, 60000));
}

TEST_F(FormDuties, AProjectWithoutRegionsNeverAlerts) {
    int beeps = 0;
    hooks.beep = [&] { ++beeps; };
    // Without SYSTEM.REGION the form opens no region connection, so no notification can reach it,
    // whatever its number.
    std::filesystem::remove(serverProject / "SYSTEM.REGION");
    Make(LoginArgs());
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_EQ(form->RegionComm(), nullptr);
    EXPECT_TRUE(server.WaitForRegionConnections(0, 60s));
    server.NotifyRegion(999999);
    QTest::qWait(1200);
    EXPECT_EQ(beeps, 0);
}

TEST_F(FormDuties, LogoutDropsTheRegionsStopsTheSlotAndRestoresTheFields) {
    int cleared = 0, menuCleared = 0;
    hooks.clearScreens = [&] { ++cleared; };
    hooks.clearMenu = [&] { ++menuCleared; };
    auto launcher = TSharedBlock::Create(blockName);
    Make(LauncherArgs("2"), "pass");
    ASSERT_EQ(WaitLogin(), true);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    // Text typed into a field but never saved must not survive the logout.
    Find<QLineEdit>("edServer")->setText("typed but not saved");

    Find<QToolButton>("btnLogout")->click();
    EXPECT_EQ(form->RegionComm(), nullptr);
    EXPECT_TRUE(server.WaitForRegionConnections(0, 60s));
    EXPECT_EQ(Find<QTabWidget>("TabControl1")->currentWidget(), Find<QWidget>("tiLogin"));
    EXPECT_TRUE(Find<QWidget>("Panel1")->isHidden());
    EXPECT_EQ(Find<QLineEdit>("edServer")->text(), "") << "the stored field";
    EXPECT_EQ(Find<QLineEdit>("edPasswd")->text(), "") << "the password is typed again";
    EXPECT_GE(cleared, 1);
    EXPECT_EQ(menuCleared, 1);
    EXPECT_FALSE(form->SharedBlockOpen());

    // The slot keeps its last values; nothing more is written.
    TSlotValues slot;
    // Drains any mark left from before the logout. After that, 1300 ms, longer than a tick, must
    // bring no new write.
    TakeDirtySlot(launcher->Map(), 1, slot);
    QTest::qWait(1300);
    EXPECT_FALSE(TakeDirtySlot(launcher->Map(), 1, slot));
    // The slot's last values can still be read from the block after the logout.
    EXPECT_EQ(ReadSlot(launcher->Map(), 1).project, "PRJ");

    // A later login maps the block again and restarts the writer.
    Find<QLineEdit>("edSystem")->setText("PRJ");
    Find<QLineEdit>("edServer")->setText("127.0.0.1");
    Find<QLineEdit>("edUser")->setText("operator");
    Find<QLineEdit>("edPasswd")->setText("pass");
    Find<QToolButton>("sbLogin")->click();
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return TakeDirtySlot(launcher->Map(), 1, slot); }, 60000));
}

TEST_F(FormDuties, HelpOpensThePdfBesideTheProgram) {
    // The desktop opener sits in its own bin folder and exits with 0.
    test::TFakeXdgOpen desktop(dir.Path() / "bin", 0);
    Make({});
    Find<QToolButton>("btnHelp")->click();
    const QString pdf = QString::fromStdString((dir.Path() / "program" / "KRVViewer.pdf").string());
    // Before the guide exists, Help names the missing file by its full path beside the program.
    EXPECT_EQ(TakeErrorBoxes(),
              QStringList{"Cannot open file \"" + pdf + "\". No such file or directory"});
    // Once the file exists, the second help button hands its path to the desktop opener.
    std::ofstream(pdf.toStdString()) << "%PDF";
    Find<QToolButton>("sbHelp2")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop.Opened().empty(); }, 60000));
    // The short wait lets the opener finish writing before the whole line, path plus newline, is
    // compared.
    QTest::qWait(50);
    EXPECT_EQ(desktop.Opened(), pdf.toStdString() + "\n");
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
}

// Help when nothing opens the guide: no xdg-open, or xdg-open finds no program for PDF
// files or that program fails. The message names the file.
TEST_F(FormDuties, HelpSaysSoWhenNoProgramOpensTheGuide) {
    // The guide exists in every case, so each message comes from the opener and not from a missing
    // file.
    const QString pdf = QString::fromStdString((dir.Path() / "program" / "KRVViewer.pdf").string());
    std::ofstream(pdf.toStdString()) << "%PDF";
    const struct {
        std::optional<int> exitCode;
        const char* why;
    } cases[] = {
        {std::nullopt, "No program that opens PDF files was found."},
        {3, "No program that opens PDF files was found."},
        {4, "The program for PDF files could not open it."},
    };
    Make({});
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own bin folder, so the next case cannot find an earlier opener. No
        // exit code means there is no opener at all.
        test::TFakeXdgOpen desktop(dir.Path() / ("bin" + std::to_string(n++)), c.exitCode);
        Find<QToolButton>("btnHelp")->click();
        QStringList boxes;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // TakeErrorBoxes empties what it reads, so each poll appends what it took.
                boxes << TakeErrorBoxes();
                return !boxes.isEmpty();
            },
            60000));
        EXPECT_EQ(boxes, QStringList{"Cannot open file \"" + pdf + "\". " + c.why});
    }
}

TEST_F(FormDuties, TheKeyboardLiftsTheFocusedEditAndLetsItDownAgain) {
    Make({});
    QTest::qWait(50);
    auto* pwd = Find<QLineEdit>("edPasswd");
    pwd->setFocus();
    auto* bar = Find<QScrollArea>("VertScrollBox1")->verticalScrollBar();
    // The bottom edge of the password field, in the form's coordinates.
    const int bottom = pwd->mapTo(form.get(), QPoint(0, pwd->height())).y();
    // The keyboard's top lies 30 px above that edge and covers the field by 30, so the scroll area
    // moves down by 30.
    form->SetKeyboardRect(QRectF(0, bottom - 30, form->width(), form->height() - (bottom - 30)));
    EXPECT_EQ(bar->value(), 30);
    // This keyboard starts 10 px below the field and covers nothing, so the offset returns to 0.
    form->SetKeyboardRect(QRectF(0, bottom + 10, form->width(), 100));
    EXPECT_EQ(bar->value(), 0) << "not covered: no offset";
    form->SetKeyboardRect(QRectF(0, bottom - 30, form->width(), form->height() - (bottom - 30)));
    // An empty rectangle means the keyboard is gone, and the lift is undone.
    form->SetKeyboardRect(QRectF());
    EXPECT_EQ(bar->value(), 0);
}

// One row of the offset table: the focused box, the keyboard box, and the expected lift, which is
// empty when there is none.
struct TOffsetCase {
    TBox focused, keyboard;
    std::optional<double> offset;
};

class OffsetTable : public ::testing::TestWithParam<TOffsetCase> {};

TEST_P(OffsetTable, LiftsByTheOverlap) {
    EXPECT_EQ(KeyboardOffset(GetParam().focused, GetParam().keyboard), GetParam().offset);
}

// Boxes are left, top, right, bottom. A field ending at 530 over a keyboard starting at 400 lifts
// by 530 - 400 = 130. No lift for: a field above the keyboard, a field whose bottom just touches
// 400, a field sideways clear of a keyboard starting at x 300, or an empty keyboard.
INSTANTIATE_TEST_SUITE_P(
    Boxes, OffsetTable,
    ::testing::Values(TOffsetCase{{10, 500, 200, 530}, {0, 400, 800, 640}, 130.0},
                      TOffsetCase{{10, 100, 200, 130}, {0, 400, 800, 640}, std::nullopt},
                      TOffsetCase{{10, 380, 200, 400}, {0, 400, 800, 640}, std::nullopt},
                      TOffsetCase{{10, 500, 200, 530}, {300, 400, 800, 640}, std::nullopt},
                      TOffsetCase{{10, 500, 200, 530}, {}, std::nullopt}));

// With 640 and 640, a third argument of 400 gives 880; content already ending at 1000 stays at
// 1000; a third argument of 0 leaves 640.
TEST(LiftedContent, GrowsSoTheOffsetCanBeScrolled) {
    EXPECT_EQ(LiftedContentBottom(640, 640, 400), 880);
    EXPECT_EQ(LiftedContentBottom(1000, 640, 400), 1000);
    EXPECT_EQ(LiftedContentBottom(640, 640, 0), 640);
}

}  // namespace
}  // namespace krv
