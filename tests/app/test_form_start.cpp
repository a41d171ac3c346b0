// The main form from start to login: components, login forms, command line, messages.
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "AlarmSound.h"
#include "FormFixture.h"
#include "FrameBytes.h"
#include "IniFile.h"
#include "KRVComm.h"
#include "ViewerMutex.h"
#include "ZipBuilder.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// Gives the FormFixture's form, server double and helpers a suite name for the start-up tests and
// adds nothing of its own.
class FormStart : public FormFixture {};

// With an empty command line, checks that the designed object names exist, that each screen sits
// inside its tab, and that the form stays idle on the login tab without contacting the server.
TEST_F(FormStart, ComponentsCarryTheirNamesAndAStartWithoutArgumentsWaits) {
    Make({});
    for (const char* name :
         {"Panel1",        "sbMaster",    "sbPrior",    "sbAlarm",        "btnLogout",
          "sbHelp2",       "TabControl1", "tiLogin",    "tiJPG",          "tiTrend",
          "tiGrid",        "tiEdit",      "tiAlarm",    "LayServer",      "LayProject",
          "LayCustomer",   "LayUser",     "LayPwd",     "edServer",       "edSystem",
          "edCustomer",    "edUser",      "edPasswd",   "btnSysInfo",     "sbLogin",
          "AniIndicator1", "btnHelp",     "MultiView1", "VertScrollBox1", "MainLayout1",
          "Panel0",        "Timer1"}) {
        // findChild searches recursively, so a name anywhere under the form counts; the name is
        // streamed into the failure so the missing one is reported.
        EXPECT_NE(form->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
    }
    // The login tab's buttons, the logout button and the side menu's header buttons.
    for (const char* name : {"sbLogin", "btnSysInfo", "btnLogout", "sbBack", "sbEnd"}) {
        // These five buttons must share one ButtonText colour in their palettes.
        EXPECT_EQ(Find<QToolButton>(name)->palette().color(QPalette::ButtonText),
                  QColor(0x00, 0xAF, 0xEC))
            << name;
    }
    // The screens are made with the form, each on its tab.
    for (const auto& [screen, tab] :
         {std::pair{"TFrameAlarm1", "tiAlarm"}, std::pair{"TFrameGrid1", "tiGrid"},
          std::pair{"FrameFMXTrend1", "tiTrend"}, std::pair{"fEdit", "tiEdit"}}) {
        auto* w = Find<QWidget>(screen);
        ASSERT_NE(w, nullptr) << screen;
        // isAncestorOf proves the screen lives inside its tab page, not merely somewhere under the
        // form.
        EXPECT_TRUE(Find<QWidget>(tab)->isAncestorOf(w)) << screen;
    }
    // Lets any work queued on the event loop run before the idle state is checked; a login started
    // there would show up as a server request.
    QTest::qWait(100);
    EXPECT_EQ(Find<QTabWidget>("TabControl1")->currentWidget(), Find<QWidget>("tiLogin"));
    // Panel1 stays hidden until a login succeeds; the command-line test sees it shown after
    // WaitLogin.
    EXPECT_TRUE(Find<QWidget>("Panel1")->isHidden());
    EXPECT_EQ(Find<QLineEdit>("edPasswd")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->windowTitle(), "KRVViewer");
    // No request at all has reached the server double.
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(spy->count(), 0);
    // Every start writes the settings file.
    EXPECT_TRUE(IniText().starts_with("\xEF\xBB\xBF[SECTION]"));
}

// The btnSysInfo button toggles between the full form and a simple one that hides server, customer
// and project but keeps the user row; the state and the server text carry over into the next form.
TEST_F(FormStart, StoredServerChoosesTheSimpleForm) {
    Make({});
    auto* sysInfo = Find<QToolButton>("btnSysInfo");
    EXPECT_EQ(sysInfo->text(), "簡易");
    EXPECT_FALSE(Find<QWidget>("LayServer")->isHidden());
    // A server is entered before switching so the second form has a stored server to show.
    Find<QLineEdit>("edServer")->setText("srv");
    sysInfo->click();
    EXPECT_EQ(sysInfo->text(), "詳細");
    EXPECT_TRUE(Find<QWidget>("LayServer")->isHidden());
    EXPECT_TRUE(Find<QWidget>("LayCustomer")->isHidden());
    EXPECT_TRUE(Find<QWidget>("LayProject")->isHidden());
    EXPECT_FALSE(Find<QWidget>("LayUser")->isHidden());
    // The first form is destroyed before a second one is made from the same settings, so whatever
    // the second shows came from what the first stored.
    form.reset();

    Make({});
    // The second form starts in the simple state, with the caption "詳細" and LayServer hidden.
    EXPECT_EQ(Find<QToolButton>("btnSysInfo")->text(), "詳細");
    EXPECT_EQ(Find<QLineEdit>("edServer")->text(), "srv");
    EXPECT_TRUE(Find<QWidget>("LayServer")->isHidden());
}

// A clipboard text ending in CR LF pastes into edUser as the bare name, with the line break
// dropped.
TEST_F(FormStart, PastedLineBreaksLeaveTheUserNameAlone) {
    Make({});
    auto* user = Find<QLineEdit>("edUser");
    QGuiApplication::clipboard()->setText("operator\r\n");
    user->setFocus();
    user->paste();
    EXPECT_EQ(user->text(), "operator");
}

// LoginArgs supplies the fixture's server, project, user and password, and X, Y, W and H place and
// size the window.
TEST_F(FormStart, CommandLineLogsInPlacesTheWindowAndOpensTheStartupScreen) {
    std::vector<std::string> args = LoginArgs();
    for (const char* a : {"-X", "15", "-Y", "25", "-W", "700", "-H", "100"}) args.push_back(a);
    Make(args);
    // If the login fails, the collected error boxes are joined into the failure message so the
    // cause is visible.
    ASSERT_EQ(WaitLogin(), true) << TakeErrorBoxes().join("|").toStdString();
    EXPECT_EQ(form->pos(), QPoint(15, 25));
    EXPECT_EQ(form->size(), QSize(700, 640)) << "a height of 100 leaves the designed one";
    EXPECT_FALSE(Find<QWidget>("Panel1")->isHidden());
    // After login the window title becomes the caption from the project's menu file.
    EXPECT_EQ(form->windowTitle(), "北工場");
    // Exactly one screen was shown, the startup entry from the menu.
    EXPECT_EQ(shown, std::vector<std::string>{"STARTUP.KRVE=startup screen"});
    EXPECT_EQ(Find<QTabWidget>("TabControl1")->currentWidget(), Find<QWidget>("tiEdit"));
    // The global authority list holds the user's three values in the order the server gave them.
    EXPECT_EQ(gAuthList, (std::vector<int32_t>{3, 7, 10}));
    ASSERT_NE(form->RegionComm(), nullptr);
    // The form keeps a region connection, and the server double sees it open within 60 s.
    EXPECT_TRUE(server.WaitForRegionConnections(1, 60s));
    const TIniFile ini = TIniFile::Parse(IniText());
    // The stored region list puts a comma after each id, including the last.
    EXPECT_EQ(ini.ReadString("ALARM", "REGION"), "3,7,");
    EXPECT_EQ(Find<QLineEdit>("edPasswd")->text(), "pass");
    // A depth of zero means the login released the viewer mutex when it finished.
    EXPECT_EQ(ViewerMutex().Depth(), 0);
    EXPECT_FALSE(form->SharedBlockOpen()) << "no -M";
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
}

// Blanks and tabs around server, project and user are trimmed for the login, so the project folder
// is PRJ, while edSystem still holds the untrimmed argument.
TEST_F(FormStart, TrimmedProjectIdNamesTheFolder) {
    Make({"-SERVER", " 127.0.0.1 ", "-PROJ", "  PRJ\t", "-USER", "operator ", "-PASS", "pass"});
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_EQ(form->ProjectDir(),
              (dir.Path() / "Documents" / "KRVViewer" / "Projects" / "PRJ").string());
    EXPECT_EQ(Find<QLineEdit>("edSystem")->text(), "  PRJ\t") << "the edit keeps what was given";
}

// One password-source case: the -PASS arguments to append, the environment password to start with
// (none when empty), and whether the login must succeed.
struct TPassCase {
    std::string label;
    std::vector<std::string> passArgs;
    std::optional<std::string> env;
    bool ok;
};

class FormPassword : public FormFixture, public ::testing::WithParamInterface<TPassCase> {};

// The cases show that -PASS is used whenever given, the environment only without it, and that
// neither source fails with code 1001.
TEST_P(FormPassword, MinusPassWinsOverTheEnvironment) {
    std::vector<std::string> args = {"-SERVER", "127.0.0.1", "-PROJ", "PRJ", "-USER", "operator"};
    args.insert(args.end(), GetParam().passArgs.begin(), GetParam().passArgs.end());
    // Make receives the case's environment password, or std::nullopt for none.
    Make(args, GetParam().env);
    ASSERT_EQ(WaitLogin(), GetParam().ok);
    const QStringList boxes = TakeErrorBoxes();
    if (GetParam().ok) {
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_EQ(Find<QLineEdit>("edPasswd")->text(), "pass");
    } else {
        EXPECT_EQ(boxes, QStringList{"ProjectID/UserID/Passwrd Incorrect errcode =1001"});
    }
}

// Each label names its instance, so labels must be unique and valid in test names.
INSTANTIATE_TEST_SUITE_P(
    Sources, FormPassword,
    ::testing::Values(TPassCase{"Environment", {}, "pass", true},
                      TPassCase{"CommandLine", {"-PASS", "pass"}, "wrong", true},
                      TPassCase{"CommandLineWins", {"-PASS", "wrong"}, "pass", false},
                      TPassCase{"Neither", {}, std::nullopt, false}),
    [](const auto& info) { return info.param.label; });

TEST_F(FormStart, AMenuLineWithoutATabEndsTheLoginWithTheLineShown) {
    WriteServerFile("SYSTEM.KRVMENU", "KRVMENU\tPlant\nStart\tSTARTUP.KRVE\nBroken entry\n");
    Make(LoginArgs());
    ASSERT_EQ(WaitLogin(), false);
    const QString menu = QString::fromStdString(
        (dir.Path() / "Documents/KRVViewer/Projects/PRJ/SYSTEM.KRVMENU").string());
    EXPECT_EQ(TakeErrorBoxes(),
              QStringList{"Menu file \"" + menu + "\", line 3 has no tab: Broken entry"});
    EXPECT_EQ(Find<QTabWidget>("TabControl1")->currentWidget(), Find<QWidget>("tiLogin"));
    EXPECT_TRUE(Find<QWidget>("Panel1")->isHidden());
    // No region connection is kept after the failed login.
    EXPECT_EQ(form->RegionComm(), nullptr);
}

// A project unknown to the server fails with code 1002; the form re-enables itself, and a second
// login started with sbLogin then succeeds.
TEST_F(FormStart, FailedLoginShowsTheMessageAndKeepsTheLoginTab) {
    Make({"-SERVER", "127.0.0.1", "-PROJ", "NOPE", "-USER", "operator", "-PASS", "pass"});
    ASSERT_EQ(WaitLogin(), false);
    EXPECT_EQ(TakeErrorBoxes(), QStringList{"ProjectID/UserID/Passwrd Incorrect errcode =1002"});
    EXPECT_EQ(Find<QTabWidget>("TabControl1")->currentWidget(), Find<QWidget>("tiLogin"));
    // While a login runs, the tab control is disabled and the indicator shown, as the download
    // test checks; both must be restored here.
    EXPECT_TRUE(Find<QTabWidget>("TabControl1")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("Panel1")->isHidden());
    EXPECT_TRUE(Find<QWidget>("AniIndicator1")->isHidden());
    EXPECT_EQ(form->RegionComm(), nullptr);
    EXPECT_EQ(ViewerMutex().Depth(), 0);
    // The user corrects the project and connects.
    Find<QLineEdit>("edSystem")->setText("PRJ");
    // sbLogin starts a new login from the edit fields, which now name PRJ.
    Find<QToolButton>("sbLogin")->click();
    ASSERT_EQ(WaitLogin(), true);
    // Only the successful login stores the project under SYSTEM in the settings file.
    EXPECT_NE(IniText().find("SYSTEM=PRJ\n"), std::string::npos);
}

// The server holds the login's reply until the test lets it go: the window runs meanwhile.
TEST_F(FormStart, TheWindowStaysResponsiveWhileTheProjectDownloads) {
    // The archive's menu caption "Slow" becomes the window title, which confirms the held reply
    // was the one used.
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "H\tSlow\n"}});
    // Every 0x9000 request is answered with the fixed header fields followed by the archive bytes.
    server.SetHandler(0x9000, [&](const test::TRecordedRequest&) {
        return Reply("KR01")
            .i32(2)
            .i32(0)
            .i64(5)
            .i32(0)
            .raw(std::string(zip.begin(), zip.end()))
            .frame();
    });
    // Holds each 0x9000 request for an hour, far longer than the test, so only ReleaseHeld lets it
    // proceed.
    server.SetPacing(test::HoldRequests({0x9000}, 1h));
    Make(LoginArgs());
    // Waits until the request is held, so the login is known to be stalled on the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.HeldCount() == 1; }, 60000));
    ASSERT_TRUE(form->LoginRunning());
    // The 20 ms timer can reach five ticks only if the GUI thread keeps running its event loop
    // while the download waits.
    int ticks = 0;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] { ++ticks; });
    t.start(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 60000))
        << "events are processed during the download";
    EXPECT_EQ(server.HeldCount(), 1u);
    // While the login runs, the tab control is disabled, the indicator is visible and lbStatus
    // shows text.
    EXPECT_FALSE(Find<QTabWidget>("TabControl1")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("AniIndicator1")->isHidden());
    EXPECT_FALSE(Find<QLabel>("lbStatus")->text().isEmpty());
    // DoLogin refuses to start while another login is running.
    EXPECT_FALSE(form->DoLogin("127.0.0.1", "PRJ", "pass", "operator")) << "no second login";
    // Pacing is cleared before the release so that later requests are not held too.
    server.SetPacing({});
    server.ReleaseHeld();
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_EQ(form->windowTitle(), "Slow");
    EXPECT_TRUE(Find<QLabel>("lbStatus")->text().isEmpty());
}

// The server holds the login's reply far longer than the test runs, and the client would
// wait ten minutes for it.
TEST_F(FormStart, ClosingDuringADownloadEndsItAtOnce) {
    // net is the fixture's network limits, used by Make; with a ten-minute reply time-out, only
    // cancellation on close can end the wait quickly.
    net.replyTimeoutMs = 600000;
    server.SetPacing(test::HoldRequests({0x9000}, 1h));
    Make(LoginArgs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.HeldCount() == 1; }, 60000));
    ASSERT_TRUE(form->LoginRunning());
    const auto start = std::chrono::steady_clock::now();
    // Destroying the form must end the held login well inside the 60 s bound.
    form.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_EQ(ViewerMutex().Depth(), 0);
    // The held request is released afterwards so the server double can shut down.
    server.SetPacing({});
    server.ReleaseHeld();
}

// TOtherViewer holds the viewer lock in place of another viewer; DoLogin must return at once and
// wait for the lock without freezing the window.
TEST_F(FormStart, ALoginWaitsForAnotherViewersLoginWithoutBlocking) {
    Make({});
    QTest::qWait(50);
    TOtherViewer other;
    ASSERT_TRUE(form->DoLogin("127.0.0.1", "PRJ", "pass", "operator"));
    EXPECT_FALSE(other.GaveUp()) << "the window was blocked";
    // After 300 ms the login is still waiting, has sent nothing, and shows a status text.
    QTest::qWait(300);
    EXPECT_TRUE(form->LoginRunning());
    EXPECT_EQ(server.RequestCount(), 0u) << "nothing is downloaded while the other login runs";
    EXPECT_FALSE(Find<QLabel>("lbStatus")->text().isEmpty());
    // Once the other viewer releases the lock, the waiting login takes it and completes.
    other.Release();
    EXPECT_FALSE(other.GaveUp());
    ASSERT_EQ(WaitLogin(), true);
}

// A throwing showScreen hook does not stop the login: its message is shown prefixed with the
// screen's file name, and the region connection and stored regions are still set up.
TEST_F(FormStart, AFailingStartupScreenShowsItsErrorAndTheLoginStillFinishes) {
    hooks.showScreen = [](const std::vector<uint8_t>&, const std::string&, const TRenameMap&) {
        throw std::runtime_error("ERROR");
    };
    Make(LoginArgs());
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_EQ(TakeErrorBoxes(), QStringList{"STARTUP.KRVE: ERROR"});
    EXPECT_NE(form->RegionComm(), nullptr);
    EXPECT_NE(IniText().find("REGION=3,7,"), std::string::npos);
}

TEST_F(FormStart, AMissingStartupFileShowsTheReadError) {
    // The startup entry names a file the archive lacks; the read error quotes the name as written,
    // backslash included, and no screen is shown.
    WriteServerFile("SYSTEM.KRVMENU", "H\tX\nStart\tsub\\Startup.krve\n");
    Make(LoginArgs());
    ASSERT_EQ(WaitLogin(), true);
    EXPECT_EQ(TakeErrorBoxes(),
              QStringList{"Cannot open file \"sub\\Startup.krve\". No such file or directory"});
    EXPECT_TRUE(shown.empty());
}

// Two Play calls in a row must neither throw nor block; nothing else is asserted.
TEST_F(FormStart, TheBundledAlertSoundOrTheBeepPlays) {
    TAlarmSound sound;
    sound.Play();  // without an audio output this is the system beep
    sound.Play();
    QTest::qWait(50);
}

// An exception thrown from QObject::event while events are processed is caught and shown as an
// error box with its what() text.
TEST_F(FormStart, AnExceptionInAnEventHandlerIsShownNotPropagated) {
    class TThrower : public QObject {
    public:
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw std::runtime_error("handler failed");
            return QObject::event(e);
        }
    } thrower;
    // postEvent takes ownership of the heap event, and processEvents delivers it on this thread.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(TakeErrorBoxes(), QStringList{"handler failed"});
}

}  // namespace
}  // namespace krv
