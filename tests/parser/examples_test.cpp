// The example scenes load (from the top folder, where their includes are
// found) with the statistics their blocks promise.
#include "parser_fixture.h"

namespace {

class ExamplesTest : public SceneLanguageTest {
public:
    RunResult LoadExample(const std::string& name, int* loaded) {
        std::filesystem::current_path(SourcePath(""));
        return LoadFile(name, loaded);
    }
};

TEST_F(ExamplesTest, ExampleScenesLoad) {
    struct Case {
        const char* name;
        const char* counts;  // the last statistics lines: patches, surfaces, lights
    };
    const Case cases[] = {
        {"examples/shapes.lms",
         " Number of patch(es):\t\t2\n Number of surface(s):\t\t4\n Number of light(s):\t\t1\n"},
        {"examples/glass.lms",
         " Number of patch(es):\t\t0\n Number of surface(s):\t\t3\n Number of light(s):\t\t2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        ResetLexer();
        int loaded = 1;
        RunResult run = LoadExample(c.name, &loaded);
        if (!ShapesBuilt()) {
            // Everything up to the first object is read; the placeholder
            // constructors then fail to allocate.
            EXPECT_EQ(run.status, -1);
            EXPECT_TRUE(EndsWith(run.output, " - " + std::string(" memory allocation failed\n"))) << run.output;
            continue;
        }
        EXPECT_EQ(loaded, 0) << run.output;
        EXPECT_TRUE(EndsWith(run.output, c.counts)) << run.output;
    }
}

}  // namespace
