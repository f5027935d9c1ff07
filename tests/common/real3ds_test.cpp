// Every real 3DS model of the tests loads with the counts that follow from
// the reader's rules.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/model3ds.h"
#include "support/test_support.h"

namespace {

struct RealFile {
    const char* name;
    int meshes, materials, cameras, lights, spots;
    int faces, vertices;
    const char* boundsText;  // %.9g of the model's boundsMin then boundsMax
    bool optional = false;   // kept out of the repository
};

// Where a full reader differs:
// - meshes count camera and light objects too (CameraRollAnim*, pyramob);
// - mp5_sil.3ds has its only material as the editor chunk's first child,
//   which the reader passes over, so it has no material (full readers: 1);
// - pyramob.3DS's only map file name sits in a reflection map, so its
//   material has no texture;
// - materials stay in file order (full readers sort them by name).
const RealFile kFiles[] = {
    {"CameraRollAnim.3ds", 2, 0, 1, 0, 0, 12, 26,
     "-24.7863274 -24.7863274 0 45.8689461 23.0769234 38.7464371"},
    {"CameraRollAnimWithChildObject.3ds", 3, 0, 1, 0, 0, 24, 52,
     "-54.8898697 -97.4171143 0 45.8689461 23.0769234 38.7464371"},
    {"RotatingCube.3DS", 1, 0, 0, 0, 0, 12, 26,
     "-46.0924988 -40.815239 -35.5428772 8.76111603 25.88764 39.0875435"},
    {"cube_with_diffuse_texture.3DS", 1, 1, 0, 0, 0, 12, 32,
     "-50.0000038 32.6177292 -30.5401649 7.68435257e-06 82.6177368 19.4598389"},
    {"cubes_with_alpha.3DS", 5, 5, 0, 0, 0, 60, 130,
     "-856.310974 -55.1008835 -268.159119 98.810463 1227.14087 248.437958"},
    {"fels.3ds", 1, 1, 0, 0, 0, 768, 386,
     "-2.22191334 -3.08428526 -2.56474113 1.28288484 0.121266291 2.11685991"},
    {"test1.3ds", 9, 3, 0, 0, 0, 108, 288,
     "-10.3432083 -0.194161892 -10.1550741 9.85085011 10.2302723 10.2475824"},
    {"cart_wheel.3DS", 13, 2, 0, 0, 0, 1400, 720, nullptr},
    {"mp5_sil.3ds", 1, 0, 0, 0, 0, 366, 256,
     "-1.39115191 -12.718689 -9.86322212 1.39115691 31.4822254 9.50053978"},
    {"jeep1.3ds", 7, 1, 0, 0, 0, 2032, 1948,
     "-5.52923679 -4.34786272 -0.0260483027 5.52923679 12.2980156 7.6135397"},
    {"pyramob.3DS", 5, 1, 1, 3, 1, 31460, 18876,
     "-71.0305023 1.81997216 -50.3484726 32.0527039 81.5975189 59.068409", true},
    {"iflamigm.3ds", 33, 4, 0, 0, 0, 12862, 6497,
     "-5.37924623 -1.976933 -7.88384724 5.36469698 2.73184204 5.43709612", true},
};

class RealFiles : public testing::TestWithParam<RealFile> {};

TEST_P(RealFiles, LoadWithTheExpectedCounts) {
    const RealFile& f = GetParam();
    std::string path = Model3dsPath(f.name);
    if (path.empty() && f.optional) GTEST_SKIP() << MissingModel3ds(f.name);
    ASSERT_FALSE(path.empty()) << f.name << " is missing from " << RepoDataDir();
    Model3ds model;
    TextSink messages;
    ASSERT_EQ(Load3dsFile(messages.stream(), &model, path.c_str(), 1), 1);
    // No warning of any kind: the files are sound.
    EXPECT_EQ(messages.Text(), "\n Reading " + path + "...\n Computing normals...\n");
    EXPECT_EQ(model.meshCount, f.meshes);
    EXPECT_EQ(model.materialCount, f.materials);
    EXPECT_EQ(model.cameraCount, f.cameras);
    EXPECT_EQ(model.lightCount, f.lights);
    int spots = 0, faces = 0, vertices = 0;
    for (const Light3ds& l : model.lights) spots += l.spot;
    for (const Mesh3ds& m : model.meshes) {
        faces += m.faceCount;
        vertices += m.vertexCount;
        // A normal for each vertex, then the extra ones of creases.
        ASSERT_GE(m.normals.size(), size_t(m.vertexCount) * 3);
        for (float n : m.normals) ASSERT_FALSE(std::isnan(n)) << m.name;
    }
    EXPECT_EQ(spots, f.spots);
    EXPECT_EQ(faces, f.faces);
    EXPECT_EQ(vertices, f.vertices);
    if (f.boundsText != nullptr) {
        char text[256];
        std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g %.9g %.9g", model.boundsMin[0],
                      model.boundsMin[1], model.boundsMin[2], model.boundsMax[0],
                      model.boundsMax[1], model.boundsMax[2]);
        EXPECT_EQ(std::string(text), f.boundsText);
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, RealFiles, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<RealFile>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(RealFileDetails, MaterialsAndGroupsFollowTheFile) {
    TextSink quiet;
    Model3ds alpha;
    Load3dsFile(quiet.stream(), &alpha, Model3dsPath("cubes_with_alpha.3DS").c_str(), 0);
    ASSERT_EQ(alpha.materialCount, 5);
    EXPECT_STREQ(alpha.materials[0].name, "04 - Default");
    EXPECT_STREQ(alpha.materials[1].mapName, "BERETTA_.JPG");
    EXPECT_EQ(alpha.materials[0].diffuse[2], 220);
    EXPECT_EQ(alpha.meshes[1].materialIndex, 1);
    EXPECT_EQ(alpha.meshes[1].textured, 1);
    EXPECT_EQ(alpha.meshes[4].materialIndex, 4);

    Model3ds mp5;
    Load3dsFile(quiet.stream(), &mp5, Model3dsPath("mp5_sil.3ds").c_str(), 0);
    EXPECT_EQ(mp5.materialCount, 0);
    EXPECT_EQ(mp5.meshes[0].materialIndex, 0);
}

// The only real file with lights: two omni lights and a spotlight.
TEST(RealFileDetails, LightsAndCameraOfAModelThatHasThem) {
    std::string path = Model3dsPath("pyramob.3DS");
    if (path.empty()) GTEST_SKIP() << MissingModel3ds("pyramob.3DS");
    Model3ds pyramob;
    TextSink quiet;
    Load3dsFile(quiet.stream(), &pyramob, path.c_str(), 0);
    ASSERT_EQ(pyramob.lightCount, 3);
    EXPECT_STREQ(pyramob.materials[0].name, "Gold ");
    EXPECT_EQ(pyramob.materials[0].mapName[0], 0);
    EXPECT_STREQ(pyramob.meshes[0].name, "Camera01");
    EXPECT_STREQ(pyramob.meshes[2].name, "Spot01");
    const Light3ds& spot = pyramob.lights[0];
    EXPECT_EQ(spot.spot, 1);
    EXPECT_NEAR(spot.hotspot, 39.6, 1e-4);
    EXPECT_NEAR(spot.falloff, 46.6, 1e-4);
    EXPECT_NEAR(spot.target[0], -16.3643, 1e-3);
    EXPECT_NEAR(pyramob.lights[1].color[0], 0.705882, 1e-6);
    EXPECT_EQ(pyramob.lights[1].spot, 0);
    EXPECT_NEAR(pyramob.cameras[0].lens, 53.3333, 1e-4);
}

}  // namespace
