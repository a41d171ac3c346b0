// The settings file "KRVViewer.ini": round trip, foreign keys kept, the alarm record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IniFile.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "ViewerMutex.h"
#include "ViewerSettings.h"

namespace krv {
namespace {

// The settings file and the mutex's lock file both live in the test's own temporary folder.
class Settings : public ::testing::Test {
protected:
    test::TTempDir dir;
    std::string path = (dir.Path() / "KRVViewer.ini").string();
    TViewerMutex mutex{(dir.Path() / "mutex.lock").string()};
};

// Loading a missing file gives defaults and does not create the file.
TEST_F(Settings, MissingFileGivesEmptyFieldsAndModeZero) {
    const TStoredSettings s = LoadSettings(path, mutex);
    EXPECT_EQ(s.fields, TLoginFields{});
    EXPECT_EQ(s.direction, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Leading and trailing blanks and a tab survive the round trip unchanged. The file is written with
// a UTF-8 byte order mark, LF line ends and the [SECTION] header first. The third field is stored
// as SYSTEM, and no PASS key is written.
TEST_F(Settings, LoginFieldsRoundTripUntrimmedWithAByteOrderMark) {
    const TLoginFields f{" 192.168.0.5 ", "C1", "工場 ", "\toperator"};
    ASSERT_TRUE(SaveLoginFields(path, f, mutex));
    const std::string text = ReadAll(path);
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF[SECTION]\n")) << text;
    EXPECT_NE(text.find("SYSTEM=工場 \n"), std::string::npos) << text;
    EXPECT_EQ(LoadSettings(path, mutex).fields, f);
    EXPECT_EQ(text.find("PASS"), std::string::npos);
}

// The file starts with CRLF lines, a comment, DIR=2, an old SERVER and a foreign section. Each of
// the three writers replaces only its own keys. So SERVER becomes "new", the [ALARM] keys are
// added, DIR becomes 1, and [Other] and the comment (now LF-ended) stay.
TEST_F(Settings, WritersKeepEachOthersKeysAndForeignLines) {
    std::ofstream(path)
        << "; kept comment\r\n[SECTION]\r\nDIR=2\r\nSERVER=old\r\n[Other]\r\nk=v\r\n";
    ASSERT_TRUE(SaveLoginFields(path, {"new", "", "P", "u"}, mutex));
    ASSERT_TRUE(SaveAlarmRecord(path, "new", "3,7,", mutex));
    ASSERT_TRUE(SaveDirection(path, 1, mutex));
    const TIniFile ini = TIniFile::Parse(ReadAll(path));
    EXPECT_EQ(ini.ReadString("section", "server"), "new");
    EXPECT_EQ(ini.ReadInteger("SECTION", "DIR", 0), 1);
    EXPECT_EQ(ini.ReadString("Other", "k"), "v");
    EXPECT_EQ(ini.ReadString("ALARM", "SERVER"), "new");
    EXPECT_EQ(ini.ReadString("ALARM", "REGION"), "3,7,");
    EXPECT_NE(ReadAll(path).find("; kept comment\n"), std::string::npos);
    EXPECT_EQ(LoadSettings(path, mutex).direction, 1);
}

// An empty region text is still written as a key with an empty value, so the default "x" is not
// returned.
TEST_F(Settings, EmptyRegionTextIsWrittenEmpty) {
    ASSERT_TRUE(SaveAlarmRecord(path, "srv", "", mutex));
    const TIniFile ini = TIniFile::Parse(ReadAll(path));
    EXPECT_TRUE(ini.Has("ALARM", "REGION"));
    EXPECT_EQ(ini.ReadString("ALARM", "REGION", "x"), "");
}

// CR and LF are removed from values before writing. The would-be header and key therefore stay
// inside the SERVER value instead of starting an [ALARM] section.
TEST_F(Settings, LineBreaksInAValueCannotAddKeys) {
    ASSERT_TRUE(SaveLoginFields(path, {"a\r\n[ALARM]\nREGION=1", "", "", ""}, mutex));
    const TIniFile ini = TIniFile::Parse(ReadAll(path));
    EXPECT_FALSE(ini.Has("ALARM", "REGION"));
    EXPECT_EQ(ini.ReadString("SECTION", "SERVER"), "a[ALARM]REGION=1");
}

// A directory at the settings path makes the read fail. The save then reports failure and leaves
// the path as it was.
TEST_F(Settings, AFileThatCannotBeReadIsNotOverwritten) {
    std::filesystem::create_directory(path);  // reading it fails
    EXPECT_FALSE(SaveLoginFields(path, {"s", "", "", ""}, mutex));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// After two saves the folder holds only the settings file and the lock file.
TEST_F(Settings, NoTemporaryFileStaysBehind) {
    ASSERT_TRUE(SaveLoginFields(path, {"s", "c", "p", "u"}, mutex));
    ASSERT_TRUE(SaveLoginFields(path, {"t", "c", "p", "u"}, mutex));
    EXPECT_EQ(Tree(dir.Path()), (std::set<std::string>{"KRVViewer.ini", "mutex.lock"}));
}

// Section and key names match regardless of case, and the key name loses its surrounding blanks
// while the value keeps them. "$A" reads as hex 10. "x1" is not an integer, so the default 5 is
// returned.
TEST(IniFile, NamesIgnoreCaseValuesKeepBlanksAndCarriageReturnsGo) {
    const TIniFile ini = TIniFile::Parse("[Sec]\r\n Key = v a \r\nDIR=$A\r\nBAD=x1\r\n");
    EXPECT_EQ(ini.ReadString("SEC", "key"), " v a ");
    EXPECT_EQ(ini.ReadInteger("sec", "dir", 0), 10);
    EXPECT_EQ(ini.ReadInteger("sec", "bad", 5), 5);
    EXPECT_EQ(ini.ReadString("sec", "missing", "d"), "d");
}

}  // namespace
}  // namespace krv
