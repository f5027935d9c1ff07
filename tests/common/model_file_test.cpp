// Models in the formats read through assimp: what each real file gives, the
// up axis, the files beside a model and the files that cannot be read.
#include "common/model_file.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/chunk_writer3ds.h"
#include "common/initial_view.h"
#include "support/test_support.h"

namespace {

// The model files kept with the tests (copied from assimp's test models).
std::string ModelsDir() { return SourcePath("tests/data/models"); }

// The repository holds them: a missing one is a fault of the tree, not a skip.
#define REQUIRE_MODELS()                                     \
    ASSERT_TRUE(FileExists(ModelsDir() + "/obj/spider.obj")) \
        << "tests/data/models is not in this tree"

int FaceCount(const Model3ds& model) {
    int faces = 0;
    for (const Mesh3ds& mesh : model.meshes) faces += int(mesh.faces.size());
    return faces;
}

// Loads `path`, keeping what it printed.
bool Load(Model3ds* model, const std::string& path, std::string* output = nullptr, char up = 0) {
    TextSink messages;
    const bool loaded = LoadModelFile(messages.stream(), model, path.c_str(), 1, up);
    if (output != nullptr) *output = messages.Text();
    return loaded;
}

TEST(ModelFile, ExtensionsInAnyCase) {
    for (const char* name : {"a.3ds", "b.OBJ", "c.ply", "d.Stl", "e.gltf", "f.GLB", "g.dae",
                             "h.fbx", "i.off", "dir.obj/j.obj"})
        EXPECT_TRUE(IsModelFile(name)) << name;
    for (const char* name : {"scene.lms", "model.obj.txt", "obj", "a.3d", "a.objx", ""})
        EXPECT_FALSE(IsModelFile(name)) << name;
    EXPECT_EQ(ParseUpAxis("y"), 'y');
    EXPECT_EQ(ParseUpAxis("Y"), 0);
    EXPECT_EQ(ParseUpAxis("yy"), 0);
}

// What each file gives: the records made from what assimp reports.
TEST(ModelFile, EveryRealFileGivesItsCounts) {
    REQUIRE_MODELS();
    struct Case {
        const char* file;
        int meshes, faces, materials, cameras, lights;
    };
    const Case cases[] = {
        {"obj/spider.obj", 19, 1368, 6, 0, 0},
        {"obj/box.obj", 1, 12, 2, 0, 0},
        {"obj/cube_usemtl.obj", 4, 12, 4, 0, 0},
        {"ply/cube.ply", 1, 12, 1, 0, 0},
        {"ply/cube_binary.ply", 1, 12, 1, 0, 0},
        {"ply/cube_uv.ply", 1, 12, 1, 0, 0},
        {"stl/Spider_binary.stl", 1, 1368, 1, 0, 0},
        {"stl/sphereWithHole.stl", 1, 285, 1, 0, 0},
        {"gltf/BoxTextured/BoxTextured.gltf", 1, 12, 2, 0, 0},
        {"gltf/BoxTextured.glb", 1, 12, 2, 0, 0},
        {"gltf/BoxTexcoords/boxTexcoords.gltf", 1, 12, 2, 0, 0},
        {"fbx/box.fbx", 1, 12, 1, 0, 0},
        {"fbx/phong_cube.fbx", 1, 12, 1, 0, 0},
        {"dae/sphere.dae", 1, 760, 1, 0, 0},
        {"dae/tall_box_zup.dae", 1, 12, 1, 1, 1},
        {"off/tetrahedron.off", 1, 4, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Model3ds model;
        std::string output;
        ASSERT_TRUE(Load(&model, ModelsDir() + "/" + c.file, &output)) << output;
        EXPECT_EQ(model.meshCount, c.meshes);
        EXPECT_EQ(int(model.meshes.size()), c.meshes);
        EXPECT_EQ(FaceCount(model), c.faces);
        EXPECT_EQ(model.materialCount, c.materials);
        EXPECT_EQ(model.cameraCount, c.cameras);
        EXPECT_EQ(model.lightCount, c.lights);
        EXPECT_TRUE(ModelHasBounds(model));
        for (const Mesh3ds& mesh : model.meshes) {
            // Every face names a vertex of its mesh and has its normals: one
            // per vertex, then the extra ones of corners split at creases.
            EXPECT_EQ(mesh.vertexCount * 3, int(mesh.vertices.size()));
            EXPECT_GE(mesh.normals.size(), mesh.vertices.size());
            EXPECT_EQ(mesh.normals.size() % 3, 0u);
            EXPECT_GE(mesh.texCoords.size(), size_t(mesh.vertexCount) * 2);
            for (const Face3ds& face : mesh.faces) {
                for (uint32_t index : face.index) ASSERT_LT(index, uint32_t(mesh.vertexCount));
                for (uint32_t normal : face.normal) {
                    if (normal != kVertexNormal) {
                        ASSERT_LT(size_t(normal) * 3 + 2, mesh.normals.size());
                    }
                }
            }
        }
    }
}

// The material colours come through: the spider's body material, the
// COLLADA box's red.
TEST(ModelFile, MaterialColours) {
    REQUIRE_MODELS();
    Model3ds box;
    ASSERT_TRUE(Load(&box, ModelsDir() + "/dae/tall_box_zup.dae"));
    const unsigned char* red = MeshDiffuse(box, box.meshes[0]);
    EXPECT_EQ(red[0], 204);
    EXPECT_EQ(red[1], 51);
    EXPECT_EQ(red[2], 26);
    Model3ds cubes;
    ASSERT_TRUE(Load(&cubes, ModelsDir() + "/obj/cube_usemtl.obj"));
    bool differ = false;
    for (const Mesh3ds& mesh : cubes.meshes)
        differ = differ ||
                 std::memcmp(MeshDiffuse(cubes, mesh), MeshDiffuse(cubes, cubes.meshes[0]), 3) != 0;
    EXPECT_TRUE(differ) << "every usemtl group has the same colour";
}

// The rest of a material: FBX's Phong with every value, and an OBJ whose
// MTL asks for a highlight only with `illum 2` (without it assimp gives a
// diffuse-only model and the highlight is off).
TEST(ModelFile, MaterialHighlightAndOpacity) {
    REQUIRE_MODELS();
    Model3ds phong;
    ASSERT_TRUE(Load(&phong, ModelsDir() + "/fbx/phong_cube.fbx"));
    ASSERT_EQ(phong.materials.size(), 1u);
    const Material3ds& m = phong.materials[0];
    EXPECT_TRUE(m.hasAmbient);
    EXPECT_EQ(std::vector<float>(m.ambient, m.ambient + 3),
              std::vector<float>({0.125f, 0.25f, 0.25f}));
    EXPECT_TRUE(m.hasSpecular);
    EXPECT_EQ(std::vector<float>(m.specular, m.specular + 3),
              std::vector<float>({0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(m.specularStrength, 0.5f);
    EXPECT_EQ(m.shininess, 10);
    EXPECT_EQ(m.opacity, 0.5f);

    std::string dir = MakeTempDir();
    WriteFile(dir + "/lit.mtl",
              "newmtl shiny\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 40\nd 0.25\nillum 2\n"
              "newmtl matte\nKd 0 1 0\nKs 0.5 0.5 0.5\nNs 40\n");
    WriteFile(dir + "/lit.obj",
              "mtllib lit.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
              "usemtl shiny\nf 1 2 3\nusemtl matte\nf 1 2 4\n");
    Model3ds lit;
    ASSERT_TRUE(Load(&lit, dir + "/lit.obj"));
    for (const char* name : {"lit.obj", "lit.mtl"}) std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
    const Material3ds* shiny = nullptr;
    const Material3ds* matte = nullptr;
    for (const Material3ds& material : lit.materials) {
        if (std::string(material.name) == "shiny") shiny = &material;
        if (std::string(material.name) == "matte") matte = &material;
    }
    ASSERT_TRUE(shiny != nullptr && matte != nullptr);
    EXPECT_EQ(shiny->specular[0], 0.5f);
    EXPECT_EQ(shiny->specularStrength, 1);
    EXPECT_EQ(shiny->shininess, 40);
    EXPECT_EQ(shiny->opacity, 0.25f);
    EXPECT_EQ(matte->specular[0], 0.5f);
    EXPECT_EQ(matte->specularStrength, 0);
    EXPECT_EQ(matte->opacity, 1);
}

// Files with cameras and lights but no geometry: assimp sees them, but
// there is nothing to draw.
TEST(ModelFile, CamerasAndLightsWithoutMeshes) {
    REQUIRE_MODELS();
    struct Case {
        const char* file;
        unsigned cameras, lights;
    };
    for (const Case& c : {Case{"dae/cameras.dae", 3, 0}, Case{"dae/lights.dae", 0, 5}}) {
        SCOPED_TRACE(c.file);
        const std::string path = ModelsDir() + "/" + c.file;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->mNumCameras, c.cameras);
        EXPECT_EQ(scene->mNumLights, c.lights);
        Model3ds model;
        std::string output;
        EXPECT_FALSE(Load(&model, path, &output));
        EXPECT_TRUE(output.find(" Unable to read the model " + path +
                                ": the file holds no meshes\n") != std::string::npos)
            << output;
    }
}

// The COLLADA box stands 4 high on its stated +z; its camera looks along +y
// from y = -10 with a 40 degree field; its lamp is at (3, -5, 6).
TEST(ModelFile, StatedUpAxisCamerasAndLights) {
    REQUIRE_MODELS();
    Model3ds model;
    ASSERT_TRUE(Load(&model, ModelsDir() + "/dae/tall_box_zup.dae"));
    EXPECT_FLOAT_EQ(model.boundsMax[2] - model.boundsMin[2], 4);
    EXPECT_FLOAT_EQ(model.boundsMax[1] - model.boundsMin[1], 1);
    ASSERT_EQ(model.cameras.size(), 1u);
    const Camera3ds& camera = model.cameras[0];
    EXPECT_NEAR(camera.position[0], 1, 1e-5);
    EXPECT_NEAR(camera.position[1], -10, 1e-5);
    EXPECT_NEAR(camera.position[2], 2, 1e-5);
    EXPECT_GT(camera.target[1], camera.position[1]);
    EXPECT_NEAR(camera.target[2], 2, 1e-5);
    EXPECT_NEAR(LensToFov(camera.lens), 40, 0.01);
    ASSERT_EQ(model.lights.size(), 1u);
    EXPECT_NEAR(model.lights[0].position[0], 3, 1e-5);
    EXPECT_NEAR(model.lights[0].position[1], -5, 1e-5);
    EXPECT_NEAR(model.lights[0].position[2], 6, 1e-5);
    EXPECT_FLOAT_EQ(model.lights[0].color[0], 1);
    EXPECT_FLOAT_EQ(model.lights[0].color[2], 0.8f);
}

// An OBJ is +y up: a box tall in y stands tall in z, its front (+z) turned
// to -y. -up overrides the axis, for 3DS files too.
TEST(ModelFile, FormatUpAxisAndOverride) {
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/tall.obj",
              "v 0 0 0\nv 1 0 0\nv 1 3 0\nv 0 3 0\nv 0 0 2\nv 1 0 2\nv 1 3 2\nv 0 3 2\n"
              "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    struct Case {
        char up;
        float extent[3];
    };
    for (const Case& c :
         {Case{0, {1, 2, 3}}, Case{'y', {1, 2, 3}}, Case{'z', {1, 3, 2}}, Case{'x', {3, 2, 1}}}) {
        SCOPED_TRACE(c.up);
        Model3ds model;
        ASSERT_TRUE(Load(&model, dir + "/tall.obj", nullptr, c.up));
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(model.boundsMax[k] - model.boundsMin[k], c.extent[k]) << k;
        if (c.up == 0) {
            // The front face at z = 2 comes to y = -2, x unchanged.
            EXPECT_FLOAT_EQ(model.boundsMin[1], -2);
            EXPECT_FLOAT_EQ(model.boundsMax[0], 1);
        }
    }
    // A 3DS model stands on +z unless told: its camera turns with it.
    namespace t = test3ds;
    WriteFile(dir + "/flat.3ds",
              t::File({t::Object("tri", {t::TriMesh({t::Vertices({0, 0, 0, 1, 0, 0, 0, 3, 0}),
                                                     t::Faces({0, 1, 2})})}),
                       t::Object("cam", {t::Camera({0, 5, 0, 0, 0, 0, 0, 35})})}));
    for (char up : {char(0), 'z', 'y'}) {
        SCOPED_TRACE(up);
        Model3ds model;
        ASSERT_TRUE(Load(&model, dir + "/flat.3ds", nullptr, up));
        const float tall = up == 'y' ? 3 : 0;
        EXPECT_FLOAT_EQ(model.boundsMax[2] - model.boundsMin[2], tall);
        ASSERT_EQ(model.cameras.size(), 1u);
        EXPECT_FLOAT_EQ(model.cameras[0].position[up == 'y' ? 2 : 1], 5);
    }
    // Polygons are triangulated: six quads, twelve triangles, quads' normals
    // computed smooth as the file has none.
    Model3ds model;
    ASSERT_TRUE(Load(&model, dir + "/tall.obj"));
    EXPECT_EQ(FaceCount(model), 12);
    EXPECT_FALSE(model.meshes[0].normals.empty());
    RunCommand("rm -rf '" + dir + "'");
}

// Node transforms are applied, and a mirroring one turns faces round so
// that they still face out.
TEST(ModelFile, NodeTransformsAndMirroring) {
    const std::string dir = MakeTempDir();
    // glTF: one triangle facing +z, placed twice: moved by +5 in x, and
    // mirrored in x.
    const std::string gltf = R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 1]}],
  "nodes": [{"mesh": 0, "translation": [5, 0, 0]}, {"mesh": 0, "scale": [-1, 1, 1]}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
  "buffers": [{"byteLength": 36,
    "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
  "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]}]
})";
    WriteFile(dir + "/two.gltf", gltf);
    Model3ds model;
    std::string output;
    ASSERT_TRUE(Load(&model, dir + "/two.gltf", &output, 'z')) << output;
    ASSERT_EQ(model.meshes.size(), 2u);
    EXPECT_FLOAT_EQ(model.boundsMin[0], -1);
    EXPECT_FLOAT_EQ(model.boundsMax[0], 6);
    for (const Mesh3ds& mesh : model.meshes) {
        // The winding's normal points to +z in both.
        const Face3ds& f = mesh.faces[0];
        const float* a = &mesh.vertices[f.index[0] * 3];
        const float* b = &mesh.vertices[f.index[1] * 3];
        const float* c = &mesh.vertices[f.index[2] * 3];
        float nz = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        EXPECT_GT(nz, 0);
        EXPECT_GT(mesh.normals[2], 0.99f);
    }
    RunCommand("rm -rf '" + dir + "'");
}

// Every failure is one line naming the model and the reason.
TEST(ModelFile, FilesThatCannotBeRead) {
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/empty.obj", "");
    WriteFile(dir + "/junk.glb", "not a binary glTF at all");
    WriteFile(dir + "/lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\n");
    WriteFile(dir + "/noface.3ds", std::string("\x4d\x4d\x06\x00\x00\x00", 6));
    ASSERT_EQ(mkfifo((dir + "/pipe.obj").c_str(), 0600), 0);
    struct Case {
        const char* file;
        const char* reason;  // after "<path>: "; null when the refusal line says it
    };
    const Case cases[] = {
        {"missing.obj", "the file does not exist"},
        {"empty.obj", nullptr},
        {"junk.glb", nullptr},
        {"lines.obj", "the file holds no triangles"},
        {"noface.3ds", "it holds no triangles"},
        {"pipe.obj", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        Model3ds model;
        std::string output;
        EXPECT_FALSE(Load(&model, path, &output));
        EXPECT_NE(output.find(path), std::string::npos) << output;
        if (c.reason != nullptr) {
            EXPECT_NE(output.find(path + ": " + c.reason + "\n"), std::string::npos) << output;
        }
        // Besides the reading note, one line names the model.
        int naming = 0;
        for (size_t at = output.find(path); at != std::string::npos; at = output.find(path, at + 1))
            naming += output.compare(at - 9, 9, " Reading ") != 0;
        EXPECT_EQ(naming, 1) << output;
    }
    Model3ds model;
    std::string output;
    EXPECT_FALSE(Load(&model, dir + "/pipe.obj", &output));
    EXPECT_NE(output.find(dir + "/pipe.obj is not a regular file\n"), std::string::npos) << output;
    RunCommand("rm -rf '" + dir + "'");
}

// Files beside the model (.mtl here) are read only as regular files within
// the size limit: the model then loads without them.
TEST(ModelFile, SideFilesAreBounded) {
    const std::string dir = MakeTempDir();
    const std::string obj = "mtllib side.mtl\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    WriteFile(dir + "/model.obj", obj);
    WriteFile(dir + "/side.mtl", "newmtl red\nKd 1 0 0\n");
    Model3ds plain;
    ASSERT_TRUE(Load(&plain, dir + "/model.obj"));
    EXPECT_EQ(MeshDiffuse(plain, plain.meshes[0])[0], 255);
    EXPECT_EQ(MeshDiffuse(plain, plain.meshes[0])[1], 0);

    // Past LUMRA_MAX_INPUT_MB: refused with its line.
    WriteFile(dir + "/side.mtl", "newmtl red\nKd 1 0 0\n" + std::string(1100000, '#') + "\n");
    setenv("LUMRA_MAX_INPUT_MB", "1", 1);
    Model3ds large;
    std::string output;
    EXPECT_TRUE(Load(&large, dir + "/model.obj", &output));
    unsetenv("LUMRA_MAX_INPUT_MB");
    EXPECT_NE(output.find(dir + "/side.mtl is larger than 1 MB"), std::string::npos) << output;
    EXPECT_NE(MeshDiffuse(large, large.meshes[0])[1], 0);

    // A pipe: refused at once, not waited on.
    std::remove((dir + "/side.mtl").c_str());
    ASSERT_EQ(mkfifo((dir + "/side.mtl").c_str(), 0600), 0);
    Model3ds piped;
    EXPECT_TRUE(Load(&piped, dir + "/model.obj", &output));
    EXPECT_NE(output.find(dir + "/side.mtl is not a regular file\n"), std::string::npos) << output;
    RunCommand("rm -rf '" + dir + "'");
}

}  // namespace
