// The texture pictures of a model: found beside it in any case, decoded once,
// and named or written out for the scene files.

#include "common/model_textures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

// A 2 x 1 PPM picture: red, then green.
const std::string kPicture = std::string("P6 2 1 255\n") + std::string("\xff\0\0\0\xff\0", 6);

Material3ds NamedMaterial(const char* name, const char* map) {
    Material3ds material;
    std::snprintf(material.name, sizeof material.name, "%s", name);
    std::snprintf(material.mapName, sizeof material.mapName, "%s", map);
    return material;
}

class ModelTexturesTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override { RunCommand("rm -rf '" + dir_ + "'"); }
    std::string dir_;
};

TEST_F(ModelTexturesTest, FindsMapsBesideTheModelInAnyCase) {
    RunCommand("mkdir -p Maps/Wood && mkdir same", dir_);
    WriteFile(dir_ + "/Maps/Wood/oak.ppm", kPicture);
    WriteFile(dir_ + "/cwall02.jpg", kPicture);  // a PPM whatever its name
    WriteFile(dir_ + "/broken.png", "not a picture");
    struct Case {
        const char* map;
        const char* found;  // "" when not found or not read
        const char* warning;
    } cases[] = {
        {"CWALL02.JPG", "/cwall02.jpg", nullptr},                   // 3DS upper-case 8.3
        {".\\MAPS\\wood\\OAK.ppm", "/Maps/Wood/oak.ppm", nullptr},  // OBJ's folder separators
        {"C:\\work\\cwall02.jpg", "/cwall02.jpg", nullptr},         // the maker's own disk
        {"maps/oak.ppm", "", "was not found next to"},              // a folder not beside it
        {"broken.png", "", "cannot be read: "},
        {"same", "", "was not found next to"},  // a folder is not a picture
    };
    for (const Case& c : cases) {
        Model3ds model;
        model.materials = {NamedMaterial("M", c.map)};
        model.materials[0].diffuse[0] = 10;
        model.materialCount = 1;
        TextSink messages;
        FindModelTextures(messages.stream(), &model, (dir_ + "/m.3ds").c_str());
        const std::string printed = messages.Text();
        const Material3ds& material = model.materials[0];
        if (c.warning == nullptr) {
            EXPECT_EQ(material.mapPath, dir_ + c.found) << c.map;
            ASSERT_NE(material.picture, nullptr) << c.map;
            EXPECT_EQ(material.picture->width, 2);
            EXPECT_EQ(printed, "") << c.map;
        } else {
            EXPECT_EQ(material.picture, nullptr) << c.map;
            EXPECT_NE(printed.find(std::string(" Warning: the texture ") + c.map +
                                   " of material \"M\" " + c.warning),
                      std::string::npos)
                << printed;
            EXPECT_NE(printed.find("the material keeps its colour"), std::string::npos);
        }
    }

    // Materials naming one picture share it; one naming a missing one is
    // warned about once.
    Model3ds model;
    model.materials = {NamedMaterial("A", "cwall02.jpg"), NamedMaterial("B", "CWALL02.JPG"),
                       NamedMaterial("C", "none.png"), NamedMaterial("D", "none.png")};
    model.materialCount = 4;
    TextSink messages;
    FindModelTextures(messages.stream(), &model, (dir_ + "/m.3ds").c_str());
    const std::string printed = messages.Text();
    EXPECT_NE(model.materials[0].picture, nullptr);
    EXPECT_EQ(model.materials[0].picture, model.materials[1].picture);
    EXPECT_EQ(printed.find("none.png"), printed.rfind("none.png")) << printed;
    // Black materials with a missing map are drawn grey, and say so.
    EXPECT_NE(printed.find("its colour is black, so it is drawn grey"), std::string::npos);
    EXPECT_EQ(MaterialDiffuse(model, 2), kDefaultMeshColor);
}

TEST_F(ModelTexturesTest, ExportNamesFilesAndWritesEmbeddedPictures) {
    RunCommand("mkdir out pics", dir_);
    WriteFile(dir_ + "/pics/oak.ppm", kPicture);
    Model3ds model;
    model.materials = {NamedMaterial("file", "oak.ppm"), NamedMaterial("inside", "*0"),
                       NamedMaterial("again", "*0"), NamedMaterial("plain", "")};
    model.materials[1].mapBytes.assign(kPicture.begin(), kPicture.end());
    model.materials[2].mapBytes = model.materials[1].mapBytes;
    model.materialCount = 4;
    TextSink found;
    FindModelTextures(found.stream(), &model, (dir_ + "/pics/m.glb").c_str());
    EXPECT_EQ(found.Text(), "");

    // Scene files name a picture file from their own folder; an embedded
    // picture is written beside them once, under a name made safe, and
    // named.
    TextSink exported;
    std::vector<std::string> names =
        ExportTextureNames(exported.stream(), model, (dir_ + "/out/my scene.inc").c_str());
    EXPECT_EQ(exported.Text(), " Texture written to: " + dir_ + "/out/my_scene_texture1.ppm\n");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], dir_ + "/pics/oak.ppm");  // the model was named by its full path
    EXPECT_EQ(names[1], "my_scene_texture1.ppm");
    EXPECT_EQ(names[2], names[1]);
    EXPECT_EQ(names[3], "");
    EXPECT_EQ(ReadFile(dir_ + "/out/my_scene_texture1.ppm"), kPicture);
    EXPECT_EQ(RunCommand("ls -A out", dir_).output, "my_scene_texture1.ppm\n");

    // Nothing is written beside a device.
    TextSink device;
    names = ExportTextureNames(device.stream(), model, "/dev/null");
    EXPECT_EQ(names[1], "");
    EXPECT_NE(device.Text().find("is not written beside /dev/null"), std::string::npos);
    EXPECT_FALSE(FileExists("/dev/null_texture1.ppm"));
}

}  // namespace
