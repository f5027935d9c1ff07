// Model bounds and smooth vertex normals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "common/initial_view.h"
#include "common/model3ds.h"

namespace {

Mesh3ds MakeMesh(std::vector<float> vertices, std::vector<uint32_t> indices) {
    Mesh3ds mesh;
    mesh.vertexCount = int(vertices.size() / 3);
    mesh.vertices = std::move(vertices);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Face3ds face;
        face.index[0] = indices[i];
        face.index[1] = indices[i + 1];
        face.index[2] = indices[i + 2];
        mesh.faces.push_back(face);
    }
    mesh.faceCount = int(mesh.faces.size());
    return mesh;
}

Model3ds OneMesh(Mesh3ds mesh) {
    Model3ds model;
    model.meshes.push_back(std::move(mesh));
    model.meshCount = 1;
    return model;
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(Normals, OneTriangleBothWaysRound) {
    // The scale by -1/count turns every +0 sum component into -0, so both
    // orders give negative zeros; the writers print them as -0.000000.
    Model3ds forward = OneMesh(MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}));
    ComputeNormals(&forward);
    Model3ds backward = OneMesh(MakeMesh({0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 1, 2}));
    ComputeNormals(&backward);
    for (int v = 0; v < 3; v++) {
        const float* f = &forward.meshes[0].normals[size_t(v) * 3];
        EXPECT_EQ(Bits(f[0]), Bits(-0.0f));
        EXPECT_EQ(Bits(f[1]), Bits(-0.0f));
        EXPECT_EQ(f[2], 1.0f);
        const float* b = &backward.meshes[0].normals[size_t(v) * 3];
        EXPECT_EQ(Bits(b[0]), Bits(-0.0f));
        EXPECT_EQ(Bits(b[1]), Bits(-0.0f));
        EXPECT_EQ(b[2], -1.0f);
    }
}

TEST(Normals, FacesWithValuesNotFiniteAreLeftOut) {
    // Face 0 faces -y; face 1 shares vertices 0 and 1 but has a NaN vertex
    // and must not spoil their normals.
    Model3ds model = OneMesh(MakeMesh({0, 0, 0, 1, 0, 0, 0, 0, 1, NAN, 1, 1}, {0, 1, 2, 0, 3, 1}));
    ComputeNormals(&model);
    const Mesh3ds& mesh = model.meshes[0];
    for (int v : {0, 1, 2}) {
        EXPECT_EQ(mesh.normals[size_t(v) * 3 + 1], -1.0f) << v;
        EXPECT_EQ(mesh.normals[size_t(v) * 3 + 0], 0.0f) << v;
    }
    EXPECT_TRUE(FaceIsFinite(mesh, mesh.faces[0]));
    EXPECT_FALSE(FaceIsFinite(mesh, mesh.faces[1]));
    // A normal that is not finite (set by hand) counts as well.
    Mesh3ds broken = mesh;
    broken.normals[2 * 3] = INFINITY;
    EXPECT_FALSE(FaceIsFinite(broken, broken.faces[0]));
}

TEST(Normals, SharedVerticesWeightFacesByArea) {
    // Face 0 (area 1/2) faces +z, face 1 (area 1) faces +y; they share the
    // edge from vertex 0 to vertex 1.
    Model3ds model = OneMesh(MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2}, {0, 1, 2, 1, 0, 3}));
    ComputeNormals(&model);
    const std::vector<float>& n = model.meshes[0].normals;
    for (int v : {0, 1}) {
        EXPECT_NEAR(n[size_t(v) * 3 + 0], 0.0f, 1e-7);
        EXPECT_NEAR(n[size_t(v) * 3 + 1], 2 / std::sqrt(5.0), 1e-6);
        EXPECT_NEAR(n[size_t(v) * 3 + 2], 1 / std::sqrt(5.0), 1e-6);
    }
    EXPECT_EQ(n[2 * 3 + 2], 1.0f);
    EXPECT_EQ(n[3 * 3 + 1], 1.0f);
}

TEST(Normals, VerticesWithoutADirectionGetAFixedUnitNormal) {
    // Vertices 0..2: two faces that cancel out; vertex 3: no face; vertices
    // 4..6: a degenerate face.
    Model3ds model =
        OneMesh(MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 1, 1, 1, 2, 2, 2, 3, 3, 3},
                         {0, 1, 2, 0, 2, 1, 4, 5, 6}));
    ComputeNormals(&model);
    // The two faces that cancel out face opposite ways, so past the vertex
    // normals each keeps its own at its corners.
    const std::vector<float>& n = model.meshes[0].normals;
    ASSERT_GE(n.size(), 21u);
    for (size_t v = 0; v < 7; v++) {
        EXPECT_EQ(n[v * 3 + 0], 0.0f) << v;
        EXPECT_EQ(n[v * 3 + 1], 0.0f) << v;
        EXPECT_EQ(n[v * 3 + 2], 1.0f) << v;
    }
}

TEST(Normals, FaceNamingAVertexTwiceCountsOnce) {
    // Vertex 0 is used by a proper face and named twice by a degenerate one:
    // the degenerate face adds a zero vector once, which changes nothing.
    Model3ds model = OneMesh(MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 0, 1}));
    ComputeNormals(&model);
    EXPECT_EQ(model.meshes[0].normals[2], 1.0f);
}

// The one-pass sums give the same floats as scanning all faces per vertex.
TEST(Normals, OnePassMatchesTheScanPerVertex) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    std::uniform_int_distribution<uint32_t> pick(0, 59);
    std::vector<float> vertices(60 * 3);
    for (float& v : vertices) v = coordinate(random);
    std::vector<uint32_t> indices(500 * 3);
    for (uint32_t& i : indices) i = pick(random);
    Model3ds model = OneMesh(MakeMesh(vertices, indices));
    ComputeNormals(&model);
    const Mesh3ds& mesh = model.meshes[0];

    std::vector<float> faceVectors;
    for (const Face3ds& face : mesh.faces) {
        const float* a = &vertices[face.index[0] * 3];
        const float* b = &vertices[face.index[1] * 3];
        const float* c = &vertices[face.index[2] * 3];
        float p[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
        float q[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
        faceVectors.push_back(float(double(p[1]) * q[2] - double(p[2]) * q[1]));
        faceVectors.push_back(float(double(p[2]) * q[0] - double(p[0]) * q[2]));
        faceVectors.push_back(float(double(p[0]) * q[1] - double(p[1]) * q[0]));
    }
    int compared = 0;
    for (uint32_t v = 0; v < 60; v++) {
        float sum[3] = {0, 0, 0};
        int count = 0;
        for (size_t j = 0; j < mesh.faces.size(); j++) {
            const uint32_t* f = mesh.faces[j].index;
            if (f[0] != v && f[1] != v && f[2] != v) continue;
            for (int k = 0; k < 3; k++) sum[k] = sum[k] + faceVectors[j * 3 + size_t(k)];
            count++;
        }
        if (count == 0) continue;
        double scale = 1.0 / double(-float(count));
        float n[3];
        for (int k = 0; k < 3; k++) n[k] = float(sum[k] * scale);
        double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(Bits(mesh.normals[v * 3 + uint32_t(k)]), Bits(float(n[k] * (1.0 / length))))
                << v;
        }
        compared++;
    }
    EXPECT_GT(compared, 50);
}

std::vector<float> Box(const Model3ds& model) {
    return {model.boundsMin[0], model.boundsMin[1], model.boundsMin[2],
            model.boundsMax[0], model.boundsMax[1], model.boundsMax[2]};
}

TEST(Bounds, EachModelsOwnFromTheVerticesOfFacesOnly) {
    // Vertex 3 is used by no face and does not count.
    Model3ds model = OneMesh(MakeMesh({1, 2, 3, -4, 5, 0, 0, 3, 1, 100, -100, 100}, {0, 1, 2}));
    UpdateBounds(&model);
    EXPECT_EQ(Box(model), std::vector<float>({-4, 2, 0, 1, 5, 3}));

    // A second model's box is its own, not widened by the first; a mesh
    // without faces and a face with a value that is not finite (left out of
    // every output) change nothing, not even by their finite values.
    Model3ds second = OneMesh(MakeMesh({0, 0, 10, 0, 1, 0, 1, 0, 0, NAN, -50, 0, INFINITY, 0, 0},
                                       {0, 1, 2, 3, 1, 2, 4, 0, 1}));
    second.meshes.push_back(MakeMesh({-500, -500, -500}, {}));
    UpdateBounds(&second);
    EXPECT_EQ(Box(second), std::vector<float>({0, 0, 0, 1, 1, 10}));

    // Taken afresh, as after the model is turned upright: the old box does
    // not stay in the new one.
    second.meshes[0].vertices[2] = 2;
    UpdateBounds(&second);
    EXPECT_EQ(Box(second), std::vector<float>({0, 0, 0, 1, 1, 2}));

    // Without a face: no bounds at all.
    Model3ds empty = OneMesh(MakeMesh({1, 2, 3}, {}));
    UpdateBounds(&empty);
    EXPECT_FALSE(ModelHasBounds(empty));
}

// Two faces folded along the edge v0-v1: face 0 faces +z, face 1 turned
// `degrees` away from it round the x axis.
Model3ds Fold(double degrees) {
    double r = degrees * M_PI / 180;
    float y = float(std::cos(r)), z = float(std::sin(r));
    return OneMesh(MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -y, z}, {0, 1, 2, 1, 0, 3}));
}

std::vector<float> Corner(const Mesh3ds& mesh, int face, int k) {
    const float* n = CornerNormal(mesh, mesh.faces[size_t(face)], k);
    if (n == nullptr) return {};
    return {n[0], n[1], n[2]};
}

TEST(Normals, CreaseAngleSplitsSharpEdges) {
    // 90 degrees is sharper than the default 60: each face keeps its own
    // normal at the shared vertices.
    Model3ds sharp = Fold(90);
    ComputeNormals(&sharp);
    const Mesh3ds& s = sharp.meshes[0];
    for (int k : {0, 1}) {
        std::vector<float> a = Corner(s, 0, k), b = Corner(s, 1, k);
        ASSERT_EQ(a.size(), 3u);
        EXPECT_NEAR(a[2], 1, 1e-6) << k;
        EXPECT_NEAR(b[1], 1, 1e-6) << k;
        EXPECT_NEAR(b[2], 0, 1e-6) << k;
    }
    // The four vertex normals, then one extra for each face at each of the
    // two shared vertices.
    EXPECT_EQ(s.normals.size(), (4u + 4u) * 3);
    // The unshared corners are the vertices' own.
    EXPECT_EQ(s.faces[0].normal[2], kVertexNormal);
    EXPECT_EQ(s.faces[1].normal[2], kVertexNormal);

    // 30 degrees, and 90 under a crease of 120, stay smooth: every corner is
    // the vertex's own normal, as it was before creases.
    Model3ds gentle = Fold(30);
    ComputeNormals(&gentle);
    Model3ds wide = Fold(90);
    ComputeNormals(&wide, 120);
    for (const Model3ds* model : {&gentle, &wide}) {
        const Mesh3ds& mesh = model->meshes[0];
        EXPECT_EQ(mesh.normals.size(), 12u);
        for (const Face3ds& face : mesh.faces)
            for (uint32_t n : face.normal) EXPECT_EQ(n, kVertexNormal);
    }
    // At 180 degrees even faces turned back on each other are smoothed.
    Model3ds folded = Fold(180);
    ComputeNormals(&folded, 180);
    for (const Face3ds& face : folded.meshes[0].faces)
        for (uint32_t n : face.normal) EXPECT_EQ(n, kVertexNormal);
    std::vector<float> smooth = Corner(wide.meshes[0], 0, 0);
    EXPECT_NEAR(smooth[1], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(smooth[2], std::sqrt(0.5), 1e-6);
}

TEST(Normals, SmoothingGroupsDecideInsteadOfTheAngle) {
    struct Case {
        uint32_t groups[2];
        double degrees;
        bool smooth;
    };
    const Case cases[] = {
        {{1, 1}, 90, true},   // a shared bit smooths even a sharp edge
        {{3, 6}, 90, true},   // any one shared bit is enough
        {{1, 2}, 10, false},  // no shared bit: split even a gentle fold
        {{0, 0}, 10, false},  // group 0 is flat
        {{0, 1}, 10, false},
    };
    for (const Case& c : cases) {
        Model3ds model = Fold(c.degrees);
        Mesh3ds& mesh = model.meshes[0];
        mesh.smoothingGroups = 1;
        mesh.faces[0].smoothing = c.groups[0];
        mesh.faces[1].smoothing = c.groups[1];
        ComputeNormals(&model, 180);
        SCOPED_TRACE(testing::Message() << c.groups[0] << " " << c.groups[1] << " " << c.degrees);
        EXPECT_EQ(mesh.faces[0].normal[0] == kVertexNormal, c.smooth);
        if (!c.smooth) {
            std::vector<float> n = Corner(mesh, 0, 0);
            EXPECT_EQ(n[2], 1.0f);
        }
    }
}

// A vertex shared by very many faces (a damaged file's fan) keeps its one
// smooth normal instead of comparing every pair of its faces.
TEST(Normals, CrowdedVertexKeepsItsSmoothNormal) {
    std::vector<float> vertices = {0, 0, 0};
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < 1500; i++) {
        // Blades all round the z axis, each tilted up or down: sharp folds.
        double a = i * 0.01;
        float z = i % 2 == 0 ? 1.0f : -1.0f;
        vertices.insert(vertices.end(),
                        {float(std::cos(a)), float(std::sin(a)), z, float(std::cos(a + 0.005)),
                         float(std::sin(a + 0.005)), 0});
        indices.insert(indices.end(), {0, 1 + 2 * i, 2 + 2 * i});
    }
    Model3ds model = OneMesh(MakeMesh(vertices, indices));
    ComputeNormals(&model);
    for (const Face3ds& face : model.meshes[0].faces) EXPECT_EQ(face.normal[0], kVertexNormal);
}

TEST(Normals, CornerNormalOfAHandMadeFaceIsTheVertexsOwn) {
    Model3ds model = OneMesh(MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}));
    EXPECT_EQ(CornerNormal(model.meshes[0], model.meshes[0].faces[0], 0), nullptr);
    ComputeNormals(&model);
    const Mesh3ds& mesh = model.meshes[0];
    EXPECT_EQ(CornerNormal(mesh, mesh.faces[0], 1), &mesh.normals[3]);
}

}  // namespace
