// The alarm screen offscreen against the test server: list, filters, read marks, the
// badge, refresh, comments, photos and documents.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "AlarmBadge.h"
#include "AlarmBytes.h"
#include "AlarmComment.h"
#include "AlarmDelegate.h"
#include "AlarmListModel.h"
#include "Frame.h"
#include "FrameAlarm.h"
#include "Globals.h"
#include "KRVComm.h"
#include "PdfPage.h"
#include "PdfView.h"
#include "PdfWriter.h"
#include "ReadMarks.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "VideoPane.h"

namespace krv {
namespace {

constexpr uint32_t kT = 1709618828;  // 2024-03-05 06:07:08

std::vector<uint8_t> Jpeg(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return {bytes.begin(), bytes.end()};
}

test::TAlarm MakeAlarm(int64_t id, uint32_t recovered, int32_t level, const std::string& cap) {
    test::TAlarm a;
    a.id = id;
    a.occurred = kT + static_cast<uint32_t>(id);
    a.recovered = recovered;
    a.level = level;
    a.statusText = "ST" + std::to_string(id);
    a.region = 1;
    a.captions = {cap, "Area " + std::to_string(id), "Hidden caption"};
    a.infos = {"Info " + std::to_string(id), "I2", "I3", "I4", "I5"};
    return a;
}

class FrameAlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/krv-framealarm-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir + "/files/docs");
        WritePdf(dir + "/files/docs/Manual.PDF");
        std::ofstream(dir + "/files/docs/clip.mp4") << "not really a video";
        auto& d = server.Data();
        d.filesRoot = dir + "/files";
        auto a = MakeAlarm(1, 0, 3, "Tank high");
        a.jump = "DETAIL.KRVE";
        a.document = "/docs/Manual.PDF";
        a.comments.push_back({1, kT, "ann", "checked", {}});
        a.comments.push_back({2, kT + 5, "bob", "", Jpeg(400, 300)});
        auto b = MakeAlarm(2, kT + 100, 1, "Pump stopped");
        b.infos[0] = "<b>Info 2</b>";  // shown as text, not markup
        b.document = "/docs/clip.mp4";
        auto c = MakeAlarm(3, 0, 3, "Valve fault");
        d.alarms = {a, b, c};
        d.now = kT + 1000;
        d.keepAliveMs = 0;
        ASSERT_TRUE(server.Start(0));
        SetTestLogin(server.Port());
        SetDocumentsDir(dir + "/Documents");

        button = std::make_unique<QToolButton>();
        button->resize(60, 40);
        MakeFrame();
    }
    void MakeFrame() {
        frame = std::make_unique<TFrameAlarm>();
        frame->resize(800, 600);
        frame->show();
        frame->fMessage = [this](const QString& m) { messages << m; };
        frame->fRegs = {1};
        frame->Init(button.get(), [this](const void*, const std::string& p, bool jump) {
            jumps.push_back(p + (jump ? "|jump" : ""));
        });
        ASSERT_TRUE(WaitList());
    }
    void TearDown() override {
        frame.reset();
        button.reset();
        server.Stop();
        std::filesystem::remove_all(dir);
    }
    static void WritePdf(const std::string& path) {
        QPdfWriter pdf(QString::fromStdString(path));
        QPainter p(&pdf);
        p.drawText(100, 100, QStringLiteral("Manual"));
    }
    bool WaitList() {
        QSignalSpy spy(frame.get(), &TFrameAlarm::listLoaded);
        return frame->Syncing() ? spy.wait(60000) : true;
    }
    template <typename T>
    T* Find(const char* name) const {
        return frame->findChild<T*>(QLatin1String(name));
    }
    QListView* List() const { return Find<QListView>("lbAlarm"); }
    int Rows() const { return List()->model()->rowCount(); }
    QWidget* Page() const { return Find<QTabWidget>("TabControl1")->currentWidget(); }
    // The texts of a row: caption, detail, detail 1 to 4, then the comment count.
    QString ItemText(int row, int label) const {
        const QModelIndex i = List()->model()->index(row, 0);
        if (label == 6) {
            const int n = i.data(TAlarmListModel::CommentsRole).toInt();
            return n > 0 ? QString::number(n) : QString();
        }
        return i.data(TAlarmListModel::TextRole + label).toString();
    }
    void Open(int row) {
        QListView* l = List();
        const QRect r = l->visualRect(l->model()->index(row, 0));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    }
    QLabel* SyncError() const { return Find<QLabel>("lbSyncError"); }
    void Click(const char* name) { Find<QToolButton>(name)->click(); }
    // The server reads requests and never answers them (until it stops).
    void Stall() {
        test::TFaults f;
        f.stall = true;
        server.SetFaults(f);
    }
    // The comment exchanges run on a worker: until the last one has shown its outcome.
    bool WaitComments() {
        QElapsedTimer t;
        t.start();
        while (frame->CommentsBusy() && t.elapsed() < 60000) QTest::qWait(10);
        return !frame->CommentsBusy();
    }
    std::string MarksFile() const {
        std::ifstream in(TAlarmDB::MarkFile(frame->AlarmDir()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void SetMemo(const QString& text) { Find<QPlainTextEdit>("Memo1")->setPlainText(text); }

    std::string dir;
    test::TTestServer server;
    std::unique_ptr<QToolButton> button;
    std::unique_ptr<TFrameAlarm> frame;
    QStringList messages;
    std::vector<std::string> jumps;
};

TEST_F(FrameAlarmTest, InitListsTheAlarmsAndCountsUnread) {
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(ItemText(0, 0), "Tank high");
    EXPECT_EQ(ItemText(0, 1), "Area 1");
    EXPECT_EQ(ItemText(0, 2), "LEVEL 3, ST1");
    EXPECT_EQ(ItemText(0, 3), "24/03/05 06:07:09");
    EXPECT_EQ(ItemText(0, 4), "Info 1");
    EXPECT_EQ(ItemText(0, 5), "");
    EXPECT_EQ(ItemText(0, 6), "2");                  // comments
    EXPECT_EQ(ItemText(1, 5), "24/03/05 06:08:48");  // recovered
    EXPECT_EQ(ItemText(1, 4), "<b>Info 2</b>");      // drawn as text, never markup
    EXPECT_EQ(frame->BadgeCount(), 3);
    EXPECT_TRUE(button->isEnabled());
    auto* badge = button->findChild<TAlarmBadge*>(QStringLiteral("AlarmBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->BadgeRect().isEmpty());
    EXPECT_EQ(Page(), Find<QWidget>("TabItem1"));
}

TEST_F(FrameAlarmTest, FiltersTable) {
    const struct {
        bool active, unread;
        QString text;
        QStringList captions;
    } cases[] = {
        {false, false, "", {"Tank high", "Pump stopped", "Valve fault"}},
        {true, false, "", {"Tank high", "Valve fault"}},
        {false, false, "LEVEL 3", {"Tank high", "Valve fault"}},
        {false, false, "Hidden caption", {}},  // caption 3 is not searched
        {false, false, "I2", {}},              // nor information text 2
        {false, false, "pump", {}},            // case-sensitive
        {false, false, "<b>Info 2", {"Pump stopped"}},
    };
    for (const auto& c : cases) {
        Find<QCheckBox>("ckActive")->setChecked(c.active);
        Find<QCheckBox>("ckUnAck")->setChecked(c.unread);
        Find<QLineEdit>("edtFilter")->setText(c.text);
        QStringList shown;
        for (int i = 0; i < Rows(); ++i) shown << ItemText(i, 0);
        EXPECT_EQ(shown, c.captions) << c.text.toStdString();
    }
}

TEST_F(FrameAlarmTest, OpeningAnAlarmMarksItReadAndShowsItsDetail) {
    Open(0);
    ASSERT_TRUE(WaitComments());
    EXPECT_EQ(Page(), Find<QWidget>("TabItem2"));
    ASSERT_NE(frame->Shown(), nullptr);
    EXPECT_EQ(frame->Shown()->fID, 1);
    auto* rows = Find<QListWidget>("ksTableView2");
    ASSERT_EQ(rows->count(), 10);
    EXPECT_EQ(rows->item(0)->text(), "2024/03/05 06:07:09");
    EXPECT_EQ(rows->item(1)->text(), "LEVEL 3   ST1");
    EXPECT_EQ(rows->item(4)->text(), "Hidden caption");
    EXPECT_EQ(rows->item(9)->text(), "I5");
    EXPECT_FALSE(Find<QToolButton>("SbPrev")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("SbNext")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("SbJump")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("SBPdf")->isEnabled());
    EXPECT_EQ(frame->BadgeCount(), 2);
    EXPECT_EQ(MarksFile(), "1\t" + std::to_string(frame->Shown()->GetCS()) + "\r\n");
    // Comments: a text and a photo, the tab's badge the alarm's count.
    ASSERT_EQ(frame->Comments().size(), 2u);
    EXPECT_EQ(frame->Comments()[0].fComment, "checked");
    EXPECT_TRUE(frame->Comments()[1].fbPhoto);
    EXPECT_EQ(frame->Comments()[1].fjpg.size(), QSize(400, 300));
    EXPECT_EQ(frame->CommentBadge(), 2);

    Click("SbJump");
    EXPECT_EQ(jumps, std::vector<std::string>{"DETAIL.KRVE|jump"});

    auto commentRequests = [&] {
        const auto r = server.Requests();
        return std::count_if(r.begin(), r.end(), [](const auto& q) { return q.command == 0x4200; });
    };
    EXPECT_EQ(commentRequests(), 1);
    Click("SbNext");
    EXPECT_EQ(frame->Shown()->fID, 2);
    EXPECT_EQ(commentRequests(), 1);                         // no comments: not asked for
    EXPECT_FALSE(Find<QToolButton>("SbJump")->isEnabled());  // no related screen
    EXPECT_TRUE(Find<QToolButton>("SbPrev")->isEnabled());
    EXPECT_TRUE(frame->Comments().empty());
    EXPECT_EQ(frame->CommentBadge(), 0);
    Click("SbNext");
    EXPECT_EQ(frame->Shown()->fID, 3);
    EXPECT_FALSE(Find<QToolButton>("SbNext")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("SBPdf")->isEnabled());
    EXPECT_EQ(frame->BadgeCount(), 0);

    // A notification keeps the badge a dot until the list is loaded again.
    frame->SetAlarmDirty();
    EXPECT_EQ(frame->BadgeCount(), -99);
    Click("SBHome");
    EXPECT_EQ(Page(), Find<QWidget>("TabItem1"));
    frame->Load("list.KRVALARM");  // lower case: nothing
    EXPECT_FALSE(frame->Syncing());
    EXPECT_EQ(frame->BadgeCount(), -99);
    frame->Load("LIST.KRVALARM");
    ASSERT_TRUE(WaitList());
    EXPECT_EQ(frame->BadgeCount(), 0);  // the marks survived the reload
}

TEST_F(FrameAlarmTest, ALoadDuringASyncRunsAfterItAndTheButtonComesBack) {
    auto lists = [&] {
        const auto r = server.Requests();
        return std::count_if(r.begin(), r.end(), [](const auto& q) { return q.command == 0x4100; });
    };
    const auto before = lists();
    frame->Init(button.get(), {});
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(Rows(), 0);
    frame->Load("LIST.KRVALARM");
    QTRY_VERIFY_WITH_TIMEOUT(!frame->Syncing(), 60000);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(lists(), before + 2);
    EXPECT_EQ(Rows(), 3);
}

TEST_F(FrameAlarmTest, MarkAllReadsHiddenAlarmsToo) {
    Find<QCheckBox>("ckActive")->setChecked(true);
    ASSERT_EQ(Rows(), 2);
    Click("SpeedButton1");
    EXPECT_EQ(frame->BadgeCount(), 0);
    EXPECT_TRUE(Find<QWidget>("Panel4")->isHidden());
    EXPECT_EQ(ParseReadMarks(MarksFile()).size(), 3u);
    Find<QCheckBox>("ckActive")->setChecked(false);
    Find<QCheckBox>("ckUnAck")->setChecked(true);
    EXPECT_EQ(Rows(), 0);
}

// The run the viewer sees: a region notification turns the badge into a dot, and a
// refresh brings the new alarm and the count back.
TEST_F(FrameAlarmTest, NotificationDotThenRefreshBringsTheNewAlarm) {
    TKRVComm region;
    region.fRegionIDs = {1};
    region.RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRegionConnections(1, std::chrono::seconds(60)));
    server.UpdateData([](test::TServerData& d) { d.alarms.push_back(MakeAlarm(4, 0, 5, "New")); });
    server.NotifyRegion(1);
    QElapsedTimer t;
    t.start();
    while (!region.fbAlarm && t.elapsed() < 60000) QTest::qWait(20);
    ASSERT_TRUE(region.fbAlarm);
    region.fbAlarm = false;
    frame->SetAlarmDirty();  // what the main form's timer does
    auto* badge = button->findChild<TAlarmBadge*>(QStringLiteral("AlarmBadge"));
    EXPECT_EQ(badge->Count(), -99);
    EXPECT_EQ(badge->BadgeRect().width(), badge->BadgeRect().height());  // a dot
    EXPECT_EQ(Rows(), 3);

    Click("btnRefresh");
    auto* status = Find<QLabel>("lbRefresh");
    ASSERT_TRUE(WaitList());
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(ItemText(3, 0), "New");
    EXPECT_EQ(frame->BadgeCount(), 4);
    EXPECT_EQ(status->text(), "Refresh Success");
    EXPECT_TRUE(status->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!status->isVisible(), 60000);
}

// A list reply made of a count and the bytes that go into its zlib stream.
std::vector<uint8_t> ListReply(int32_t n, const std::vector<uint8_t>& records, bool compress) {
    test::TFrameWriter w = test::ReplyHeader("KR00", 0);
    w.I32(n);
    if (compress) {
        const auto z = Deflate(records);
        w.Bytes(std::span<const uint8_t>(z));
    } else {
        w.Bytes(std::span<const uint8_t>(records));
    }
    return w.Finish();
}

// A sync that brings no list keeps the rows and the badge and says why until one does;
// "Refresh Success" only for a list that came.
TEST_F(FrameAlarmTest, ASyncWithoutAListKeepsTheLastOneAndSaysWhy) {
    TMemStream one;
    PutRecord(one, Alarm(9, kT, 0, 1, "S"));
    std::vector<uint8_t> cut = one.Bytes();
    cut.resize(cut.size() - 5);
    const struct {
        const char* name;
        test::TFaults faults;
        std::vector<uint8_t> reply;  // a scripted 0x4100 reply when not empty
        QString message;
    } cases[] = {
        {"no reply",
         [] {
             test::TFaults f;
             f.closeWithoutReply = true;
             return f;
         }(),
         {},
         "No reply from the server"},
        {"over the reply cap",
         [] {
             test::TFaults f;
             f.lengthOverride = 0x7FFFFFF0;
             return f;
         }(),
         {},
         "No reply from the server"},
        {"inflate error",
         {},
         ListReply(3, {'n', 'o', 't', ' ', 'z'}, false),
         "The alarm list does not inflate"},
        {"cut list", {}, ListReply(1, cut, true), "The alarm list is cut short at alarm 1 of 1"},
        {"impossible count",
         {},
         ListReply(0x7FFFFFFF, std::vector<uint8_t>(65536, 0), true),
         "The alarm list declares 2147483647 alarms in 65536 bytes"},
    };
    auto* status = Find<QLabel>("lbRefresh");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFaults(c.faults);
        if (!c.reply.empty()) server.SetReply(0x4100, c.reply);
        Click("btnRefresh");
        ASSERT_TRUE(WaitList());
        EXPECT_EQ(Rows(), 3);
        EXPECT_EQ(ItemText(0, 0), "Tank high");
        EXPECT_EQ(frame->BadgeCount(), 3);
        EXPECT_TRUE(SyncError()->isVisible());
        EXPECT_EQ(SyncError()->text(), c.message);
        EXPECT_FALSE(status->isVisible()) << status->text().toStdString();
        // The list answers: an alarm of the kept list opens and is marked read.
        Open(2);
        EXPECT_EQ(frame->Shown()->fID, 3);
        Click("SBHome");
        frame->Load("LIST.KRVALARM");  // fails again: the message stays
        ASSERT_TRUE(WaitList());
        QTest::qWait(700);
        EXPECT_TRUE(SyncError()->isVisible());
        EXPECT_EQ(frame->BadgeCount(), 2);
        // A notification's dot outlives a sync that brought nothing.
        frame->SetAlarmDirty();
        Click("btnRefresh");
        ASSERT_TRUE(WaitList());
        EXPECT_EQ(frame->BadgeCount(), -99);

        server.SetFaults({});
        server.ClearScripts();
        Click("btnRefresh");
        ASSERT_TRUE(WaitList());
        EXPECT_FALSE(SyncError()->isVisible());
        EXPECT_EQ(status->text(), "Refresh Success");
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(frame->BadgeCount(), 2);  // alarm 3 stays read
        std::filesystem::remove(TAlarmDB::MarkFile(frame->AlarmDir()));
        frame->Load("LIST.KRVALARM");
        ASSERT_TRUE(WaitList());
        ASSERT_EQ(frame->BadgeCount(), 3);
    }
}

// A comment list that is refused or cut short says so on the comment tab.
TEST_F(FrameAlarmTest, ACommentListThatCannotBeLoadedSaysSo) {
    auto* error = Find<QLabel>("lbCommentError");
    Find<QTabWidget>("ksTabControl1")->setCurrentIndex(1);
    std::vector<uint8_t> huge = test::StatusFrame("KR00", 0);
    huge[0] = 0xF0, huge[1] = 0xFF, huge[2] = 0xFF, huge[3] = 0x7F;  // announced, never sent
    server.SetReply(0x4200, huge);
    Open(0);
    ASSERT_TRUE(WaitComments());
    Find<QTabWidget>("ksTabControl1")->setCurrentIndex(1);
    EXPECT_TRUE(frame->Comments().empty());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "コメントを読み込めませんでした");

    // Two comments announced, one sent: the one shows, and that the rest is missing.
    test::TFrameWriter w = test::ReplyHeader("KR00", 0);
    w.I32(2);
    w.I32(1);
    w.I64(kT);
    w.I32(0);
    w.ShortText("ann");
    w.ShortText("checked");
    server.SetReply(0x4200, w.Finish());
    Click("SBHome");
    Open(0);
    ASSERT_TRUE(WaitComments());
    Find<QTabWidget>("ksTabControl1")->setCurrentIndex(1);
    ASSERT_EQ(frame->Comments().size(), 1u);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().startsWith("コメントの一部を読み込めませんでした"));

    server.ClearScripts();
    Click("SBHome");
    Open(0);
    ASSERT_TRUE(WaitComments());
    EXPECT_EQ(frame->Comments().size(), 2u);
    EXPECT_FALSE(error->isVisible());
}

// What the list draws: texts in black, the recovery time in blue, the unread mark only on
// unread rows. Read from the rendered pixels, not from a palette.
TEST_F(FrameAlarmTest, TheRowsDrawTheRecoveryTimeInBlue) {
    Open(0);  // row 0 read
    Click("SBHome");
    QApplication::processEvents();
    const QImage shot = List()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.devicePixelRatio(), 1.0);
    struct TInk {
        int blue = 0, dark = 0;
    };
    auto ink = [&](int row, int x0, int x1, int y0, int y1) {
        const QRect r = List()->visualRect(List()->model()->index(row, 0));
        TInk n;
        for (int y = r.top() + y0; y < r.top() + y1; ++y) {
            for (int x = r.left() + x0; x < std::min(r.left() + x1, shot.width()); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.blue() - std::max(c.red(), c.green()) > 100) ++n.blue;
                if (std::max({c.red(), c.green(), c.blue()}) < 110) ++n.dark;
            }
        }
        return n;
    };
    const int w = List()->viewport()->width();
    const TInk recovery = ink(1, w / 2, w, 40, 58);  // row 1 has recovered
    EXPECT_GT(recovery.blue, 20);
    EXPECT_EQ(recovery.dark, 0);
    const TInk occurred = ink(1, w / 2, w, 8, 26);
    EXPECT_GT(occurred.dark, 20);
    EXPECT_EQ(occurred.blue, 0);
    EXPECT_EQ(ink(0, w / 2, w, 40, 58).blue, 0);  // still active: no recovery time
    // The unread mark: on row 1, not on the read row 0.
    int marked1 = 0, marked0 = 0;
    for (int row : {0, 1}) {
        const QRect r = List()->visualRect(List()->model()->index(row, 0));
        const QColor back = shot.pixelColor(r.left() + 2, r.top() + 2);  // row 0 is selected
        int n = 0;
        for (int y = r.top() + 8; y < r.top() + 25; ++y)
            for (int x = r.left() + 8; x < r.left() + 20; ++x)
                if (shot.pixelColor(x, y) != back) ++n;
        (row == 0 ? marked0 : marked1) = n;
    }
    EXPECT_EQ(marked0, 0);
    EXPECT_GT(marked1, 10);
}

TEST_F(FrameAlarmTest, PullingTheListDownRefreshesIt) {
    QWidget* viewport = List()->viewport();
    auto* panel = Find<QLabel>("lbRefresh");
    // Let go too early: the panel showed "Refresh" and goes back, nothing is loaded.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(300, 5));
    QTest::mouseMove(viewport, QPoint(300, 40));
    EXPECT_EQ(panel->text(), "Refresh");
    EXPECT_TRUE(panel->isVisible());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(300, 40));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(frame->Syncing());
    EXPECT_EQ(Page(), Find<QWidget>("TabItem1"));  // a pull is not a click

    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(300, 5));
    QTest::mouseMove(viewport, QPoint(300, 40));
    EXPECT_FALSE(frame->Syncing());  // not far enough yet
    QTest::mouseMove(viewport, QPoint(300, 100));
    EXPECT_TRUE(frame->Syncing());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(Find<QLabel>("lbRefresh")->text(), "Loading");
    ASSERT_TRUE(WaitList());
    EXPECT_EQ(Find<QLabel>("lbRefresh")->text(), "Refresh Success");
    EXPECT_EQ(Page(), Find<QWidget>("TabItem1"));  // a drag is not a click
}

TEST_F(FrameAlarmTest, ATextCommentIsSentAndKeepsTheAlarmRead) {
    Open(1);  // no comments yet
    SetMemo(QStringLiteral("on my way  \n\n"));
    Click("コメント送信");
    ASSERT_TRUE(WaitComments());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    ASSERT_EQ(frame->Comments().size(), 1u);
    EXPECT_EQ(frame->Comments()[0].fComment, "on my way");
    EXPECT_EQ(frame->Comments()[0].fuser, "operator");
    EXPECT_EQ(frame->Comments()[0].fdt, kT + 1000);
    EXPECT_EQ(frame->CommentBadge(), 1);
    EXPECT_EQ(ItemText(1, 6), "1");
    EXPECT_TRUE(Find<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
    server.UpdateData([](test::TServerData& d) {
        ASSERT_EQ(d.alarms[1].comments.size(), 1u);
        EXPECT_EQ(d.alarms[1].comments[0].text, "on my way");
    });
    frame->Load("LIST.KRVALARM");
    ASSERT_TRUE(WaitList());
    EXPECT_EQ(frame->Store()->fList[1]->fiReaded, 1);
}

TEST_F(FrameAlarmTest, CommentsThatCannotBeSentAreReportedAndKept) {
    Open(1);
    SetMemo(QStringLiteral(" \n \t"));
    Click("コメント送信");
    EXPECT_TRUE(messages.isEmpty());
    const QString longText(86, QChar(0x3042));  // 258 bytes of UTF-8
    SetMemo(longText);
    Click("コメント送信");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->toPlainText(), longText);
    EXPECT_EQ(server.Requests().back().command, 0x4100);  // nothing was sent

    server.Stop();
    SetMemo(QStringLiteral("lost"));
    Click("コメント送信");
    ASSERT_TRUE(WaitComments());
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->toPlainText(), "lost");
    EXPECT_TRUE(frame->Comments().empty());
    EXPECT_EQ(frame->Shown()->fiComment, 0);
    EXPECT_EQ(ItemText(1, 6), "");
}

TEST_F(FrameAlarmTest, APhotoIsScaledSentAndMakesTheAlarmUnreadLater) {
    const std::string photo = dir + "/big.jpg";
    {
        QImage img(4000, 3000, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(QString::fromStdString(photo)));
    }
    frame->fPickPhoto = [&] { return QString::fromStdString(photo); };
    Open(2);
    Find<QTabWidget>("ksTabControl1")->setCurrentIndex(1);
    EXPECT_TRUE(Find<QToolButton>("btnWinPhoto")->isVisible());
    Click("btnWinPhoto");
    ASSERT_TRUE(WaitComments());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    ASSERT_EQ(frame->Comments().size(), 1u);
    EXPECT_EQ(frame->Comments()[0].fjpg.size(), QSize(1280, 960));
    EXPECT_EQ(frame->CommentBadge(), 1);
    server.UpdateData([](test::TServerData& d) {
        ASSERT_EQ(d.alarms[2].comments.size(), 1u);
        QImage sent;
        const auto& b = d.alarms[2].comments[0].photo;
        ASSERT_TRUE(sent.loadFromData(b.data(), static_cast<int>(b.size()), "JPG"));
        EXPECT_EQ(sent.size(), QSize(1280, 960));
    });
    frame->Load("LIST.KRVALARM");
    ASSERT_TRUE(WaitList());
    EXPECT_EQ(frame->Store()->fList[2]->fiReaded, 0);  // its checksum changed
}

// A server that holds its replies freezes nothing: the detail page and the buttons answer
// while a comment list or an upload waits, and nothing is sent twice meanwhile.
TEST_F(FrameAlarmTest, CommentExchangesLeaveTheWindowResponsive) {
    Stall();
    Open(0);  // two comments to fetch
    EXPECT_EQ(Page(), Find<QWidget>("TabItem2"));
    EXPECT_TRUE(frame->CommentsBusy());
    EXPECT_TRUE(frame->Comments().empty());
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    QTest::qWait(20);
    EXPECT_TRUE(ticked);  // the event loop runs
    Click("SbNext");      // another alarm while the list is on its way
    EXPECT_EQ(frame->Shown()->fID, 2);
    server.Stop();  // the held list gets no reply
    ASSERT_TRUE(WaitComments());
    EXPECT_TRUE(frame->Comments().empty());  // alarm 1's list never lands on alarm 2
    EXPECT_EQ(frame->Shown()->fID, 2);
}

TEST_F(FrameAlarmTest, AnUploadWaitsOnItsAlarmAndIsSentOnce) {
    Open(1);
    Stall();
    SetMemo(QStringLiteral("held"));
    Click("コメント送信");
    EXPECT_TRUE(frame->CommentsBusy());
    for (const char* name : {"コメント送信", "SbPrev", "SbNext", "SBHome"}) {
        EXPECT_FALSE(Find<QToolButton>(name)->isEnabled()) << name;
    }
    Click("コメント送信");  // disabled: nothing more is sent
    server.Stop();
    ASSERT_TRUE(WaitComments());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->toPlainText(), "held");
    EXPECT_TRUE(Find<QToolButton>("コメント送信")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("SbPrev")->isEnabled());
    EXPECT_EQ(frame->Shown()->fiComment, 0);
}

// The list is loaded again while an upload waits, and another alarm is opened: its
// comments are fetched once the upload has ended.
TEST_F(FrameAlarmTest, ACommentListAskedForDuringAnUploadFollowsIt) {
    std::atomic<bool> release{false};
    server.SetHandler(0x4300, [&](const test::TRecordedRequest&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return test::StatusFrame("KR00", 0);  // too short to carry a comment number
    });
    Open(1);
    SetMemo(QStringLiteral("waits"));
    Click("コメント送信");
    ASSERT_TRUE(frame->CommentsBusy());
    frame->Load("LIST.KRVALARM");
    ASSERT_TRUE(WaitList());
    Open(0);  // two comments
    EXPECT_EQ(frame->Shown()->fID, 1);
    release = true;
    ASSERT_TRUE(WaitComments());
    EXPECT_EQ(messages.size(), 1);  // the upload is reported
    ASSERT_EQ(frame->Comments().size(), 2u);
    EXPECT_EQ(frame->Comments()[0].fComment, "checked");
}

TEST_F(FrameAlarmTest, ARightClickOnAPhotoOffersToSaveIt) {
    Open(0);
    ASSERT_TRUE(WaitComments());
    Find<QTabWidget>("ksTabControl1")->setCurrentIndex(1);
    auto* table = Find<QListWidget>("ksTableView3");
    ASSERT_EQ(table->count(), 2);
    auto* menu = Find<QMenu>("PopupMenu1");
    auto at = [&](int row) { return table->visualItemRect(table->item(row)).center(); };
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at(0));  // text comment
    EXPECT_FALSE(menu->isVisible());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at(1));  // left on the photo
    EXPECT_FALSE(menu->isVisible());
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at(1));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    const std::string saved = dir + "/saved.jpg";
    frame->fPickSavePath = [&] { return QString::fromStdString(saved); };
    menu->findChild<QAction*>(QStringLiteral("MenuItem1"))->trigger();
    QImage back(QString::fromStdString(saved));
    EXPECT_EQ(back.size(), QSize(400, 300));
    // The row of a 400 x 300 photo: 200 x 150 in a row 192 high.
    auto* row = qobject_cast<TCommentRow*>(table->itemWidget(table->item(1)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->PhotoSize(), QSize(200, 150));
    EXPECT_EQ(row->RowHeight(), 192);
}

TEST_F(FrameAlarmTest, DocumentsOpenInThePdfViewOrThePlayer) {
    QSignalSpy shown(frame.get(), &TFrameAlarm::documentShown);
    Open(0);
    Click("SBPdf");
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_TRUE(shown.back().at(0).toString().endsWith("Manual.PDF"));
    EXPECT_EQ(Page(), Find<QWidget>("TabItem3"));
    auto* pdf = Find<QWidget>("fWebBrowser1");
    ASSERT_NE(pdf, nullptr);
    EXPECT_TRUE(pdf->isVisible());
    const QSize backSize = Find<QWidget>("Button3")->size();
    EXPECT_GE(backSize.width(), 40) << "the way back is a touch target";
    EXPECT_GE(backSize.height(), 32);
    Click("Button3");
    EXPECT_EQ(Page(), Find<QWidget>("TabItem2"));

    Click("SbNext");  // the alarm with a video
    Click("SBPdf");
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_TRUE(shown.back().at(0).toString().endsWith("clip.mp4"));
    EXPECT_FALSE(pdf->isVisible());
    auto* player = Find<TVideoPane>("fPlayerControl");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    EXPECT_GT(player->height(), Find<QWidget>("TabItem3")->height() * 3 / 4)
        << "the pane takes the page below the back button";
    // No video in it: the player's reason is on the pane, not a black area.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return player->Text().startsWith("clip.mp4\n\nThis document cannot be shown: "); },
        60000))
        << player->Text().toStdString();
    Click("Button3");
    Click("SbPrev");
    Click("SBPdf");
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_TRUE(pdf->isVisible());  // shown again after the player
    EXPECT_FALSE(player->isVisible());
}

// Closing the screen never waits for a server that holds its reply: each kind of exchange
// is cut when the screen goes (the reply time-out is a minute).
TEST_F(FrameAlarmTest, ClosingDoesNotWaitForAHeldReply) {
    const struct {
        const char* label;
        std::function<void()> start;
    } cases[] = {
        {"alarm list", [this] { frame->Load("LIST.KRVALARM"); }},
        {"comment list", [this] { Open(0); }},
        {"comment upload",
         [this] {
             Open(1);
             SetMemo(QStringLiteral("held"));
             Click("コメント送信");
         }},
        {"document", [this] { Click("SBPdf"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        server.SetFaults({});
        MakeFrame();
        if (std::string(c.label) == "document") Open(0);
        Stall();
        c.start();
        EXPECT_TRUE(frame->Syncing() || frame->CommentsBusy() ||
                    !Find<QToolButton>("SBPdf")->isEnabled());
        QElapsedTimer t;
        t.start();
        frame.reset();
        EXPECT_LT(t.elapsed(), 20000);
    }
}

// A document that does not come says so on the detail page, and the button works again;
// a server that holds its reply freezes nothing meanwhile.
TEST_F(FrameAlarmTest, ADocumentThatIsNotFetchedSaysSo) {
    const struct {
        const char* label;
        bool stall;  // the server holds the reply until it stops
        bool removeFile;
    } cases[] = {
        {"no such file on the server", false, true},
        {"server holds its reply, then stops", true, false},
        {"server down", false, false},
    };
    auto* why = Find<QLabel>("lbDocError");
    ASSERT_NE(why, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.removeFile) std::filesystem::remove(dir + "/files/docs/Manual.PDF");
        Open(0);
        if (c.stall) Stall();
        QSignalSpy shown(frame.get(), &TFrameAlarm::documentShown);
        Click("SBPdf");
        if (c.stall) {
            bool ticked = false;
            QTimer::singleShot(0, [&] { ticked = true; });
            QTest::qWait(20);
            EXPECT_TRUE(ticked);  // the event loop runs
            EXPECT_TRUE(shown.isEmpty());
            server.Stop();
        }
        ASSERT_TRUE(shown.wait(60000));
        EXPECT_TRUE(shown.back().at(0).toString().isEmpty());
        EXPECT_EQ(Page(), Find<QWidget>("TabItem2"));
        EXPECT_TRUE(why->isVisible());
        EXPECT_EQ(why->text(),
                  "The document \"/docs/Manual.PDF\" could not be fetched from the server.");
        EXPECT_TRUE(Find<QToolButton>("SBPdf")->isEnabled());
        Click("SBHome");
    }
    Open(0);  // another look at the alarm starts without the old message
    EXPECT_FALSE(why->isVisible());
}

// A fetch held by the server keeps the button of the next alarm waiting (not silently
// dead); when it ends, that alarm's button works and the late outcome lands nowhere.
TEST_F(FrameAlarmTest, TheDocumentButtonWaitsForAFetchOnItsWay) {
    Open(0);
    Stall();
    QSignalSpy shown(frame.get(), &TFrameAlarm::documentShown);
    Click("SBPdf");
    Click("SbNext");  // the alarm with a video
    EXPECT_EQ(frame->Shown()->fID, 2);
    EXPECT_FALSE(Find<QToolButton>("SBPdf")->isEnabled());
    server.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QToolButton>("SBPdf")->isEnabled(); }, 60000));
    QTest::qWait(0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(Find<QLabel>("lbDocError")->isVisible());
    EXPECT_EQ(Page(), Find<QWidget>("TabItem2"));
}

// A PDF document shows as PDF programs show it, its filled form field drawn; one that is
// no PDF says why on the detail page.
TEST_F(FrameAlarmTest, PdfDocumentsOnTheDocumentPage) {
    const struct {
        const char* label;
        std::string content;
        bool shown;
    } cases[] = {
        {"filled form", test::AnnotatedPdf(test::TPdfAnnot::FilledField), true},
        {"no PDF", "<html>not found</html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(dir + "/files/docs/Manual.PDF", std::ios::binary) << c.content;
        Open(0);
        QSignalSpy shown(frame.get(), &TFrameAlarm::documentShown);
        Click("SBPdf");
        ASSERT_TRUE(shown.wait(60000));
        auto* why = Find<QLabel>("lbDocError");
        auto* view = Find<TPdfView>("fWebBrowser1");
        ASSERT_NE(view, nullptr);
        if (!c.shown) {
            EXPECT_TRUE(shown.back().at(0).toString().isEmpty());
            EXPECT_EQ(Page(), Find<QWidget>("TabItem2"));
            EXPECT_EQ(why->text(),
                      "The document \"/docs/Manual.PDF\" cannot be shown: the "
                      "document cannot be read as PDF");
            EXPECT_TRUE(why->isVisible());
            continue;
        }
        EXPECT_EQ(Page(), Find<QWidget>("TabItem3"));
        EXPECT_FALSE(why->isVisible());
        ASSERT_EQ(view->document()->pageCount(), 1);
        EXPECT_TRUE(test::ShowsFilledFieldBox(test::PdfPageOnPaper(view->document())));
        Click("Button3");
    }
}

// Rows of the comment table: photos scaled to at most 200, a bad picture an empty photo.
TEST(CommentRows, Table) {
    const struct {
        QSize photo;
        bool bad;
        QSize shown;
        int height;
    } cases[] = {
        {{400, 300}, false, {200, 150}, 192},
        {{100, 50}, false, {100, 50}, 92},
        {{300, 600}, false, {100, 200}, 242},
        {{0, 0}, true, {0, 0}, 42},
    };
    for (const auto& c : cases) {
        TCommentEntry e;
        e.faid2 = 3;
        e.fbPhoto = true;
        e.fuser = "ann";
        if (c.bad) {
            e.fPicture = {1, 2, 3, 4};
        } else {
            QImage img(c.photo, QImage::Format_RGB32);
            img.fill(Qt::gray);
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            e.fPicture.assign(bytes.begin(), bytes.end());
        }
        const TAlarmComment1 comment = TAlarmComment1::FromEntry(e);
        EXPECT_EQ(comment.fjpg.isNull(), c.bad);
        TCommentRow row(comment);
        EXPECT_EQ(row.PhotoSize(), c.shown);
        EXPECT_EQ(row.RowHeight(), c.height);
    }
    TCommentEntry text;
    text.fComment = "a text that is far longer than the two hundred units of its place in the row";
    TCommentRow row(TAlarmComment1::FromEntry(text));
    const QLabel* label = row.findChild<QLabel*>(QStringLiteral("text"));
    EXPECT_EQ(row.RowHeight(), label->height() + 32);
    EXPECT_EQ(label->geometry(), QRect(4, 22, 200, label->height()));  // cut, not wrapped
}

}  // namespace
}  // namespace krv
