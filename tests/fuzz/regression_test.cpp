// Every input that once made a fuzz target fail, fed again through the same
// target: tests/fuzz/regressions/<target>/<input>. Each must end normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

void Feed(const FuzzTarget& target, const std::string& input, const std::string& what) {
    SCOPED_TRACE(std::string(target.name) + ": " + what);
    EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
}

TEST(FuzzRegressions, SavedInputsPassThroughTheirTargets) {
    const fs::path folder = SourcePath("tests/fuzz/regressions");
    int fed = 0;
    for (const FuzzTarget& target : kFuzzTargets) {
        const fs::path inputs = folder / target.name;
        if (!fs::is_directory(inputs)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(inputs)) {
            Feed(target, ReadFile(entry.path().string()), entry.path().filename().string());
            ++fed;
        }
    }
    std::printf(" %d saved inputs fed\n", fed);
}

// The targets themselves on the inputs every fuzz run starts from.
TEST(FuzzRegressions, TargetsTakeEmptyAndTypicalInputs) {
    const std::string showcase = ReadFile(SourcePath("examples/showcase.lms"));
    for (const FuzzTarget& target : kFuzzTargets) {
        Feed(target, "", "empty");
        Feed(target, std::string(1, '\0'), "one zero byte");
        Feed(target, showcase, "showcase scene");
    }
}

}  // namespace
