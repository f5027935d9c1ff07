#include "lumra/shading/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "lumra/shading/pixel_loops.h"
#include "maths/vector.h"
#include "shading_fixture.h"

namespace shading_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

void ExpectNear(const Vector3& actual, const Vector3& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ShadingTest {
  protected:
    void SetUp() override {
        ShadingTest::SetUp();
        Camera& c = scene.camera;
        c.position = {1, 2, 3};
        c.look_at = {1, 2, 13};  // D = +z
        c.up = {0, 5, 0};
        c.half_fov = 45.0 / 2 * kPi / 180;
        c.ratio = 4.0 / 3.0;
        scene.settings.width = 320;
        scene.settings.height = 240;
    }
};

TEST_F(CameraTest, FrameIsOrthonormalAndVerticalAngleIsDividedBeforeTheTangent) {
    scene.camera.up = {0, 2, 0.5};  // not at right angles to the view
    const Tracer tracer = MakeTracer();
    const CameraFrame& f = tracer.camera;
    ExpectNear(f.view_dir, {0, 0, 1});
    // R = normalize(D x U): with y up and z into the scene, right is -x.
    ExpectNear(f.right, {-1, 0, 0});
    ExpectNear(f.true_up, {0, 1, 0});
    // The scene's camera is only read.
    EXPECT_EQ(scene.camera.up.z, 0.5);
    EXPECT_NEAR(f.tan_h, 0.414214, 1e-6);
    EXPECT_NEAR(f.tan_v, 0.303347, 1e-6);  // tan(16.875 deg), not tan_h / ratio = 0.310660
    EXPECT_EQ(f.templateRay.origin.z, 3.0);
    ExpectNear(f.templateRay.direction, {0, 0, 1});
}

TEST_F(CameraTest, FlatProjectionCentreAndCorners) {
    const Tracer tracer = MakeTracer();
    const CameraFrame& f = tracer.camera;
    Ray ray = f.templateRay;
    ray.direction = {9, 9, 9};

    PrimaryRay(tracer, 160, 120, ray);
    EXPECT_EQ(ray.direction.x, 0.0);
    EXPECT_EQ(ray.direction.y, 0.0);
    EXPECT_EQ(ray.direction.z, 1.0);
    EXPECT_EQ(ray.origin.x, 1.0);  // origin untouched
    EXPECT_EQ(ray.origin.y, 2.0);

    struct Corner {
        double x, y, u, v;  // u along R, v along V, in units of the tangents
    } corners[] = {{0, 0, -1, 1}, {320, 0, 1, 1}, {0, 240, -1, -1}, {320, 240, 1, -1}};
    for (const Corner& c : corners) {
        PrimaryRay(tracer, c.x, c.y, ray);
        Vector3 expected =
            AddScaled(AddScaled(f.view_dir, c.u * f.tan_h, f.right), c.v * f.tan_v, f.true_up);
        Normalize(expected);
        ExpectNear(ray.direction, expected);
    }
    // The top-left corner looks to the left (+x here) and up.
    PrimaryRay(tracer, 0, 0, ray);
    EXPECT_GT(ray.direction.x, 0);
    EXPECT_GT(ray.direction.y, 0);
}

TEST_F(CameraTest, FisheyeEdgesAreAtTheHalfAngles) {
    scene.camera.projection_type = 1;
    const Tracer tracer = MakeTracer();
    const CameraFrame& f = tracer.camera;
    const double hf = scene.camera.half_fov;
    const double hv = f.half_fov_v;
    Ray ray = f.templateRay;

    PrimaryRay(tracer, 0, 120, ray);  // left edge
    ExpectNear(ray.direction, {std::sin(hf), 0, std::cos(hf)});
    PrimaryRay(tracer, 320, 120, ray);  // right edge
    ExpectNear(ray.direction, {-std::sin(hf), 0, std::cos(hf)});
    PrimaryRay(tracer, 160, 0, ray);  // top edge
    ExpectNear(ray.direction, {0, std::sin(hv), std::cos(hv)});
    PrimaryRay(tracer, 160, 240, ray);  // bottom edge
    ExpectNear(ray.direction, {0, -std::sin(hv), std::cos(hv)});
    PrimaryRay(tracer, 160, 120, ray);
    ExpectNear(ray.direction, {0, 0, 1});
}

TEST_F(CameraTest, PinholeTracesOneRayAndDrawsNoRandomNumbers) {
    AddPlane({0, 0, -1}, -20, MatteSurface({1, 1, 1}, 0.5, 0));
    const Tracer tracer = MakeTracer();
    Ray ray = tracer.camera.templateRay;
    PrimaryRay(tracer, 100, 50, ray);
    std::vector<Ray> rays;
    recordedRays = &rays;
    Color color;
    int depth = 0;
    SampleCamera(tracer, ray, color, depth);
    recordedRays = nullptr;
    ASSERT_EQ(rays.size(), 1u);
    EXPECT_EQ(rays[0].direction.x, ray.direction.x);
    EXPECT_EQ(color.red, 0.5);
    EXPECT_EQ(depth, 0);
    ResetRandom();
    int first = NextRandom();
    ResetRandom();
    SampleCamera(tracer, ray, color, depth);
    EXPECT_EQ(NextRandom(), first);
}

TEST_F(CameraTest, LensSamplesAllPassThroughTheFocalPointFromASquareLens) {
    // A wall behind the focal plane; no lights, so only the lens rays reach
    // the shape.
    AddPlane({0, 0, -1}, -40, MatteSurface({1, 1, 1}, 0.5, 0));
    Camera& c = scene.camera;
    c.aperture = 0.5;
    c.focal_length = 10;
    c.camera_samples = 300;
    const Tracer tracer = MakeTracer();
    const CameraFrame& f = tracer.camera;
    Ray ray = f.templateRay;
    PrimaryRay(tracer, 40, 200, ray);
    const Vector3 F = AddScaled(ray.origin, 10, ray.direction);

    std::vector<Ray> rays;
    recordedRays = &rays;
    Color color;
    int depth = 0;
    SampleCamera(tracer, ray, color, depth);
    recordedRays = nullptr;

    ASSERT_EQ(rays.size(), 300u);
    EXPECT_NEAR(color.red, 0.5, 1e-12);
    int outsideDisc = 0;
    for (const Ray& r : rays) {
        Vector3 toF = Sub(F, r.origin);
        double t = Dot(toF, r.direction);
        ExpectNear(AddScaled(r.origin, t, r.direction), F, 1e-9);
        Vector3 offset = Sub(r.origin, ray.origin);
        double s1 = Dot(offset, f.right);
        double s2 = Dot(offset, f.true_up);
        EXPECT_LE(std::fabs(s1), 0.5 + 1e-12);
        EXPECT_LE(std::fabs(s2), 0.5 + 1e-12);
        EXPECT_NEAR(Dot(offset, f.view_dir), 0, 1e-12);
        if (s1 * s1 + s2 * s2 > 0.25) ++outsideDisc;
    }
    EXPECT_GT(outsideDisc, 0);  // the lens is a square, not a disc

    // Four draws per lens sample: r1, r2 for the offset along R, r3, r4 for
    // the offset along V (lens_v points opposite to V).
    ResetRandom();
    double r1 = NextRandom() / 32767.0, r2 = NextRandom() / 32767.0;
    double r3 = NextRandom() / 32767.0, r4 = NextRandom() / 32767.0;
    double s1 = r2 > 0.5 ? -r1 : r1;
    double s2 = r4 > 0.5 ? -r3 : r3;
    Vector3 expectedOrigin =
        AddScaled(AddScaled(ray.origin, s1 * 0.5, f.right), -s2 * 0.5, f.true_up);
    ExpectNear(rays[0].origin, expectedOrigin);
    for (int i = 4; i < 4 * 300; ++i) NextRandom();
    int next = NextRandom();
    ResetRandom();
    SampleCamera(tracer, ray, color, depth);
    EXPECT_EQ(NextRandom(), next);
}

// Keeps every row it is given.
class RowKeeper final : public RowSink {
  public:
    explicit RowKeeper(int width) : width_(width) {}
    void Deliver(unsigned char* row, int y) override { rows[y].assign(row, row + 3 * width_); }
    std::map<int, std::vector<unsigned char>> rows;

  private:
    int width_;
};

// Another accelerator's answers, counting the rays asked; it may say that it
// traces shadow rays together (BatchesAny), so that rows gather them.
class CountingAccelerator final : public Accelerator {
  public:
    CountingAccelerator(const Accelerator& inner, bool batchesAny)
        : inner_(inner), batchesAny_(batchesAny) {}
    void Build(const Scene&) override {}
    int Nearest(const Ray& ray, double limit, FaceHit& hit, const Primitive* skip) const override {
        ++rays;
        return inner_.Nearest(ray, limit, hit, skip);
    }
    int Any(const Ray& ray, double limit, const Primitive* skip) const override {
        ++rays;
        return inner_.Any(ray, limit, skip);
    }
    bool BatchesAny() const override { return batchesAny_; }

    mutable int rays = 0;

  private:
    const Accelerator& inner_;
    bool batchesAny_;
};

// A camera render's rows without jitter aim all their primary rays first
// (RowIo::camera) and a pinhole's go to the accelerator in batches, with the
// shadow rays towards the first light gathered where it traces them
// together; they come out as the rows sampled one point at a time, asking
// the same number of rays, for the plain and the quick renderer, both
// projections and engines (the fast one skips the shadow rays a surface
// facing away from the light does not use, some of which its highlight
// does), and with a lens the camera's draws stay in their order.
TEST_F(CameraTest, RowsAimedAheadAreTheRowsSampledPointByPoint) {
    AddPlane(lumra::Normalized({0.2, -0.3, -1}), -8, MatteSurface({0.9, 0.6, 0.3}, 0.2, 0.8));
    Surface shiny = MatteSurface({0.3, 0.7, 0.9}, 0.3, 0.7);
    shiny.specular = 0.6;
    shiny.roughness = 4;
    AddPlane({0, -1, 0}, 2.5, shiny);
    // Seen on the right, the light behind it; it shadows the first plane.
    AddPlane({-1, 0, 0}, -2, shiny);
    AddPointLight({4, 6, -2}, {1, 1, 1});
    scene.settings.width = 37;
    for (double aperture : {0.0, 0.3, -1.0})
        for (Engine engine : {Engine::Exact, Engine::Fast})
            for (bool batchesAny : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << aperture << " " << static_cast<int>(engine) << " " << batchesAny);
                // -1: the fisheye, through a pinhole.
                scene.camera.projection_type = aperture < 0 ? 1 : 0;
                scene.camera.aperture = aperture < 0 ? 0 : aperture;
                scene.camera.camera_samples = 3;
                scene.camera.focal_length = 9;
                scene.settings.engine = engine;
                MakeTracer();
                const CountingAccelerator counting(hierarchy_, batchesAny);
                const Tracer tracer(scene, counting);
                const CameraSampler sampler(tracer);
                for (auto render : {RenderRowsPlain, RenderRowsQuick}) {
                    RowKeeper aimed(37), pointwise(37);
                    RowIo io = CameraRowIo(tracer, sampler, aimed, stdout);
                    ASSERT_EQ(io.camera, &tracer);
                    ResetRandom();
                    counting.rays = 0;
                    render(100, 112, io);
                    const int raysAimed = counting.rays;
                    io.camera = nullptr;
                    io.sink = &pointwise;
                    ResetRandom();
                    counting.rays = 0;
                    render(100, 112, io);
                    ASSERT_EQ(aimed.rows.size(), 12u);
                    EXPECT_TRUE(aimed.rows == pointwise.rows);
                    EXPECT_EQ(raysAimed, counting.rays);
                    EXPECT_GT(raysAimed, 37 * 12);
                }
            }
}

}  // namespace
}  // namespace shading_test
