// A server that holds its reply (a paused process) or sends it a byte a second: the window
// keeps answering while a write, a folder listing, a file or the project download waits, and the
// outcome is said; a write that got no reply is never called failed, and the server may
// still carry it out.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include "EventLoopPause.h"
#include "FormExt.h"
#include "FormFixture.h"
#include "FrameGrid.h"
#include "FrameMenu.h"
#include "KRVChart.h"
#include "KRVPanel.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// A screen whose one block asks before it writes 1 to [!VALVE].
std::string ValveScreen() {
    TScreenPage page;
    page.fPageWidth = 200;
    page.fPageHeight = 200;
    TJDrawObject1& o = AddObject(page, okBlock, "valve");
    o.SetBox(10, 10, 180, 180);
    o.fBrushAttrb[0].fBkStyle = 1;
    o.fEventAttrb = {.fWriteEnable = true,
                     .fWriteType = 0,
                     .fWriteAssignR = "[!VALVE]",
                     .fWriteExpR = "1",
                     .fDlgEnable = true};
    const std::vector<uint8_t> bytes = WriteScreen(page);
    return {bytes.begin(), bytes.end()};
}

// The error boxes on screen, left open.
QStringList ErrorBoxTexts() {
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->objectName() == QLatin1String("ErrorBox") && box->isVisible())
            texts << box->text();
    }
    return texts;
}

// The panel's switch, below the implicit "HOME" header of a file without its own.
constexpr int kSwitchRow = 1;

enum class TAction { ValveOk, SwitchOk, OpenFolder, OpenFile, Login };
enum class TPace { Held, ByteASecond };

struct HungCase {
    const char* name;
    TAction action;
    TPace pace;
    uint32_t command;
    const char* outcome;  // the text the window shows
};

void PrintTo(const HungCase& c, std::ostream* os) {
    *os << c.name;
}

class FormHungServer : public FormFixture, public ::testing::WithParamInterface<HungCase> {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        hooks = {};  // the form's own screens
        WriteServerFile("SYSTEM.KRVMENU",
                        "KRVMENU\tPlant\nStart\tSTARTUP.KRVE\nManuals\t:PDF:docs\n");
        WriteServerFile("STARTUP.KRVE", ValveScreen());
        WriteServerFile("PANEL.KRVG", "\t\t2\tPump\t\t\t[!RUN]\t[!RUN.CMD]\n");
        server.Data().live = {{"[!VALVE]", int32_t{0}}, {"[!RUN]", int32_t{0}}};
        server.Data().filesRoot = dir.Path() / "files";
        std::filesystem::create_directories(dir.Path() / "files" / "docs");
        std::ofstream(dir.Path() / "files" / "docs" / "m.pdf") << "%PDF-1.4";
        // Each wait ends within a few seconds, however the server behaves.
        net.replyTimeoutMs = 2500;
        net.listDeadlineMs = 2500;
        net.downloadDeadlineMs = 2500;
        net.downloadMinBytes = 64;
        net.progressWindowMs = 500;
    }
    void Pace(TPace pace, uint32_t command) {
        server.SetPacing(pace == TPace::Held ? test::HoldRequests({command}, std::chrono::hours(1))
                                             : test::TrickleReplies({command}, 1, 1s));
    }
    void Login() {
        Make(LoginArgs());
        ASSERT_EQ(WaitLogin(), true) << TakeErrorBoxes().join("|").toStdString();
        ASSERT_TRUE(TakeErrorBoxes().isEmpty());
    }
    // Opens a document and waits until the write target of its screen or panel has a value.
    void OpenLive(const char* cmd) {
        form->InternalLoad(cmd, false);
        if (std::string(cmd) == "PANEL.KRVG") {
            TFrameGrid* grid = form->GridView();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return grid->Model().Items().size() > kSwitchRow &&
                           grid->Model().Items()[kSwitchRow].detail2 == "0";
                },
                60000));
            return;
        }
        TKRVChart* chart = form->ScreenView()->Chart();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const int idx = chart->Page().fItems.empty()
                                    ? -1
                                    : chart->Page().fItems[0]->fEventAttrb.fiWriteAssignExp;
                const TSVVal1* cell = idx < 0 ? nullptr : chart->Comm().TagCell(idx);
                return cell != nullptr && cell->fTy != tyNone;
            },
            60000));
        chart->grab();  // the hit regions of a paint
    }
    // Carries out the row's action up to where the window would freeze.
    void Act(TAction action) {
        switch (action) {
            case TAction::ValveOk: {
                TKRVChart* chart = form->ScreenView()->Chart();
                chart->ClickAt(QPointF(chart->width() / 2.0, chart->height() / 2.0));
                ASSERT_TRUE(gExtForm != nullptr && gExtForm->ShowEdit());
                QPushButton* ok = chart->findChild<QPushButton*>(QStringLiteral("btnOKExp"));
                ASSERT_NE(ok, nullptr);
                ok->click();
                break;
            }
            case TAction::SwitchOk: {
                ASSERT_TRUE(form->GridView()->Model().OpenSwitch(kSwitchRow));
                QListView* list = Find<QListView>("lbGrid");
                const QRect r = list->visualRect(list->model()->index(kSwitchRow, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  QPoint(r.right() - 20 - 28, r.center().y()));
                ASSERT_TRUE(Find<QWidget>("Rectangle1")->isVisible());
                Find<QCheckBox>("sbTest")->setChecked(true);
                Find<QPushButton>("btnOK1")->click();
                break;
            }
            case TAction::OpenFolder:
                form->Menu()->ClickRow(1);
                break;
            case TAction::OpenFile:
                form->InternalLoad(":PDF:docs/m.pdf", false);
                break;
            case TAction::Login:
                form->DoLogin(QStringLiteral("127.0.0.1"), QStringLiteral("PRJ"),
                              QStringLiteral("pass"), QStringLiteral("operator"));
                break;
        }
    }
    // Whether the window still waits for the outcome.
    bool Waiting(TAction action) const {
        switch (action) {
            case TAction::OpenFolder:
                return form->Menu()->Listing();
            case TAction::Login:
                return form->LoginRunning() || ErrorBoxTexts().isEmpty();
            default:
                return ErrorBoxTexts().isEmpty();
        }
    }
    QString Outcome(TAction action) {
        if (action != TAction::OpenFolder) return TakeErrorBoxes().join(QLatin1Char('|'));
        QLabel* why = form->Menu()->findChild<QLabel*>(QStringLiteral("lbListError"));
        return why->isHidden() ? QString() : why->text();  // in the drawer, closed or not
    }
};

TEST_P(FormHungServer, TheWindowAnswersAndSaysTheOutcome) {
    const HungCase& c = GetParam();
    if (c.action == TAction::Login) {
        Make({});  // on its login form, shown and idle before the login starts
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    } else {
        Login();
        if (c.action == TAction::ValveOk) OpenLive("STARTUP.KRVE");
        if (c.action == TAction::SwitchOk) OpenLive("PANEL.KRVG");
        ASSERT_FALSE(HasFailure());
    }
    Pace(c.pace, c.command);
    QElapsedTimer call;
    call.start();
    Act(c.action);
    ASSERT_FALSE(HasFailure());
    EXPECT_LT(call.elapsed(), 1000) << "the action itself waited";
    EXPECT_TRUE(Waiting(c.action)) << "the action itself waited for its outcome";
    const qint64 pause = test::LongestPause([&] { return Waiting(c.action); }, 60000);
    ASSERT_FALSE(Waiting(c.action)) << "no outcome within a minute";
    EXPECT_LT(pause, 1000) << "the window stood still";
    EXPECT_EQ(Outcome(c.action).toStdString(), c.outcome);

    if (c.action == TAction::Login) {
        // The login ended with its error and let the other viewers of the user go on.
        EXPECT_EQ(ViewerMutex().Depth(), 0);
        TViewerMutex other(std::string(getenv("XDG_RUNTIME_DIR")) + "/KRVVIEW_MUTEX2018.lock");
        EXPECT_TRUE(other.TryLock());
        other.Unlock();
    }
    if (c.action == TAction::ValveOk || c.action == TAction::SwitchOk) {
        // Once the server goes on, it carries out the very write reported without reply,
        // and nothing says it failed.
        server.ReleaseHeld();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.Writes().empty(); }, 60000));
        EXPECT_EQ(server.Writes()[0].key, c.action == TAction::ValveOk ? "[!VALVE]" : "[!RUN.CMD]");
        QTest::qWait(100);
        EXPECT_TRUE(TakeErrorBoxes().isEmpty());
    }
    server.SetPacing({});
    server.ReleaseHeld();
}

constexpr const char* kValveNoReply =
    "No reply came to the write to [!VALVE]; it may still be carried out";
constexpr const char* kSwitchNoReply =
    "No reply came to the write to [!RUN.CMD]; it may still be carried out";
constexpr const char* kNotListed =
    "The folder Manuals could not be listed: no reply from the server";
constexpr const char* kNoDownload = "ProjectID/UserID/Passwrd Incorrect errcode =10000";
constexpr const char* kNoFile = "The document \"docs/m.pdf\" could not be fetched from the server.";

INSTANTIATE_TEST_SUITE_P(
    Cases, FormHungServer,
    ::testing::Values(
        HungCase{"ValveWriteHeld", TAction::ValveOk, TPace::Held, 0x7000, kValveNoReply},
        HungCase{"ValveWriteTrickled", TAction::ValveOk, TPace::ByteASecond, 0x7000, kValveNoReply},
        HungCase{"SwitchWriteHeld", TAction::SwitchOk, TPace::Held, 0x7000, kSwitchNoReply},
        HungCase{"SwitchWriteTrickled", TAction::SwitchOk, TPace::ByteASecond, 0x7000,
                 kSwitchNoReply},
        HungCase{"FolderListingHeld", TAction::OpenFolder, TPace::Held, 0x9001, kNotListed},
        HungCase{"FolderListingTrickled", TAction::OpenFolder, TPace::ByteASecond, 0x9001,
                 kNotListed},
        HungCase{"FileHeld", TAction::OpenFile, TPace::Held, 0x9002, kNoFile},
        HungCase{"FileTrickled", TAction::OpenFile, TPace::ByteASecond, 0x9002, kNoFile},
        HungCase{"ProjectDownloadHeld", TAction::Login, TPace::Held, 0x9000, kNoDownload},
        HungCase{"ProjectDownloadTrickled", TAction::Login, TPace::ByteASecond, 0x9000,
                 kNoDownload}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing the viewer while the server holds a write's reply or a file it is asked for does
// not wait for the server.
TEST_F(FormHungServer, ClosingDoesNotWaitForAHeldServer) {
    net.replyTimeoutMs = 600000;
    net.downloadDeadlineMs = 600000;
    for (const uint32_t command : {0x7000u, 0x9002u}) {
        Login();
        if (command == 0x7000) OpenLive("PANEL.KRVG");
        Pace(TPace::Held, command);
        if (command == 0x7000) {
            Act(TAction::SwitchOk);
        } else {
            form->InternalLoad(":PDF:docs/m.pdf", false);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.HeldCount() == 1; }, 60000)) << command;
        QElapsedTimer closing;
        closing.start();
        form->close();
        form.reset();
        // The reply would take ten minutes; the grace for writes not yet sent is two seconds.
        EXPECT_LT(closing.elapsed(), 60000) << command;
        EXPECT_TRUE(TakeErrorBoxes().isEmpty()) << command;
        server.SetPacing({});
        server.ReleaseHeld();
    }
}

}  // namespace
}  // namespace krv
