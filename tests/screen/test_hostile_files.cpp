// Files that end early, lie about lengths and counts, or carry unusable geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GroupLinks.h"
#include "ScreenFixtures.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

// The largest int32 value, used as a length or count far beyond any data in the test files.
constexpr int32_t kHugeCount = 0x7FFFFFFF;

TEST(HostileFiles, EveryTruncationFailsCleanly) {
    // RichPage is written out once, and the whole file must load before its prefixes are tried.
    const std::vector<uint8_t> file = WriteScreen(RichPage());
    ASSERT_FALSE(Load(file).failed);
    // Every proper prefix is loaded, from empty up to one byte short; the loop stops before n
    // reaches the size. The cost grows with the square of the file size.
    for (size_t n = 0; n < file.size(); ++n) {
        const TLoad load = Load(std::vector<uint8_t>(file.begin(), file.begin() + n));
        ASSERT_TRUE(load.failed) << "prefix of " << n << " bytes";
        // Each failure must also carry a message, not just set the flag.
        ASSERT_FALSE(load.error.empty());
    }
}

struct HostileCase {
    std::string name;
    TScreenBytes records;  // object records, before the end tag
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class LyingFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(LyingFileTest, FailsWithoutReadingPastTheEnd) {
    // Each row's records go into a one-object file. The loader must notice that the claimed size
    // cannot be met and report failure with a message.
    const TLoad load = Load(OneObjectFile(5, GetParam().records));
    EXPECT_TRUE(load.failed);
    EXPECT_FALSE(load.error.empty());
}

// Packs one 32-bit count, appended after the two header bytes in the count rows.
TScreenBytes Count(int32_t n) {
    return TScreenBytes().Int32(n);
}

// Each row claims a length or count the file cannot hold: kHugeCount, -1, or a length of 200
// followed by only two bytes of text. The last two rows hide the huge length inside an otherwise
// plausible first entry.
INSTANTIATE_TEST_SUITE_P(
    Lies, LyingFileTest,
    ::testing::Values(
        HostileCase{"TextLength", TScreenBytes().Byte(18).EscapedLen(kHugeCount).Text("ab")},
        HostileCase{"SkipLength", TScreenBytes().Byte(99).EscapedLen(kHugeCount).Int32(0)},
        HostileCase{"PictureLength", TScreenBytes().Byte(14).EscapedLen(kHugeCount).Int32(0)},
        HostileCase{"PointsLength", TScreenBytes().Byte(15).EscapedLen(kHugeCount).Double(1)},
        HostileCase{"NegativeLength", TScreenBytes().Byte(99).EscapedLen(-1).Int32(0)},
        HostileCase{"ByteLengthBeyondEnd", TScreenBytes().Byte(18).Byte(200).Text("ab")},
        HostileCase{"MemberCount", TScreenBytes().Byte(8).Byte(4).Append(Count(kHugeCount))},
        HostileCase{"LineCount", TScreenBytes().Byte(26).Byte(4).Append(Count(kHugeCount))},
        HostileCase{"TextCount", TScreenBytes().Byte(27).Byte(4).Append(Count(kHugeCount))},
        HostileCase{"BrushCount", TScreenBytes().Byte(29).Byte(4).Append(Count(kHugeCount))},
        HostileCase{"DisplayCount", TScreenBytes().Byte(44).Byte(4).Append(Count(kHugeCount))},
        HostileCase{"Tag28Count", TScreenBytes().Byte(28).Byte(4).Append(Count(kHugeCount))},
        HostileCase{"PairCount", TScreenBytes().Byte(60).Byte(4).Append(Count(kHugeCount))},
        HostileCase{"MemberNameLength",
                    TScreenBytes().Byte(8).Byte(9).Int32(1).EscapedLen(kHugeCount)},
        HostileCase{"ElementSubLength",
                    TScreenBytes().Byte(26).Byte(9).Int32(1).Byte(32).EscapedLen(kHugeCount)}),
    [](const auto& info) { return info.param.name; });

TEST(HostileFiles, IgnoredLengthsThatAreNegativeFail) {
    // The object's own length here is -5. Even a length the loader would otherwise pass over must
    // be rejected when it is negative.
    const auto objectLen = TScreenBytes()
                               .FileStart()
                               .Byte(7)
                               .Byte(0)
                               .Byte(5)
                               .EscapedLen(-5)
                               .NamedText("o")
                               .Byte(0)
                               .Byte(0)
                               .Byte(0)
                               .Data();
    EXPECT_TRUE(Load(objectLen).failed);
    // The same check for the page record, with length -8.
    const auto pageLen =
        TScreenBytes().FileStart().Byte(1).EscapedLen(-8).Int32(1).Int32(1).Byte(0).Data();
    EXPECT_TRUE(Load(pageLen).failed);
}

TScreenBytes Box(double l, double t, double w, double h) {
    // A box record holding left, top, width and height as four doubles.
    return TScreenBytes().Record(13, TScreenBytes().Double(l).Double(t).Double(w).Double(h));
}

// Pages of three objects; the middle one carries the records under test.
TLoad LoadMiddle(const TScreenBytes& records) {
    // Each body holds a name, a sane box and, for "middle" only, the records under test, then a
    // zero end byte. Its length prefix is taken from the finished body, so it is always exact.
    TScreenBytes objects;
    for (const char* name : {"before", "middle", "after"}) {
        TScreenBytes body;
        body.NamedText(name).Append(Box(1, 2, 3, 4));
        if (std::string_view(name) == "middle") body.Append(records);
        body.Byte(0);
        objects.Byte(5).Len(body.Size()).Append(body);
    }
    // The first zero byte closes the object list; the final one closes the file.
    objects.Byte(0);
    return Load(TScreenBytes().FileStart().Record(7, objects).Byte(0).Data());
}

std::vector<std::string> Names(const TScreenPage& page) {
    std::vector<std::string> names;
    // Names are kept in load order, so the expected list also checks that the surviving objects
    // stay in sequence.
    for (const auto& o : page.fItems) names.push_back(o->fName);
    return names;
}

TEST(HostileFiles, ObjectsWithUnusableGeometryAreLeftOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto pts = [](double x, double y) {
        return TScreenBytes().Record(15, TScreenBytes().Double(0).Double(0).Double(x).Double(y));
    };
    // Each case breaks the middle object in one way: a NaN, infinite or oversized box value, a NaN
    // or huge angle, or a NaN or out-of-range point.
    const std::vector<std::pair<std::string, TScreenBytes>> cases = {
        {"NaN box", Box(nan, 0, 1, 1)},
        {"huge box", Box(0, 0, 1e30, 1)},
        {"box reaching past the limit", Box(9e5, 0, 2e5, 1)},
        {"infinite box", Box(0, -inf, 1, 1)},
        {"NaN angle", TScreenBytes().Record(4, TScreenBytes().Double(nan))},
        {"huge angle", TScreenBytes().Record(4, TScreenBytes().Double(1e300))},
        {"huge point", pts(1e7, 0)},
        {"NaN point", pts(0, nan)},
    };
    for (const auto& [what, records] : cases) {
        const TLoad load = LoadMiddle(records);
        // The file itself stays valid, so loading must succeed and only the bad object is dropped.
        ASSERT_FALSE(load.failed) << what << ": " << load.error;
        EXPECT_EQ(Names(load.page), (std::vector<std::string>{"before", "after"})) << what;
    }
    // The largest usable values stay.
    const TLoad edge = LoadMiddle(pts(1e6, -1e6));
    // Points at exactly 1e6 and -1e6 are kept, so values of that magnitude are still usable.
    EXPECT_EQ(Names(edge.page).size(), 3u);
}

TEST(HostileFiles, ObjectWithUnusableGeometryIsDroppedAlsoWhenTheFileThenEnds) {
    TScreenBytes body;
    // The length prefix matches the body, so the failure comes from the unfinished record, not
    // from a bad length.
    body.NamedText("bad").Append(Box(std::nan(""), 0, 1, 1)).Byte(22);  // cut inside a record
    const auto file =
        TScreenBytes().FileStart().Byte(7).Byte(0).Byte(5).Len(body.Size()).Append(body).Data();
    const TLoad load = Load(file);
    EXPECT_TRUE(load.failed);
    // The failed load must not keep the half-read object, even though its name and box were read.
    EXPECT_TRUE(load.page.fItems.empty());
}

TEST(HostileFiles, NegativeSizesBecomeTheSameBoxWithPositiveSizes) {
    const TJDrawObject1& o = OnlyObject(Load(OneObjectFile(5, Box(10, 20, -4, -6))));
    // Left is 10 + (-4) = 6 and top is 20 + (-6) = 14, and both sizes are made positive.
    EXPECT_EQ(o.fLeft, 6);
    EXPECT_EQ(o.fTop, 14);
    EXPECT_EQ(o.fWidth, 4);
    EXPECT_EQ(o.fHeight, 6);
    // the points still close the same rectangle
    EXPECT_EQ(o.fPoints, (std::vector<TPointF>{{10, 20}, {6, 20}, {6, 14}, {10, 14}, {10, 20}}));
}

TEST(HostileFiles, PageSizesAreClamped) {
    const auto page = [](int32_t w, int32_t h) {
        return Load(TScreenBytes()
                        .FileStart()
                        .Record(1, TScreenBytes().Int32(w).Int32(h))
                        .Byte(0)
                        .Data())
            .page;
    };
    // A zero or negative size rises to 1.
    EXPECT_EQ(page(0, -5).fPageWidth, 1);
    EXPECT_EQ(page(0, -5).fPageHeight, 1);
    // The largest int32 width falls to 1000000.
    EXPECT_EQ(page(kHugeCount, 1).fPageWidth, 1000000);
}

TEST(HostileFiles, GroupsThatContainThemselvesDoNotLoop) {
    // "Self" lists itself and "Other"; "Other" lists "Self" back.
    const auto members = [](std::vector<const char*> names) {
        TScreenBytes p;
        // A member record is a count followed by that many names.
        p.Int32(static_cast<int32_t>(names.size()));
        for (const char* n : names) p.NamedText(n);
        return TScreenBytes().Record(8, p);
    };
    TScreenBytes objects;
    // "Self" lists itself and "Other"; "Other" lists the lowercase "self".
    for (const auto& [name, list] :
         {std::pair{"Self", members({"Self", "Other"})}, std::pair{"Other", members({"self"})}}) {
        TScreenBytes body;
        body.NamedText(name).Append(list).Byte(0);
        // Each object is written as byte 2 followed by its exact body length.
        objects.Byte(2).Len(body.Size()).Append(body);
    }
    objects.Byte(0);
    TLoad load = Load(TScreenBytes().FileStart().Record(7, objects).Byte(0).Data());
    ASSERT_FALSE(load.failed) << load.error;
    // Group links are resolved separately from loading, so LinkGroups must run before fgroup is
    // read.
    LinkGroups(load.page.fItems);
    const TJDrawObject1& self = *load.page.fItems[0];
    const TJDrawObject1& other = *load.page.fItems[1];
    // Self is expected under Other while Other has no group, so neither chain leads back to its
    // start.
    EXPECT_EQ(self.fgroup, &other);
    EXPECT_EQ(other.fgroup, nullptr);
    for (const auto& o : load.page.fItems) {
        size_t steps = 0;
        // The walk is capped at 1000 steps, but each chain must end in fewer steps than there are
        // objects, which rules out a cycle.
        ForEachGroupAbove(*o, 1000, [&](const TJDrawObject1&) { return ++steps, true; });
        EXPECT_LT(steps, load.page.fItems.size());
    }
}

}  // namespace
}  // namespace krv
