// The example scenes load (from the top folder, where their includes are
// found) with the statistics their blocks promise.
#include "parser_fixture.h"

namespace {

class ExamplesTest : public SceneLanguageTest {
  public:
    RunResult LoadExample(const std::string& name) {
        std::filesystem::current_path(SourcePath(""));
        return LoadFile(name);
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
         " Number of patch(es):\t\t0\n Number of surface(s):\t\t4\n Number of light(s):\t\t2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        RunResult run = LoadExample(c.name);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(EndsWith(run.output, c.counts)) << run.output;
    }
}

}  // namespace

namespace {

// The converter's files (point lights without a target, one surface per
// mesh, smooth triangles) load as they are written.
TEST_F(ExamplesTest, ConvertedModelsLoad) {
    std::string model = Model3dsPath("pyramob.3DS");
    if (model.empty()) GTEST_SKIP() << MissingModel3ds("pyramob.3DS");
    std::filesystem::create_symlink(model, "pyramob.3ds");
    RunResult run = RunCommand("'" + ProgramPath("3ds2lms") + "' -i pyramob.3ds -o pyramob", dir_);
    ASSERT_EQ(run.status, 0) << run.output;  // the converter's status after a conversion
    run = LoadFile("pyramob.lms");
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 400);
    EXPECT_TRUE(EndsWith(run.output,
                         " Number of patch(es):\t\t31460\n Number of surface(s):\t\t5\n"
                         " Number of light(s):\t\t3\n"));
    for (const Primitive* p = scene.lights; p != nullptr; p = p->next) {
        const Light* light = static_cast<const Light*>(p);
        EXPECT_EQ(light->direction.x, 0);
        EXPECT_EQ(light->direction.y, 0);
        EXPECT_EQ(light->direction.z, 0);
        EXPECT_EQ(light->radius, 0);
        EXPECT_EQ(light->light_samples, 0);
        EXPECT_EQ(light->attenuation_type, AttenuationType::None);
    }
}

}  // namespace
