// The launcher's version record: its own file version, the build's product version.
#include <gtest/gtest.h>

#include "LauncherVersion.h"

namespace krv {
namespace {

TEST(LauncherVersion, FileVersionIsTheLaunchersOwn) {
    const TEXEVersionData& v = ExeVersionData();
    EXPECT_EQ(v.FileVersion, "3.0.2.0");
    EXPECT_EQ(v.ProductVersion, KRV_EXPECTED_PRODUCT_VERSION);
    EXPECT_EQ(v.ProductName, "KRVMultiViewer");
    EXPECT_FALSE(v.LegalCopyright.empty());
    EXPECT_TRUE(v.SpecialBuild.empty());
}

}  // namespace
}  // namespace krv
