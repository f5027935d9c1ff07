#include "lumra/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "lumra/scene/random.h"

namespace {

TEST(SceneModel, StartValues) {
    const Scene scene;
    const Settings& s = scene.settings;
    EXPECT_EQ(s.output_type, kOutputBmp);
    EXPECT_EQ(s.aa_type, AntialiasingType::None);
    EXPECT_EQ(s.aa_distance, 20);
    EXPECT_EQ(s.threadCount, 2);
    EXPECT_EQ(s.queueSize, 128);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.output_name[0], '\0');
    EXPECT_EQ(s.maxIncludes, kDefaultMaxIncludes);
    EXPECT_EQ(s.engine, Engine::Exact);
    EXPECT_EQ(scene.camera.half_fov, 0.0);
    EXPECT_EQ(scene.primitiveCount, 0);
    EXPECT_EQ(scene.leafSize, 4);
    EXPECT_EQ(scene.primitives, nullptr);
    EXPECT_EQ(scene.SlabNormals[1].y, 1.0);
    EXPECT_EQ(scene.SlabNormals[2].x, 0.0);
}

TEST(SceneModel, ListPushKeepsNewestFirst) {
    auto* a = static_cast<Primitive*>(std::calloc(1, sizeof(Primitive)));
    auto* b = static_cast<Primitive*>(std::calloc(1, sizeof(Primitive)));
    Primitive* head = nullptr;
    ListPush(head, a);
    EXPECT_EQ(head, a);
    EXPECT_EQ(a->next, nullptr);
    ListPush(head, b);
    EXPECT_EQ(head, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(FreeList(head), 2);
    EXPECT_EQ(head, nullptr);
}

TEST(SceneModel, Normalize) {
    Vector3 v{3, 0, 4};
    Normalize(v);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.0);
    EXPECT_DOUBLE_EQ(v.z, 0.8);
    Vector3 zero{0, 0, 0};
    Normalize(zero);
    EXPECT_TRUE(std::isnan(zero.x));
}

TEST(SceneModel, NextRandomSequenceFromSeedOne) {
    ResetRandom();
    // s = 1 * 214013 + 2531011 = 2745024 -> (s >> 16) & 0x7fff = 41, and so on.
    std::vector<int> first;
    for (int i = 0; i < 5; ++i) first.push_back(NextRandom());
    EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    // Every thread starts from the same seed.
    std::vector<int> other;
    std::thread([&] {
        for (int i = 0; i < 5; ++i) other.push_back(NextRandom());
    }).join();
    EXPECT_EQ(other, first);
}

// The fast engine's draws: SplitMix64 seeded with the sample's key. The
// values are pinned, since the fast engine's noisy pictures depend on them.
TEST(KeyedRandom, SequenceDependsOnlyOnTheSamplesKey) {
    UseKeyedRandom(true);
    KeyRandom(5, 7, 1);
    std::vector<int> first;
    for (int i = 0; i < 4; ++i) first.push_back(NextRandom());
    EXPECT_EQ(first, (std::vector<int>{20494, 12329, 32289, 25283}));
    // Another thread, after draws of other samples, draws the same numbers.
    std::vector<int> other;
    std::thread([&] {
        UseKeyedRandom(true);
        KeyRandom(6, 7, 1);
        for (int i = 0; i < 9; ++i) NextRandom();
        KeyRandom(5, 7, 1);
        for (int i = 0; i < 4; ++i) other.push_back(NextRandom());
    }).join();
    EXPECT_EQ(other, first);
    // Neighbours, the row above the picture and the other grid differ.
    for (auto [x, y, grid] : {std::tuple{6, 7, 1}, {5, 8, 1}, {5, -1, 1}, {5, 7, 4}, {7, 5, 1}}) {
        KeyRandom(x, y, grid);
        std::vector<int> drawn;
        for (int i = 0; i < 4; ++i) drawn.push_back(NextRandom());
        EXPECT_NE(drawn, first) << x << " " << y << " " << grid;
    }
    // The exact engine's generator neither sees the keys nor moves with them.
    UseKeyedRandom(false);
    ResetRandom();
    KeyRandom(5, 7, 1);
    EXPECT_EQ(NextRandom(), 41);
    EXPECT_EQ(NextRandom(), 18467);
}

// Neighbouring pixels and successive draws of one sample are uniform and
// unrelated: the mean, the spread over 16 bins and the correlation of each
// pixel's first draw with its right neighbour's and with its own second draw.
TEST(KeyedRandom, DrawsAreUniformAndUncorrelated) {
    UseKeyedRandom(true);
    const int side = 256;
    std::vector<double> a, b;
    std::vector<int> bins(16, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            KeyRandom(x, y, 1);
            const int r1 = NextRandom(), r2 = NextRandom();
            ASSERT_TRUE(r1 >= 0 && r1 <= 32767 && r2 >= 0 && r2 <= 32767);
            ++bins[r1 / 2048];
            a.push_back(r1 / 32767.0 - 0.5);
            b.push_back(r2 / 32767.0 - 0.5);
        }
    UseKeyedRandom(false);
    const double n = a.size();
    double mean = 0, own = 0, right = 0, right_count = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        mean += a[k] / n;
        own += a[k] * b[k] / n;
        if ((k + 1) % side != 0) right += a[k] * a[k + 1], ++right_count;
    }
    right /= right_count;
    // Uniform on -0.5..0.5: variance 1/12; standard errors about 1/(12 * 256).
    EXPECT_LT(std::fabs(mean), 0.005);
    EXPECT_LT(std::fabs(own / (1.0 / 12)), 0.02);
    EXPECT_LT(std::fabs(right / (1.0 / 12)), 0.02);
    for (int count : bins) EXPECT_NEAR(count, n / 16, n / 16 * 0.05);
}

TEST(SceneModel, LightsAreVisitedNewestFirst) {
    Scene scene;
    NewLight(scene, {0, 0, 0}, {1, 1, 1}, LightType::Point, AttenuationType::DistanceSquared,
             ShadowType::Sharp, 0, 0, 0, 0, {0, 0, -2});
    NewLight(scene, {1, 0, 0}, {0.5, 0.5, 0.5}, LightType::Spot, AttenuationType::None,
             ShadowType::Smooth, 2.5, 8, std::cos(5 * M_PI / 180), std::cos(15 * M_PI / 180),
             {3, 0, 4});
    const Light* b = static_cast<const Light*>(scene.lights);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, kLight);
    EXPECT_EQ(b->position.x, 1.0);
    EXPECT_DOUBLE_EQ(b->direction.x, 0.6);
    EXPECT_EQ(b->color().red, 0.5);
    EXPECT_EQ(b->light_samples, 8);
    EXPECT_NEAR(b->cos_min, 0.996195, 1e-6);
    EXPECT_NEAR(b->cos_max, 0.965926, 1e-6);
    const Light* a = static_cast<const Light*>(b->next);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->direction.z, -1.0);
    EXPECT_EQ(a->next, nullptr);
}

TEST(SceneModel, LightWithoutTargetKeepsZeroDirection) {
    Scene scene;
    NewLight(scene, {1, 2, 3}, {1, 1, 1}, LightType::Point, AttenuationType::None,
             ShadowType::Sharp, 0, 0, 0, 0, {0, 0, 0});
    const Light* light = static_cast<const Light*>(scene.lights);
    EXPECT_EQ(light->direction.x, 0.0);
    EXPECT_EQ(light->direction.y, 0.0);
    EXPECT_EQ(light->direction.z, 0.0);
}

TEST(SceneModel, CopySurfaceCopiesEveryFieldAndSharesEqualSurfaces) {
    Scene scene;
    Primitive first{}, second{}, third{}, fourth{};
    Surface s{{0.1, 0.2, 0.3},       0.4, 0.5,  2,   0.6, 20,      0.7,
              ReflectionType::Fuzzy, 9,   0.25, 0.8, 1.5, nullptr, 1};
    ASSERT_TRUE(CopySurface(scene, &first, s));
    EXPECT_EQ(first.surface->color.blue, 0.3);
    EXPECT_EQ(first.surface->reflection_samples, 9);
    EXPECT_EQ(first.surface->refraction_index, 1.5);
    // The caller's surface may change afterwards; the copy stays.
    ASSERT_TRUE(CopySurface(scene, &second, s));
    EXPECT_EQ(second.surface, first.surface);
    s.ambient = 0.45;
    ASSERT_TRUE(CopySurface(scene, &third, s));
    EXPECT_NE(third.surface, first.surface);
    EXPECT_EQ(first.surface->ambient, 0.4);
    EXPECT_EQ(third.surface->ambient, 0.45);
    // Only a run of equal surfaces is shared: going back makes a new copy.
    s.ambient = 0.4;
    ASSERT_TRUE(CopySurface(scene, &fourth, s));
    EXPECT_EQ(std::memcmp(fourth.surface, first.surface, sizeof s), 0);
    // Each scene shares only its own copies.
    Scene other;
    Primitive fifth{};
    ASSERT_TRUE(CopySurface(other, &fifth, s));
    EXPECT_NE(fifth.surface, fourth.surface);
}

TEST(SceneModel, RecordsAreZeroFilledAlignedAndReleasedTogether) {
    for (int round = 0; round < 2; ++round) {
        Scene scene;
        // Enough records to span several blocks.
        for (int i = 0; i < 40000; ++i) {
            auto* bytes = static_cast<unsigned char*>(AllocRecordBytes(scene, 200 + i % 7));
            ASSERT_NE(bytes, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 16, 0u);
            for (int k = 0; k < 200; ++k) ASSERT_EQ(bytes[k], 0) << i;
            std::memset(bytes, 0xab, 200);
            if (i % 3 == 0) {
                void* group = AllocRecordBytes(scene, 320, 64);
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(group) % 64, 0u);
                ASSERT_EQ(static_cast<unsigned char*>(group)[319], 0);
            }
        }
        NewLight(scene, {1, 2, 3}, {1, 1, 1}, LightType::Point, AttenuationType::None,
                 ShadowType::Sharp, 0, 0, 0, 0, {0, 0, 0});
        ASSERT_NE(scene.lights, nullptr);
        // Released when the scene ends (the sanitizer builds see a leak otherwise).
    }
}

// Moving a scene hands over its records, surfaces, normals and textures,
// which stay where they are; the scene moved from is a new one, and a
// scene moved onto releases what it held.
TEST(SceneModel, MovingHandsEveryRecordOver) {
    Scene from;
    from.settings.width = 77;
    from.leafSize = 2;
    NewLight(from, {1, 2, 3}, {1, 1, 1}, LightType::Point, AttenuationType::None, ShadowType::Sharp,
             0, 0, 0, 0, {0, 0, 0});
    auto* record = AllocRecord<Primitive>(from);
    ASSERT_NE(record, nullptr);
    ListPush(from.primitives, record);
    from.primitiveCount = 1;
    Surface surface{};
    surface.ambient = 0.5;
    ASSERT_TRUE(CopySurface(from, record, surface));
    const Vector3 normal{0, 0, 1};
    std::uint32_t index = 7;
    ASSERT_TRUE(ShareNormals(from, &normal, 1, &index));
    Texture* texture = NewTexture(from);
    ASSERT_NE(texture, nullptr);
    const Primitive* light = from.lights;

    Scene to = std::move(from);
    EXPECT_EQ(to.lights, light);
    EXPECT_EQ(to.primitives, record);
    EXPECT_EQ(to.primitiveCount, 1);
    EXPECT_EQ(to.settings.width, 77);
    EXPECT_EQ(to.leafSize, 2);
    EXPECT_EQ(SharedNormal(to, index).z, 1.0);
    ASSERT_EQ(to.storage.textures.size(), 1u);
    EXPECT_EQ(to.storage.textures[0].get(), texture);
    // The next record of the same surface shares the copy moved over.
    Primitive next{};
    ASSERT_TRUE(CopySurface(to, &next, surface));
    EXPECT_EQ(next.surface, record->surface);

    EXPECT_EQ(from.lights, nullptr);
    EXPECT_EQ(from.primitives, nullptr);
    EXPECT_EQ(from.primitiveCount, 0);
    EXPECT_EQ(from.settings.width, 0);
    EXPECT_EQ(from.leafSize, 4);
    EXPECT_TRUE(from.storage.textures.empty());
    std::uint32_t first = 9;
    ASSERT_TRUE(ShareNormals(from, &normal, 1, &first));
    EXPECT_EQ(first, 0u);  // a table of its own, from index 0
    Primitive fresh{};
    ASSERT_TRUE(CopySurface(from, &fresh, surface));
    EXPECT_NE(fresh.surface, record->surface);

    to = std::move(from);
    EXPECT_EQ(to.lights, nullptr);
    EXPECT_EQ(to.primitiveCount, 0);
    EXPECT_EQ(to.storage.textures.size(), 0u);
    EXPECT_EQ(SharedNormal(to, 0).z, 1.0);
}

}  // namespace

TEST(CameraDefaults, PinholeLookingWithUpAlongZ) {
    Camera camera{};
    camera.position = {1, 2, 3};
    camera.aperture = 5;
    camera.projection_type = 1;
    SetCameraDefaults(camera, 40);
    EXPECT_EQ(camera.position.z, 3);  // position and look_at are kept
    EXPECT_EQ(camera.up.z, 1);
    EXPECT_EQ(camera.half_fov, 40 * 0.5 * M_PI / 180.0);
    EXPECT_EQ(camera.ratio, 4.0 / 3.0);
    EXPECT_EQ(camera.aperture, 0);
    EXPECT_EQ(camera.focal_length, 10);
    EXPECT_EQ(camera.camera_samples, 16);
    EXPECT_EQ(camera.projection_type, 0);
    FocusOn(camera, {4, 6, 3});
    EXPECT_EQ(camera.focal_length, 5);
}

// The ratio follows the picture unless the scene gave one: 4/3 for 4:3, else
// square pixels (equal angles per pixel across and up at the centre).
TEST(CameraRatio, FollowsThePictureUnlessGiven) {
    Camera camera{};
    SetCameraDefaults(camera, 45);
    const double h = M_PI / 8;
    const struct {
        int width, height;
        double ratio;
    } cases[] = {
        {640, 480, 4.0 / 3.0},
        {40, 30, 4.0 / 3.0},
        {320, 120, h / std::atan(std::tan(h) * 120 / 320)},
        {1920, 1080, h / std::atan(std::tan(h) * 1080 / 1920)},
        {300, 800, h / std::atan(std::tan(h) * 800 / 300)},
        {100, 100, h / std::atan(std::tan(h) * 100 / 100)},
    };
    for (const auto& c : cases) {
        FitRatio(camera, c.width, c.height);
        EXPECT_EQ(camera.ratio, c.ratio) << c.width << " x " << c.height;
        if (c.width * 3 != c.height * 4) {
            EXPECT_NEAR(PixelAspect(camera, c.width, c.height), 1, 1e-12);
        }
    }
    // 4:3 keeps 4/3, whose pixels are 2.4 % out of square at fov 45.
    FitRatio(camera, 4, 3);
    EXPECT_NEAR(PixelAspect(camera, 4, 3), 1.024, 0.001);
    // Fisheye: the same angle per pixel across and up.
    camera.projection_type = 1;
    FitRatio(camera, 400, 100);
    EXPECT_EQ(camera.ratio, 4);
    EXPECT_NEAR(PixelAspect(camera, 400, 100), 1, 1e-12);
    // A flat view of 180 degrees or more has no square ratio; no picture has
    // none either: 4/3 stays.
    camera.projection_type = 0;
    SetCameraDefaults(camera, 200);
    EXPECT_EQ(SquarePixelRatio(camera, 400, 100), 0);
    FitRatio(camera, 400, 100);
    EXPECT_EQ(camera.ratio, 4.0 / 3.0);
    SetCameraDefaults(camera, 45);
    EXPECT_EQ(SquarePixelRatio(camera, 0, 100), 0);
    // A given ratio is kept.
    camera.ratio = 2;
    camera.ratio_given = 1;
    FitRatio(camera, 320, 120);
    EXPECT_EQ(camera.ratio, 2);
}
