#include "lumra/shading/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "lumra/primitives/primitives.h"
#include "maths/vector.h"
#include "shading_fixture.h"

namespace shading_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-12;

void ExpectColor(const Color& c, double r, double g, double b, double tolerance = kTol) {
    EXPECT_NEAR(c.red, r, tolerance);
    EXPECT_NEAR(c.green, g, tolerance);
    EXPECT_NEAR(c.blue, b, tolerance);
}

// The floor y = 0 (normal up) seen straight down at (7.5, 0, 0); a light at
// (0, 10, 0) is then 12.5 away with a diffuse cosine of 0.8.
const Ray kDown = {{7.5, 1, 0}, {0, -1, 0}};
const Vector3 kLightAbove = {0, 10, 0};
const Color kFloorColor = {0.5, 0.25, 1};

class TraceTest : public ShadingTest {
  protected:
    Surface floor_ = MatteSurface(kFloorColor, 0.1, 0.6);
    TestPlane* AddFloor() { return AddPlane({0, 1, 0}, 0, floor_); }

    // The light along `ray` in the scene as it is now.
    Color Trace(const Ray& ray, double* distance = nullptr) {
        Color c{-1, -1, -1};
        int depth = 0;
        double t = TraceRay(MakeTracer(), ray, c, depth);
        EXPECT_EQ(depth, 0);
        if (distance != nullptr) *distance = t;
        return c;
    }
};

TEST_F(TraceTest, AmbientOnlyWithoutLightsAndHazeLeavesHitsAlone) {
    AddFloor();
    scene.settings.background = {0.3, 0.6, 0.9};
    double t = 0;
    ExpectColor(Trace(kDown, &t), 0.05, 0.025, 0.1);
    EXPECT_EQ(t, 1.0);
    ExpectColor(Trace({{0, 1, 0}, {0, 1, 0}}, &t), 0.3, 0.6, 0.9);  // miss
    EXPECT_EQ(t, 1e10);

    // Haze: a miss takes the haze color, a hit in a scene without lights
    // keeps its color (there is no light distance to weigh it by).
    scene.settings.haze_factor = 0.5;
    scene.settings.haze_color = {1, 0, 0};
    ExpectColor(Trace(kDown), 0.05, 0.025, 0.1);
    ExpectColor(Trace({{0, 1, 0}, {0, 1, 0}}), 1, 0, 0);
    EXPECT_EQ(scene.settings.background.red, 0.3);
}

TEST_F(TraceTest, DiffuseIsCosineTimesCoefficients) {
    AddFloor();
    AddPointLight(kLightAbove, {1, 1, 1});
    ExpectColor(Trace(kDown), 0.05 + 0.5 * 0.8 * 0.6, 0.025 + 0.25 * 0.8 * 0.6, 0.1 + 0.8 * 0.6);

    scene = Scene();
    floor_.brilliance = 2;
    AddFloor();
    AddPointLight(kLightAbove, {1, 1, 1});
    ExpectColor(Trace(kDown), 0.05 + 0.5 * 0.64 * 0.6, 0.025 + 0.25 * 0.64 * 0.6, 0.1 + 0.64 * 0.6);
}

TEST_F(TraceTest, OnlyBrightLightsAreAttenuated) {
    struct Case {
        Color light;
        AttenuationType attenuation;
        double divisor;  // 1 when the light is not attenuated
    } cases[] = {
        {{0.3, 0.3, 0.3}, AttenuationType::DistanceSquared, 1},  // 0.3 + 0.3 + 0.1 <= 1
        {{0.5, 0.4, 0.27}, AttenuationType::Distance, 1},        // 0.99: just below
        {{0.5, 0.4, 0.33}, AttenuationType::Distance, 12.5},     // 1.01: just above, mean only 0.41
        {{1, 1, 1}, AttenuationType::DistanceSquared, 12.5 * 12.5},  // squared distance
        {{1, 1, 1}, AttenuationType::None, 1},                       // no attenuation asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light.red + c.light.green + c.light.blue / 3);
        scene = Scene();
        AddFloor();
        AddPointLight(kLightAbove, c.light, c.attenuation);
        Color got = Trace(kDown);
        ExpectColor(got, 0.05 + c.light.red / c.divisor * 0.5 * 0.8 * 0.6,
                    0.025 + c.light.green / c.divisor * 0.25 * 0.8 * 0.6,
                    0.1 + c.light.blue / c.divisor * 1 * 0.8 * 0.6);
    }
}

TEST_F(TraceTest, SpecularUsesTheLightAsTheDiffuseStepLeftIt) {
    floor_.specular = 1;
    floor_.roughness = 1;
    // Light in front: both terms use the light divided by the squared
    // distance. Seen straight down, the mirror direction is straight up.
    AddFloor();
    AddPointLight(kLightAbove, {1, 1, 1}, AttenuationType::DistanceSquared);
    const double att = 1 / (12.5 * 12.5);
    ExpectColor(Trace(kDown), 0.05 + att * 0.5 * 0.8 * 0.6 + 0.8 * att,
                0.025 + att * 0.25 * 0.8 * 0.6 + 0.8 * att, 0.1 + att * 0.8 * 0.6 + 0.8 * att);

    // Light behind the surface but near the mirror direction: no diffuse
    // step, so the highlight uses the light color unattenuated.
    scene = Scene();
    AddFloor();
    AddPointLight({10, -2, 0}, {1, 1, 1}, AttenuationType::DistanceSquared);
    Ray oblique = {{-1, 1, 0}, {1, -1, 0}};
    Normalize(oblique.direction);
    const double s = 8 / std::sqrt(104.0 * 2.0);  // Ld . R
    ExpectColor(Trace(oblique), 0.05 + s, 0.025 + s, 0.1 + s, 1e-9);
}

TEST_F(TraceTest, SpotConeInsideOnTheRampAndOutside) {
    const double cosMin = std::cos(5 * kPi / 180);
    const double cosMax = std::cos(15 * kPi / 180);
    struct Case {
        double degrees;  // angle between the spot's axis and the point
        double factor;
    } cases[] = {
        {0, 1},
        {4, 1},
        {10, (std::cos(10 * kPi / 180) - cosMax) / (cosMin - cosMax)},
        {20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        scene = Scene();
        AddFloor();
        NewLight(scene, {0, 10, 0}, {1, 1, 1}, LightType::Spot, AttenuationType::None,
                 ShadowType::Sharp, 0, 1, cosMin, cosMax, {0, -10, 0});
        const double a = c.degrees * kPi / 180;
        const double x = 10 * std::tan(a);
        std::vector<Ray> rays;
        recordedRays = &rays;
        Color got = Trace({{x, 1, 0}, {0, -1, 0}});
        recordedRays = nullptr;
        const double n = std::cos(a);
        ExpectColor(got, 0.05 + c.factor * 0.5 * n * 0.6, 0.025 + c.factor * 0.25 * n * 0.6,
                    0.1 + c.factor * n * 0.6, 1e-9);
        // Outside the cone no shadow ray is traced.
        EXPECT_EQ(rays.size(), c.factor == 0 ? 1u : 2u);
    }
}

TEST_F(TraceTest, FacingMirrorsStopAfterFiveGenerations) {
    Surface top = MatteSurface({1, 1, 1}, 0.1, 0);
    top.reflection = 1;
    Surface bottom = MatteSurface({1, 1, 1}, 0.01, 0);
    bottom.reflection = 1;
    AddPlane({0, -1, 0}, -1, top);   // y = 1, facing down
    AddPlane({0, 1, 0}, 0, bottom);  // y = 0, facing up

    // Primary ray hits the top, then bottom, top, bottom, top, bottom; the
    // sixth generation is refused and adds black.
    double t = 0;
    ExpectColor(Trace({{0, 0.5, 0}, {0, 1, 0}}, &t), 0.33, 0.33, 0.33);
    EXPECT_EQ(t, 0.5);

    const Tracer tracer = MakeTracer();
    Color c;
    int depth = 6;
    EXPECT_EQ(TraceRay(tracer, {{0, 0.5, 0}, {0, 1, 0}}, c, depth), 0.0);
    ExpectColor(c, 0, 0, 0);
    EXPECT_EQ(depth, 6);
    depth = 5;  // the last accepted level shades its hit only
    EXPECT_EQ(TraceRay(tracer, {{0, 0.5, 0}, {0, 1, 0}}, c, depth), 0.5);
    ExpectColor(c, 0.1, 0.1, 0.1);
    EXPECT_EQ(depth, 5);
}

TEST_F(TraceTest, GrazingRayKeepsANumberAndReflectsAlongItself) {
    // No primitives: every secondary ray misses. The normal is at right
    // angles to the ray, so the mirror formula would divide by zero.
    scene.settings.background = {0.2, 0.4, 0.6};
    Surface s = MatteSurface({1, 1, 1}, 0.1, 1);
    s.specular = 1;
    s.reflection = 0.5;
    TestPlane* plane = AllocRecord<TestPlane>(scene);
    CopySurface(scene, plane, s);
    AddPointLight({5, 0, 0}, {1, 1, 1});
    Hit hit = {1, 0, plane};
    Color c;
    int depth = 0;
    SurfacePoint at = {{0, 0, 0}, {0, 1, 0}, 0, 0};
    ShadePoint(MakeTracer(), {{-1, 0, 0}, {1, 0, 0}}, at, c, depth, hit);
    // No diffuse (n = 0); the highlight sees the light straight along the
    // continued ray (s = 1); the reflection continues to the background.
    ExpectColor(c, 0.1 + 1 + 0.5 * 0.2, 0.1 + 1 + 0.5 * 0.4, 0.1 + 1 + 0.5 * 0.6);
    EXPECT_EQ(depth, 0);
}

TEST(Refract, EnteringLeavingAndTotalInternalReflection) {
    const Vector3 N = {0, 1, 0};
    Vector3 out;
    // Head-on: unchanged for any ratio.
    EXPECT_EQ(Refract(1.5, 1, {0, -1, 0}, N, out), 1);
    EXPECT_NEAR(out.x, 0, kTol);
    EXPECT_NEAR(out.y, -1, kTol);

    // At 30 degrees the sine of the outgoing angle is (a / b) sin 30.
    const Vector3 D = {0.5, -std::sqrt(0.75), 0};
    EXPECT_EQ(Refract(1, 1.5, D, N, out), 1);
    EXPECT_NEAR(out.x, 0.5 / 1.5, kTol);
    EXPECT_NEAR(out.y, -std::sqrt(1 - 1 / 9.0), kTol);
    EXPECT_NEAR(Length(out), 1, kTol);
    EXPECT_EQ(Refract(1.5, 1, D, N, out), 1);
    EXPECT_NEAR(out.x, 0.75, kTol);
    EXPECT_NEAR(out.y, -std::sqrt(1 - 0.5625), kTol);

    // At 45 degrees a ratio of 1.5 has no refracted ray: mirror direction.
    const Vector3 D45 = {std::sqrt(0.5), -std::sqrt(0.5), 0};
    EXPECT_EQ(Refract(1.5, 1, D45, N, out), 0);
    EXPECT_NEAR(out.x, std::sqrt(0.5), kTol);
    EXPECT_NEAR(out.y, std::sqrt(0.5), kTol);
}

TEST_F(TraceTest, RefractionAbsorbsOnlyAfterAnEnteringHit) {
    Surface glass = MatteSurface({1, 0.5, 0}, 0, 0);
    glass.refraction = 1;
    glass.refraction_index = 1.5;
    AddPlane({0, 1, 0}, 0, glass);
    scene.settings.background = {0.2, 0.4, 0.6};

    // Entering, then out of the scene: t = 1e10 removes every component
    // below 1.
    ExpectColor(Trace({{0, 1, 0}, {0, -1, 0}}), 0.2, 0, 0);
    // Leaving: no absorption.
    ExpectColor(Trace({{0, -1, 0}, {0, 1, 0}}), 0.2, 0.4, 0.6);

    // At 30 degrees the ratio is the index itself when entering and its
    // inverse when leaving: the sine of the refracted ray is 1.5 x 0.5 going
    // in and 0.5 / 1.5 going out.
    std::vector<Ray> rays;
    recordedRays = &rays;
    Trace({{0, 1, 0}, {0.5, -std::sqrt(0.75), 0}});
    Trace({{0, -1, 0}, {0.5, std::sqrt(0.75), 0}});
    recordedRays = nullptr;
    ASSERT_EQ(rays.size(), 4u);
    EXPECT_NEAR(rays[1].direction.x, 0.75, kTol);
    EXPECT_LT(rays[1].direction.y, 0);
    EXPECT_NEAR(rays[3].direction.x, 0.5 / 1.5, kTol);
    EXPECT_GT(rays[3].direction.y, 0);

    // An index of exactly 1 disables refraction.
    scene = Scene();
    glass.refraction_index = 1;
    AddPlane({0, 1, 0}, 0, glass);
    scene.settings.background = {0.2, 0.4, 0.6};
    ExpectColor(Trace({{0, 1, 0}, {0, -1, 0}}), 0, 0, 0);
}

TEST_F(TraceTest, AbsorptionOverTheDistanceInside) {
    Surface glass = MatteSurface({1, 0.5, 0.25}, 0, 0);
    glass.refraction = 0.8;
    glass.refraction_index = 1.5;
    AddPlane({0, 1, 0}, 0, glass);
    AddPlane({0, 1, 0}, -2, MatteSurface({1, 1, 1}, 1, 0));  // floor 2 below
    ExpectColor(Trace({{0, 1, 0}, {0, -1, 0}}), 0.8, 0.8 * 0.25, 0.8 * 0.0625);
}

TEST_F(TraceTest, HazeWeightComesFromTheFirstLightOfTheFile) {
    floor_.diffuse = 0;
    floor_.ambient = 0.4;
    floor_.color = {1, 1, 1};
    AddFloor();
    AddPointLight({7.5, 2, 0}, {1, 1, 1});   // first in the file: distance 2
    AddPointLight({10.5, 4, 0}, {1, 1, 1});  // visited first: distance 5
    scene.settings.haze_factor = 0.5;
    scene.settings.haze_color = {1, 0, 0.5};

    std::vector<Ray> rays;
    recordedRays = &rays;
    Color got = Trace(kDown);
    recordedRays = nullptr;
    // w = 0.5^2 = 0.25: mixed 1:3 with the haze color.
    ExpectColor(got, 0.25 * 0.4 + 0.75, 0.25 * 0.4, 0.25 * 0.4 + 0.75 * 0.5);
    // Shadow rays in list order: the newest light first.
    ASSERT_EQ(rays.size(), 3u);
    EXPECT_NEAR(rays[1].direction.x, 0.6, kTol);
    EXPECT_NEAR(rays[2].direction.y, 1, kTol);

    // A factor of 1 or more leaves only the haze color.
    for (double factor : {1.0, 1.5, 3.0}) {
        scene.settings.haze_factor = factor;
        ExpectColor(Trace(kDown), 1, 0, 0.5);
    }
}

TEST_F(TraceTest, FuzzyReflectionDrawsThreeNumbersPerSample) {
    Surface fuzzy = MatteSurface({1, 1, 1}, 0, 0);
    fuzzy.reflection = 1;
    fuzzy.reflection_type = ReflectionType::Fuzzy;
    fuzzy.reflection_samples = 4;
    fuzzy.reflection_radius = 0.5;
    AddPlane({0, 1, 0}, 0, fuzzy);
    scene.settings.background = {0.2, 0.4, 0.6};

    std::vector<Ray> rays;
    recordedRays = &rays;
    Color got = Trace({{0, 2, 0}, {0, -1, 0}});  // hit at distance 2
    recordedRays = nullptr;
    ExpectColor(got, 0.2, 0.4, 0.6);  // every sample misses
    ASSERT_EQ(rays.size(), 5u);

    ResetRandom();
    double r1 = NextRandom() / 32767.0;
    double r2 = NextRandom() / 32767.0;
    double r3 = NextRandom() / 32767.0;
    Vector3 v = lumra::Normalized({0.5 - r1, 0.5 - r2, 0.5 - r3});
    Vector3 expected = lumra::Normalized(AddScaled({0, 1, 0}, 0.5 / 2, v));
    EXPECT_NEAR(rays[1].direction.x, expected.x, kTol);
    EXPECT_NEAR(rays[1].direction.y, expected.y, kTol);
    EXPECT_NEAR(rays[1].direction.z, expected.z, kTol);
    for (int i = 3; i < 12; ++i) NextRandom();
    int next = NextRandom();
    ResetRandom();
    Trace({{0, 2, 0}, {0, -1, 0}});
    EXPECT_EQ(NextRandom(), next);

    // No samples: the reflection adds black and draws nothing.
    scene = Scene();
    fuzzy.reflection_samples = 0;
    fuzzy.ambient = 0.3;
    AddPlane({0, 1, 0}, 0, fuzzy);
    scene.settings.background = {0.2, 0.4, 0.6};
    ResetRandom();
    ExpectColor(Trace({{0, 2, 0}, {0, -1, 0}}), 0.3, 0.3, 0.3);
    ResetRandom();
    int first = NextRandom();
    ResetRandom();
    Trace({{0, 2, 0}, {0, -1, 0}});
    EXPECT_EQ(NextRandom(), first);
}

TEST_F(TraceTest, SmoothShadowAveragesSamplesAroundTheLight) {
    AddFloor();
    NewLight(scene, kLightAbove, {1, 1, 1}, LightType::Point, AttenuationType::None,
             ShadowType::Smooth, 2.5, 5, 0, 0, {0, 0, 0});
    std::vector<Ray> rays;
    recordedRays = &rays;
    Color got = Trace(kDown);
    recordedRays = nullptr;
    // Unblocked: the mean of five full samples is the light itself.
    ExpectColor(got, 0.05 + 0.5 * 0.8 * 0.6, 0.025 + 0.25 * 0.8 * 0.6, 0.1 + 0.8 * 0.6);
    ASSERT_EQ(rays.size(), 6u);

    ResetRandom();
    double r1 = NextRandom() / 32767.0;
    double r2 = NextRandom() / 32767.0;
    double r3 = NextRandom() / 32767.0;
    Vector3 v = lumra::Normalized({0.5 - r1, 0.5 - r2, 0.5 - r3});
    Vector3 expected = lumra::Normalized(AddScaled({-0.6, 0.8, 0}, 2.5 / 12.5, v));
    EXPECT_NEAR(rays[1].direction.x, expected.x, kTol);
    EXPECT_NEAR(rays[1].direction.y, expected.y, kTol);
    EXPECT_NEAR(rays[1].direction.z, expected.z, kTol);
    EXPECT_EQ(rays[1].origin.x, 7.5);
    for (int i = 3; i < 15; ++i) NextRandom();
    int next = NextRandom();
    ResetRandom();
    Trace(kDown);
    EXPECT_EQ(NextRandom(), next);
}

TEST_F(TraceTest, SmoothShadowIsPartlyBlocked) {
    // A wall x = 0.05 stands just beside the centre line to the light: some
    // samples pass and some do not; the floor never blocks its own light.
    AddFloor();
    AddPlane({1, 0, 0}, 7.45, MatteSurface({1, 1, 1}, 0, 0));
    NewLight(scene, {7.5, 10, 0}, {1, 1, 1}, LightType::Point, AttenuationType::None,
             ShadowType::Smooth, 5, 64, 0, 0, {0, 0, 0});
    Color got = Trace({{7.5, 1, 0.1}, {0, -1, 0}});
    double lit = (got.blue - 0.1) / 0.6;  // fraction of unblocked samples
    EXPECT_GT(lit, 0.1);
    EXPECT_LT(lit, 0.9);
}

TEST_F(TraceTest, ThreadsDrawFromTheirOwnGenerators) {
    Surface fuzzy = MatteSurface({1, 1, 1}, 0.1, 0.5);
    fuzzy.reflection = 0.5;
    fuzzy.reflection_type = ReflectionType::Fuzzy;
    fuzzy.reflection_samples = 8;
    fuzzy.reflection_radius = 3;
    AddPlane({0, 1, 0}, 0, fuzzy);
    AddPlane({0, -1, 0}, -3, MatteSurface({0.2, 0.9, 0.4}, 0.8, 0.5));
    NewLight(scene, {0, 2, 0}, {1, 1, 1}, LightType::Point, AttenuationType::None,
             ShadowType::Smooth, 1, 6, 0, 0, {0, 0, 0});

    const Tracer tracer = MakeTracer();
    auto render = [&tracer](std::vector<Color>& out) {
        ResetRandom();
        for (int i = 0; i < 200; ++i) {
            Color c;
            int depth = 0;
            Ray ray = {{0.01 * i, 1, 0}, lumra::Normalized({0.3, -1, 0.1})};
            TraceRay(tracer, ray, c, depth);
            out.push_back(c);
        }
    };
    std::vector<Color> alone, a, b;
    render(alone);
    std::thread ta(render, std::ref(a));
    std::thread tb(render, std::ref(b));
    ta.join();
    tb.join();
    ASSERT_EQ(a.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(a[i].red, alone[i].red);
        EXPECT_EQ(b[i].green, alone[i].green);
    }
}

TEST_F(TraceTest, GlassSphereAbsorbsAlongItsDiameter) {
    // Through the centre of a real sphere: refracted straight in, leaving
    // at the far side 2 units later, out to a white background.
    Surface glass = MatteSurface({1, 0.5, 0.25}, 0, 0);
    glass.refraction = 1;
    glass.refraction_index = 1.5;
    Primitive* sphere = NewSphere(scene, {0, 0, 0}, 1);
    ASSERT_NE(sphere, nullptr);
    CopySurface(scene, sphere, glass);
    scene.settings.background = {1, 1, 1};
    double t = 0;
    ExpectColor(Trace({{0, 0, -5}, {0, 0, 1}}, &t), 1, 0.25, 0.0625, 1e-9);
    EXPECT_NEAR(t, 4, 1e-12);
}

}  // namespace
}  // namespace shading_test
