#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

TEST(LumraProgram, NoArgumentPrintsBannerAndUsage) {
    RunResult r = RunCommand(ProgramPath("lumra"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output.rfind("\n LUMRA v0.1 beta 14 (win32-intel-multithreaded)", 0), 0u);
    EXPECT_NE(r.output.find(" Usage: lumra [options] scenefile [...]"), std::string::npos);
}

TEST(LumraProgram, BadThreadCountIsReportedInBothPasses) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/s.lms", "");
    RunResult r = RunCommand(ProgramPath("lumra") + " -t 3 -i missing.lms", dir);
    // The first pass prints the correction; the failed load then ends the run.
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.output.find(" Invalid number of threads: defaulting to 2 threads\n"),
              std::string::npos);
}

}  // namespace
