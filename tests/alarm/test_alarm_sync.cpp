// Sync of the store against the test server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AlarmDB.h"
#include "Globals.h"
#include "TestLogin.h"
#include "TestServer.h"

namespace krv {
namespace {

// Each test gets a fresh temporary store directory and a server holding three alarms in regions 1,
// 2 and 3. Alarm 11 has no comment, while alarms 10 and 12 have one each. Sync in the tests needs
// both Start and SetTestLogin to have run first.
class AlarmSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/krv-alarmsync-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place. The resulting directory is where SaveMR
        // writes the read marks that later Syncs read back.
        dir = mkdtemp(tmpl);
        test::TAlarm a;
        a.id = 10;
        a.occurred = 1000;
        a.level = 2;
        a.statusText = "HIGH";
        a.region = 1;
        a.captions = {"Tank", "Level", ""};
        a.comments.push_back({1, 5, "ann", "seen", {}});
        test::TAlarm b = a;
        b.id = 11;
        b.region = 2;
        b.comments.clear();
        test::TAlarm c = a;
        c.id = 12;
        c.region = 3;
        server.Data().alarms = {a, b, c};
        ASSERT_TRUE(server.Start(0));
        SetTestLogin(server.Port());
    }
    void TearDown() override {
        server.Stop();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    test::TTestServer server;
};

TEST_F(AlarmSyncTest, RegionsMarksAndReadAgain) {
    TAlarmDB db;
    // Asking for regions 1 and 2 leaves out alarm 12 in region 3, so the list is alarm 10 then
    // alarm 11. Both start unread, and alarm 10's fiComment is its one comment.
    db.Sync({1, 2}, dir);
    ASSERT_TRUE(db.fbValid);
    ASSERT_EQ(db.fList.size(), 2u);
    EXPECT_EQ(db.fList[0]->fID, 10);
    EXPECT_EQ(db.fList[0]->fiComment, 1);
    EXPECT_EQ(db.fList[1]->fID, 11);
    EXPECT_EQ(db.UnreadCount(), 2);

    for (auto& r : db.fList) r->fiReaded = 1;
    // A new TAlarmDB picks up the marks saved here through its own Sync on the same directory, so
    // its unread count drops to 0.
    ASSERT_TRUE(db.SaveMR(dir));
    TAlarmDB again;
    again.Sync({1, 2}, dir);
    EXPECT_EQ(again.UnreadCount(), 0);

    // Someone comments on alarm 10: its checksum changes and it is unread again.
    server.UpdateData([](test::TServerData& d) {
        d.alarms[0].comments.push_back({2, 6, "bob", "x", {}});
    });
    TAlarmDB third;
    third.Sync({1, 2}, dir);
    ASSERT_EQ(third.fList.size(), 2u);
    // Only alarm 10's data changed, so alarm 11's saved mark still matches and it stays read.
    EXPECT_EQ(third.fList[0]->fiReaded, 0);
    EXPECT_EQ(third.fList[1]->fiReaded, 1);
}

TEST_F(AlarmSyncTest, NoReplyKeepsTheLastList) {
    TAlarmDB db;
    EXPECT_TRUE(db.Sync({1}, dir));
    ASSERT_EQ(db.fList.size(), 1u);
    server.Stop();
    // With the server gone, Sync returns false and sets fError. The list and fbValid from the last
    // successful Sync are left as they were.
    EXPECT_FALSE(db.Sync({1}, dir));
    EXPECT_TRUE(db.fbValid);
    ASSERT_EQ(db.fList.size(), 1u);
    EXPECT_EQ(db.fList[0]->fID, 10);
    EXPECT_EQ(db.fError, "No reply from the server");
    TAlarmDB fresh;  // nothing received yet: nothing to keep
    EXPECT_FALSE(fresh.Sync({1}, dir));
    EXPECT_FALSE(fresh.fbValid);
    EXPECT_TRUE(fresh.fList.empty());
}

}  // namespace
}  // namespace krv
