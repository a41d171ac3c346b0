/*
 * Checks that GuideDocumentPath looks for KRVMultiViewer.pdf in the current folder first and then
 * beside the program. When neither folder has it, the result names the current folder. Each
 * parameter case builds fresh "current" and "program" folders in a temporary directory and places
 * the PDF as the case specifies.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GuideDocument.h"
#include "TempDir.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

struct GuideCase {
    const char* name;
    bool inCurrent;
    bool besideProgram;
    const char* expectedFolder;  // "current" or "program"
};

class GuideDocumentTest : public ::testing::TestWithParam<GuideCase> {};

TEST_P(GuideDocumentTest, CurrentFolderFirstThenBesideTheProgram) {
    const GuideCase& c = GetParam();
    test::TTempDir tmp;
    const fs::path current = tmp.Path() / "current";
    const fs::path program = tmp.Path() / "program";
    fs::create_directories(current);
    fs::create_directories(program);
    if (c.inCurrent) std::ofstream(current / "KRVMultiViewer.pdf") << "%PDF";
    if (c.besideProgram) std::ofstream(program / "KRVMultiViewer.pdf") << "%PDF";
    const fs::path expected =
        (std::string(c.expectedFolder) == "current" ? current : program) / "KRVMultiViewer.pdf";
    EXPECT_EQ(GuideDocumentPath(current.string(), program.string()), expected.string());
}

// The last argument names each instantiated case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Lookup, GuideDocumentTest,
    ::testing::Values(GuideCase{"OnlyInTheCurrentFolder", true, false, "current"},
                      GuideCase{"InBothTheCurrentFolderWins", true, true, "current"},
                      GuideCase{"OnlyBesideTheProgram", false, true, "program"},
                      GuideCase{"NowhereNamesTheCurrentFolder", false, false, "current"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
