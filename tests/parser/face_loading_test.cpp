// Which engine a load reads its faces for: the fast engine's faces go into
// the scene's compact faces, the exact engine's become records, and the
// engine seen while loading is the one the render will use (the command
// line's when it names one). Faces made records after all are the records
// an exact load makes.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lumra/parser/load_3ds_scene.h"
#include "lumra/primitives/face_records.h"
#include "parser_fixture.h"

namespace {

constexpr char kFast[] = "settings { engine \"fast\" }\n";
constexpr char kExact[] = "settings { engine \"exact\" }\n";
// One face of each kind, in the order of the compact groups.
constexpr char kFaces[] =
    "triangle { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0> }\n"
    "triangle { vertex <0 0 1> uv 0 0 vertex <1 0 1> uv 1 0 vertex <0 1 1> uv 0 1 }\n"
    "smooth_triangle { vertex <0 0 2> normal <0 0 1> vertex <1 0 2> normal <0 0.1 1>\n"
    "  vertex <0 1 2> normal <0.1 0 -1> }\n"
    "smooth_triangle { vertex <0 0 3> normal <0 0 1> uv 0 0 vertex <1 0 3> normal <0 0.1 1>\n"
    "  uv 1 0 vertex <0 1 3> normal <0.1 0 1> uv 0 1 }\n";

bool IsFace(const Primitive* p) {
    return p->type == kTriangle || p->type == kTexturedTriangle || p->type == kPatch ||
           p->type == kTexturedPatch;
}

std::vector<const Primitive*> FaceRecords(const Scene& scene) {
    std::vector<const Primitive*> faces;
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next)
        if (IsFace(p)) faces.push_back(p);
    return faces;
}

// Two face records hold the same bits: kind, box, geometry and surface (the
// links and a flat face's pointer into itself aside).
bool SameRecord(const Primitive* a, const Primitive* b) {
    if (a->type != b->type || std::memcmp(a->slabMin, b->slabMin, sizeof a->slabMin) != 0 ||
        std::memcmp(a->slabMax, b->slabMax, sizeof a->slabMax) != 0 ||
        std::memcmp(a->surface, b->surface, sizeof(Surface)) != 0)
        return false;
    const std::size_t size = a->type == kTriangle           ? sizeof(Triangle)
                             : a->type == kTexturedTriangle ? sizeof(TexturedTriangle)
                             : a->type == kPatch            ? sizeof(Patch)
                                                            : sizeof(TexturedPatch);
    alignas(16) unsigned char x[kFaceRecordBytes], y[kFaceRecordBytes];
    std::memcpy(x, a, size);
    std::memcpy(y, b, size);
    if (a->type == kTriangle || a->type == kTexturedTriangle) {
        reinterpret_cast<Triangle*>(x)->edges = nullptr;
        reinterpret_cast<Triangle*>(y)->edges = nullptr;
    }
    const std::size_t head = sizeof(Primitive);
    return std::memcmp(x + head, y + head, size - head) == 0;
}

class FaceLoadingTest : public SceneLanguageTest {
  protected:
    // Loads `text` as a run does, the command line having named `engine`
    // (or, with `named` 0, no engine).
    Scene LoadWith(const std::string& text, int named, Engine engine) {
        WriteFile("scene.lms", text);
        Settings settings = InitialSettings();
        settings.engine = engine;
        settings.engine_named = named;
        Scene loaded;
        RunResult run = Run([&] { loaded = LoadScene("scene.lms", settings, out()); });
        EXPECT_EQ(run.status, 0) << run.output;
        return loaded;
    }
};

TEST_F(FaceLoadingTest, FacesAreLoadedForTheEngineThatRendersThem) {
    struct Case {
        const char* name;
        int named;  // the command line named `line`
        Engine line;
        const char* before;  // settings read before the faces, and after them
        const char* after;
        Engine engine;  // what the render uses
        std::size_t compact;
    };
    const Case cases[] = {
        {"no engine named", 0, Engine::Exact, "", "", Engine::Exact, 0},
        {"settings choose fast", 0, Engine::Exact, kFast, "", Engine::Fast, 4},
        {"command line's exact wins", 1, Engine::Exact, kFast, "", Engine::Exact, 0},
        {"command line's fast wins", 1, Engine::Fast, kExact, kExact, Engine::Fast, 4},
        {"exact chosen after the faces", 0, Engine::Exact, kFast, kExact, Engine::Exact, 0},
        {"fast chosen after the faces", 0, Engine::Exact, "", kFast, Engine::Fast, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene loaded =
            LoadWith(std::string(kRequiredBlocks) + "sphere { center <0 0 5> radius 1 }\n" +
                         c.before + kFaces + c.after,
                     c.named, c.line);
        EXPECT_EQ(loaded.settings.engine, c.engine);
        EXPECT_EQ(loaded.faces.Count(), c.compact);
        EXPECT_EQ(FaceRecords(loaded).size(), 4 - c.compact);
        EXPECT_EQ(loaded.primitiveCount, 5);
    }
}

// A scene for the fast engine whose last settings choose the exact one: its
// faces become the records an exact load makes, bit for bit, in its order.
TEST_F(FaceLoadingTest, FacesMadeRecordsAfterAllAreTheExactLoadsRecords) {
    const std::string text = std::string(kRequiredBlocks) +
                             "plane { normal <0 0 1> distance 0 }\n" + kFaces +
                             "surface { color 1 0 0 reflection 0.5 }\n" + kFaces;
    const Scene exact = LoadWith(text, 0, Engine::Exact);
    const Scene switched = LoadWith(std::string(kFast) + text + kExact, 0, Engine::Exact);
    const std::vector<const Primitive*> want = FaceRecords(exact), got = FaceRecords(switched);
    ASSERT_EQ(got.size(), 8u);
    ASSERT_EQ(want.size(), 8u);
    EXPECT_TRUE(switched.faces.Empty());
    // Each group's faces are made records together: compare kind by kind.
    for (int kind : {kTriangle, kTexturedTriangle, kPatch, kTexturedPatch}) {
        std::vector<const Primitive*> a, b;
        for (const Primitive* p : want)
            if (p->type == kind) a.push_back(p);
        for (const Primitive* p : got)
            if (p->type == kind) b.push_back(p);
        ASSERT_EQ(a.size(), b.size()) << kind;
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(SameRecord(a[i], b[i])) << kind;
    }
}

// A model's faces go through the same constructors: with the fast engine
// they are kept compact, and the record built from each is the patch an
// exact load makes of it.
TEST_F(FaceLoadingTest, ModelFacesAreKeptCompactForTheFastEngine) {
    const std::string model = Model3dsPath("cubes_with_alpha.3DS");
    if (model.empty()) GTEST_SKIP() << "cubes_with_alpha.3DS is in neither test data folder";
    std::filesystem::create_symlink(model, "cubes.3ds");
    Scene loaded[2];
    for (int e = 0; e < 2; ++e) {
        Settings settings = InitialSettings();
        settings.engine = e == 0 ? Engine::Exact : Engine::Fast;
        RunResult run =
            Run([&] { loaded[e] = LoadModelScene("cubes.3ds", settings, out(), nullptr); });
        ASSERT_EQ(run.status, 0) << run.output;
    }
    const std::vector<const Primitive*> patches = FaceRecords(loaded[0]);
    ASSERT_EQ(patches.size(), 60u);
    const CompactFaces& faces = loaded[1].faces;
    EXPECT_EQ(FaceRecords(loaded[1]).size(), 0u);
    ASSERT_EQ(faces.lists[kSmoothFaces].count, 60u);
    EXPECT_EQ(loaded[1].primitiveCount, 60);
    // The list holds the patches newest first.
    for (std::uint32_t face = 0; face < 60; ++face) {
        alignas(16) unsigned char room[kFaceRecordBytes];
        Primitive* built = BuildSmoothFace(faces, face, room);
        SetFaceBox(faces, kSmoothFaces, face, built);
        EXPECT_EQ(BuiltFaceKey(built), CompactFaceKey(kSmoothFaces, face));
        EXPECT_TRUE(SameRecord(patches[59 - face], built)) << face;
    }
}

}  // namespace
