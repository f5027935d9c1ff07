// The 3DS chunk reader on small files written chunk by chunk.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/chunk_writer3ds.h"
#include "common/model3ds.h"
#include "support/test_support.h"

using namespace test3ds;

namespace {

// What one load leaves behind: the return value, the whole of the printed messages and the filled
// model. A test can therefore check all three together after the reader is done.
struct Loaded {
    int result = 0;
    std::string output;
    Model3ds model;
};

// Every test gets a directory of its own and one file path in it. Load overwrites that file, so a
// test may load several variants in turn, and the expected messages are built from path_ because
// the reader prints the name it was given.
class Reader3dsTest : public testing::Test {
  protected:
    // Only the directory is made here; the file does not exist until Load writes it.
    void SetUp() override {
        dir_ = MakeTempDir();
        path_ = dir_ + "/model.3ds";
    }
    // The file has to go first, because rmdir removes only empty directories. A test that leaves
    // other files in dir_ would leave the directory behind as well.
    void TearDown() override {
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }

    // Contents may hold zero bytes, as the std::string carries its own length. The normals
    // argument goes to the reader unchanged, so with the default of 1 a successful load ends with
    // the line about computing normals.
    Loaded Load(const std::string& contents, int normals = 1) {
        WriteFile(path_, contents);
        Loaded loaded;
        TextSink messages;
        loaded.result = Load3dsFile(messages.stream(), &loaded.model, path_.c_str(), normals);
        loaded.output = messages.Text();
        return loaded;
    }

    // The tests mostly compare the complete output with these pieces joined in order, so an extra,
    // missing or repeated line fails them, not just a wrong one.
    std::string Reading() const { return "\n Reading " + path_ + "...\n"; }
    std::string Damaged() const {
        return " Warning: " + path_ + " is truncated or damaged; the rest of it was ignored\n";
    }

    std::string dir_, path_;
};

// A mesh object with one triangle and, optionally, more chunks inside it.
Chunk Triangle(const std::string& name, std::vector<Chunk> faceNested = {},
               std::vector<Chunk> after = {}) {
    // Gives 3 vertices and 1 face, the counts that later tests expect of an intact mesh. Chunks in
    // faceNested go inside the face list chunk, while those in after become its siblings and
    // follow it.
    std::vector<Chunk> mesh{Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                            Faces({0, 1, 2}, std::move(faceNested))};
    // The parameter was taken by value, so moving its chunks out does not touch the caller's.
    for (Chunk& c : after) mesh.push_back(std::move(c));
    return Object(name, {TriMesh(std::move(mesh))});
}

// With an empty map no texture chunk is written at all, so the material's mapName stays empty and
// a mesh using it does not count as textured.
Chunk NamedMaterial(const std::string& name, unsigned r, unsigned g, unsigned b,
                    const std::string& map = "") {
    std::vector<Chunk> children{MaterialName(name), Diffuse({Color24(r, g, b)})};
    if (!map.empty()) children.push_back(TextureMap(map));
    return Material(std::move(children));
}

// These are the cases where the reader returns 0. Nothing else is printed, neither the line about
// reading nor the one about normals, although normals are asked for.
TEST_F(Reader3dsTest, MissingFileAndWrongFirstChunkFailWithTheirMessages) {
    Loaded missing;
    std::string nowhere = dir_ + "/none.3ds";
    TextSink messages;
    missing.result = Load3dsFile(messages.stream(), &missing.model, nowhere.c_str(), 1);
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(messages.Text(), " Unable to find the file: " + nowhere + "!\n");
    // A name of any length is printed whole.
    std::string longName =
        dir_ + "/" + std::string(200, 'd') + "/" + std::string(2000, 'n') + ".3ds";
    // A second sink, so that the comparison sees the message of this call alone.
    TextSink longMessages;
    missing.result = Load3dsFile(longMessages.stream(), &missing.model, longName.c_str(), 1);
    EXPECT_EQ(longMessages.Text(), " Unable to find the file: " + longName + "!\n");

    // The spelling is part of the expected output and has to match the reader's text exactly.
    const std::string primaryMessage = "  Unable to load PRIMARY chuck from file: " + path_ + "!\n";
    // An empty file, a file with only half of the two-byte chunk id, and a well-formed chunk whose
    // id is 0x3D3D where the primary 0x4D4D has to stand.
    for (const std::string& contents :
         {std::string(), std::string("\x4D"), Chunk(0x3D3D, "", {Triangle("a")}).Bytes()}) {
        Loaded loaded = Load(contents);
        EXPECT_EQ(loaded.result, 0);
        EXPECT_EQ(loaded.output, primaryMessage);
        EXPECT_EQ(loaded.model.meshCount + loaded.model.materialCount + loaded.model.cameraCount +
                      loaded.model.lightCount,
                  0);
    }
}

// Version 3 is the last one without a warning and 4 the first with it. The warning does not stop
// the load: the mesh is there in each case.
TEST_F(Reader3dsTest, VersionAboveThreeWarnsAndLoads) {
    for (unsigned version : {3u, 4u, 0x10003u}) {
        // The 0 for normals keeps the line about computing them out of the output compared below.
        Loaded loaded =
            Load(Primary({Chunk(0x0002, U32(version)), Editor({Triangle("a")})}).Bytes(), 0);
        EXPECT_EQ(loaded.result, 1);
        std::string warning =
            version == 4 ? " This 3DS file is over version 3 so it may load incorrectly\n" : "";
        // Only the low 16 bits count: 0x10003 is version 3.
        EXPECT_EQ(loaded.output, Reading() + warning) << version;
        EXPECT_EQ(loaded.model.meshCount, 1);
    }
}

// Only the value 1 asks for normals; 2 is not taken as yes. One triangle needs 3 vertex normals of
// 3 floats, hence 9, and a single face has no crease that would add more.
TEST_F(Reader3dsTest, PrintsComputingNormalsOnlyWhenAsked) {
    Loaded with = Load(File({Triangle("a")}), 1);
    EXPECT_EQ(with.output, Reading() + " Computing normals...\n");
    EXPECT_EQ(with.model.meshes[0].normals.size(), 9u);
    for (int other : {0, 2}) {
        Loaded without = Load(File({Triangle("a")}), other);
        EXPECT_EQ(without.output, Reading());
        EXPECT_TRUE(without.model.meshes[0].normals.empty());
    }
}

TEST_F(Reader3dsTest, EditorChunkLosesItsFirstChildWhateverItIs) {
    // The first child is an object here, not the usual version chunk.
    Chunk editor(0x3D3D, "", {Triangle("lost"), Triangle("kept"), NamedMaterial("m", 1, 2, 3)});
    // Of the editor chunk's three children the object "lost" is passed over unread, and the walk
    // goes on with "kept" and the material. A file without a version chunk in front thus loses its
    // first object.
    Loaded loaded = Load(Primary({Chunk(0x0002, U32(3)), editor}).Bytes());
    ASSERT_EQ(loaded.model.meshCount, 1);
    EXPECT_STREQ(loaded.model.meshes[0].name, "kept");
    EXPECT_EQ(loaded.model.materialCount, 1);

    // Objects and materials directly in the primary chunk are taken too.
    Loaded top = Load(Primary({Triangle("top"), NamedMaterial("m", 1, 2, 3)}).Bytes());
    ASSERT_EQ(top.model.meshCount, 1);
    EXPECT_STREQ(top.model.meshes[0].name, "top");
    EXPECT_EQ(top.model.materialCount, 1);
}

// Each named object adds an entry to meshes, whatever it holds. One camera, one light and one
// triangle therefore give a meshCount of 3, and the first two entries have a name but no vertices
// or faces.
TEST_F(Reader3dsTest, CameraAndLightObjectsAreCountedAsMeshes) {
    Loaded loaded = Load(File({
        Object("Camera01", {Camera({1, 2, 3, 4, 5, 6, 7.5f, 50}), Chunk(0x4720, F32(1) + F32(2))}),
        Object("Omni01", {Light(9, 8, 7, {Chunk(0x0010, Floats({0.5f, 0.25f, 1}))})}),
        Triangle("box"),
    }));
    const Model3ds& m = loaded.model;
    ASSERT_EQ(m.meshCount, 3);
    EXPECT_STREQ(m.meshes[0].name, "Camera01");
    EXPECT_STREQ(m.meshes[1].name, "Omni01");
    EXPECT_EQ(m.meshes[0].vertexCount + m.meshes[0].faceCount + m.meshes[1].vertexCount +
                  m.meshes[1].faceCount,
              0);
    EXPECT_EQ(m.meshes[2].faceCount, 1);
    ASSERT_EQ(m.cameraCount, 1);
    const Camera3ds& c = m.cameras[0];
    // The eight floats come in file order: position, target, bank, lens. The nested 0x4720 chunk
    // that follows them changes none of these.
    EXPECT_EQ(std::vector<float>({c.position[0], c.position[1], c.position[2], c.target[0],
                                  c.target[1], c.target[2], c.bank, c.lens}),
              std::vector<float>({1, 2, 3, 4, 5, 6, 7.5f, 50}));
    ASSERT_EQ(m.lightCount, 1);
    const Light3ds& l = m.lights[0];
    EXPECT_EQ(std::vector<float>({l.position[0], l.position[1], l.position[2]}),
              std::vector<float>({9, 8, 7}));
    // The chunk holds three floats; the fourth component is 1 without being in the file.
    EXPECT_EQ(std::vector<float>(l.color, l.color + 4), std::vector<float>({0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(l.spot, 0);
}

// A spotlight chunk marks the light as a spot and fills target, hotspot and falloff, and then the
// walk must carry on at the right byte for the colours behind it to be found.
TEST_F(Reader3dsTest, SpotlightDataIsFollowedByItsNestedChunks) {
    // The spotlight's nested chunks come after its five floats and are met by
    // the light walker; the colour after the spotlight is still read.
    Chunk spot(0x4610, Floats({1, 2, 3, 40, 50}), {Chunk(0x4656, F32(0)), Chunk(0x4659, F32(9))});
    Loaded loaded = Load(File(
        {Object("Spot01",
                {Light(0, 0, 5,
                       {spot, Color24(10, 20, 30), Chunk(0x0010, Floats({0.1f, 0.2f, 0.3f}))})}),
         Object("Omni", {Light(1, 1, 1, {Color24(1, 2, 3)})})}));
    ASSERT_EQ(loaded.model.lightCount, 2);
    const Light3ds& s = loaded.model.lights[0];
    EXPECT_EQ(s.spot, 1);
    EXPECT_EQ(std::vector<float>({s.target[0], s.target[1], s.target[2], s.hotspot, s.falloff}),
              std::vector<float>({1, 2, 3, 40, 50}));
    // The float colour and the 24-bit colour go to separate fields, so neither overwrites the
    // other, whichever comes first.
    EXPECT_EQ(std::vector<float>(s.color, s.color + 4), std::vector<float>({0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(std::vector<int>(s.color24, s.color24 + 3), std::vector<int>({10, 20, 30}));
    // A light with only a 24-bit colour keeps a black float colour.
    const Light3ds& o = loaded.model.lights[1];
    EXPECT_EQ(std::vector<float>(o.color, o.color + 4), std::vector<float>({0, 0, 0, 1}));
    // Comparing the whole output also shows that the unread nested chunks were not mistaken for
    // damage.
    EXPECT_EQ(loaded.output, Reading() + " Computing normals...\n");
}

// The colour after each 0x4620 chunk is the real probe. If the reader took a byte from the empty
// chunk, it would eat the start of the next header and the 0.5 colour would be lost.
TEST_F(Reader3dsTest, LightOffByteIsReadOnlyWhenTheChunkHoldsOne) {
    Loaded loaded = Load(File({
        Object("a", {Light(0, 0, 0, {Chunk(0x4620), Chunk(0x0010, Floats({0.5f, 0.5f, 0.5f}))})}),
        Object("b",
               {Light(0, 0, 0,
                      {Chunk(0x4620, std::string(1, '\1')), Chunk(0x0010, Floats({1, 1, 1}))})}),
    }));
    ASSERT_EQ(loaded.model.lightCount, 2);
    EXPECT_EQ(loaded.model.lights[0].off, 0);
    EXPECT_EQ(loaded.model.lights[0].color[0], 0.5f);
    EXPECT_EQ(loaded.model.lights[1].off, 1);
    EXPECT_EQ(loaded.model.lights[1].color[0], 1.0f);
    EXPECT_EQ(loaded.output.find("Warning"), std::string::npos);
}

// Groups are matched to materials by name, and the index is the material's position in the file:
// plain is 0, wood 1 and stone 2.
TEST_F(Reader3dsTest, FaceMaterialGroupsNestedInTheFaceList) {
    Chunk smoothing(0x4150, U32(1));
    Loaded loaded = Load(File({
        NamedMaterial("plain", 10, 20, 30),
        NamedMaterial("wood", 1, 2, 3, "wood.jpg"),
        NamedMaterial("stone", 4, 5, 6),
        // No group: material 0.
        Triangle("none"),
        // A group naming a missing material changes nothing.
        Triangle("missing", {FaceGroup("marble", {0})}),
        // Several groups: the last matching one wins, textured stays 1; the
        // smoothing groups are skipped and the texture coordinates that
        // follow the face list are read at the right place.
        Triangle(
            "many",
            {FaceGroup("wood", {0}), smoothing, FaceGroup("stone", {0}), FaceGroup("nothing", {})},
            {TexCoords({0.25f, 0.5f, 1, 0, 0, 1})}),
    }));
    const Model3ds& m = loaded.model;
    ASSERT_EQ(m.meshCount, 3);
    // Index 0 is also what a mesh has when nothing matched, so here it does not tell "uses the
    // first material" from "names none".
    EXPECT_EQ(m.meshes[0].materialIndex, 0);
    EXPECT_EQ(m.meshes[1].materialIndex, 0);
    EXPECT_EQ(m.meshes[1].textured, 0);
    // Traced for "many": wood sets index 1 and, having a map, textured to 1; stone then sets index
    // 2 but does not clear textured; "nothing" matches no material and leaves both alone.
    EXPECT_EQ(m.meshes[2].materialIndex, 2);
    EXPECT_EQ(m.meshes[2].textured, 1);
    EXPECT_EQ(m.meshes[2].faceCount, 1);
    // Six floats make three pairs. Reading them correctly depends on the walk having passed the
    // nested groups and the smoothing list exactly.
    ASSERT_EQ(m.meshes[2].texCoordCount, 3);
    EXPECT_EQ(m.meshes[2].texCoords[0], 0.25f);
    EXPECT_EQ(m.meshes[2].texCoords[1], 0.5f);
    EXPECT_STREQ(m.materials[1].mapName, "wood.jpg");
    EXPECT_EQ(m.materials[0].mapName[0], 0);
}

// One object whose faces fall in several material groups: each face takes
// its group's material, a face in no group the mesh's, and the smoothing
// groups are kept per face.
TEST_F(Reader3dsTest, EachFaceTakesItsGroupsMaterial) {
    // One 32-bit mask for each of the four faces, in face order, so the list is 16 bytes long.
    Chunk smoothing(0x4150, U32(1) + U32(0) + U32(6) + U32(2));
    Loaded loaded = Load(File({
        NamedMaterial("red", 255, 0, 0),
        NamedMaterial("green", 0, 255, 0),
        NamedMaterial("blue", 0, 0, 255, "sky.jpg"),
        Object("parts", {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}),
                                  Faces({0, 1, 2, 1, 3, 2, 0, 2, 3, 0, 1, 3},
                                        // Face 9 is past the list: passed over.
                                        {FaceGroup("green", {0, 2, 9}), FaceGroup("blue", {1}),
                                         FaceGroup("marble", {3}), smoothing})})}),
        // A smoothing list shorter than the face list is not used.
        Triangle("short", {Chunk(0x4150, "")}),
    }));
    const Model3ds& m = loaded.model;
    ASSERT_EQ(m.meshCount, 2);
    const Mesh3ds& mesh = m.meshes[0];
    ASSERT_EQ(mesh.faceCount, 4);
    // The green group lists faces 0 and 2 and the blue one face 1. The entry 9 is outside the four
    // faces and must neither be written nor stop the entries beside it.
    EXPECT_EQ(mesh.faces[0].material, 1);
    EXPECT_EQ(mesh.faces[1].material, 2);
    EXPECT_EQ(mesh.faces[2].material, 1);
    EXPECT_EQ(mesh.faces[3].material, -1);  // a missing material names no group
    // The flag belongs to the whole mesh: one group with a mapped material, here blue, is enough
    // to set it.
    EXPECT_EQ(mesh.textured, 1);
    // The face in no group keeps the mesh's material: the last group found.
    EXPECT_EQ(FaceMaterial(mesh, mesh.faces[3]), 2);
    // FaceDiffuse follows the face's own material, not the mesh's: channel 1 is full for green,
    // channel 2 for blue, although the mesh's index is 2.
    EXPECT_EQ(FaceDiffuse(m, mesh, mesh.faces[0])[1], 255);
    EXPECT_EQ(FaceDiffuse(m, mesh, mesh.faces[1])[2], 255);
    EXPECT_EQ(mesh.smoothingGroups, 1);
    const uint32_t groups[] = {1, 0, 6, 2};
    for (int f = 0; f < 4; f++) EXPECT_EQ(mesh.faces[size_t(f)].smoothing, groups[f]) << f;
    // An empty smoothing list leaves the flag at 0 rather than giving every face group 0, which
    // ComputeNormals would treat as flat.
    EXPECT_EQ(m.meshes[1].smoothingGroups, 0);
}

// The first colour inside the diffuse chunk wins, so 99, 98, 97 from the linear colour do not
// replace 255, 128, 0. The 7s under 0xA030 do not reach diffuse either.
TEST_F(Reader3dsTest, DiffuseKeepsTheFirstColourChunk) {
    Chunk linear(0x0012, std::string{char(99), char(98), char(97)});
    Loaded loaded = Load(File({
        Material({MaterialName("a"), Diffuse({Color24(255, 128, 0), linear}),
                  Chunk(0xA030, "", {Color24(7, 7, 7)})}),
        Material({MaterialName("b"), Diffuse({Chunk(0x0010, Floats({0.5f, 0.25f, 1}))})}),
        // Only the first texture map's file name is taken; a reflection map
        // (0xA220) is skipped whole.
        Material({MaterialName("c"), Chunk(0xA220, "", {Chunk(0xA300, Str("reflect.jpg"))})}),
    }));
    const Model3ds& m = loaded.model;
    ASSERT_EQ(m.materialCount, 3);
    EXPECT_STREQ(m.materials[0].name, "a");
    EXPECT_EQ(std::vector<int>(m.materials[0].diffuse, m.materials[0].diffuse + 4),
              std::vector<int>({255, 128, 0, 0}));
    // The float form is kept as its raw bytes.
    std::string raw = Floats({0.5f, 0.25f, 1});
    // For this material diffuse holds 12 bytes of three floats, not three values from 0 to 255.
    // Code that shows the colour must not read the first bytes as red, green and blue in this
    // case.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.materials[1].diffuse), 12), raw);
    EXPECT_EQ(m.materials[2].mapName[0], 0);
}

// Ambient, specular, shininess and transparency, in both colour and both
// percentage forms; what a file leaves out keeps the plain-material default.
TEST_F(Reader3dsTest, MaterialHighlightAndTransparencyAreRead) {
    // Placed after the float specular colour below, to show that the first colour is kept there as
    // well.
    Chunk linear(0x0012, std::string{char(9), char(9), char(9)});
    Loaded loaded = Load(
        File({
            Material({MaterialName("shiny"), Diffuse({Color24(200, 0, 0)}),
                      Ambient({Color24(51, 102, 153)}),
                      Specular({ColorFloat(1, 0.5f, 0.25f), linear}), Shininess(Percent(50)),
                      ShininessStrength(PercentFloat(40)), Transparency(Percent(25))}),
            Material({MaterialName("plain"), Diffuse({Color24(1, 2, 3)})}),
            // Out of range percentages are kept within 0..100; a NaN one, an
            // unknown colour form and a colour too short are not read.
            Material({MaterialName("odd"), Specular({Chunk(0x0099, "abc")}),
                      Ambient({Chunk(0x0011, "ab")}), Shininess(Percent(150)),
                      ShininessStrength(Percent(-5)), Transparency(PercentFloat(std::nanf("")))}),
        }),
        0);
    EXPECT_EQ(loaded.output, Reading());
    const Model3ds& m = loaded.model;
    ASSERT_EQ(m.materialCount, 3);
    const Material3ds& shiny = m.materials[0];
    EXPECT_TRUE(shiny.hasAmbient);
    EXPECT_FLOAT_EQ(shiny.ambient[2], 153 / 255.0f);
    EXPECT_TRUE(shiny.hasSpecular);
    EXPECT_EQ(std::vector<float>(shiny.specular, shiny.specular + 3),
              std::vector<float>({1, 0.5f, 0.25f}));
    // A percentage is multiplied by 5.12, so 50 gives 256 and 100 gives the top value of 512.
    EXPECT_FLOAT_EQ(shiny.shininess, 256);  // 5.12 per cent
    EXPECT_FLOAT_EQ(shiny.specularStrength, 0.4f);
    // The file stores transparency and the model opacity, so 25 per cent becomes 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(shiny.opacity, 0.75f);
    // "odd" has to match "plain" here: colours that could not be read leave their has flags false,
    // and the NaN transparency leaves opacity at its default of 1.
    for (const Material3ds* plain : {&m.materials[1], &m.materials[2]}) {
        EXPECT_FALSE(plain->hasAmbient);
        EXPECT_FALSE(plain->hasSpecular);
        EXPECT_EQ(plain->opacity, 1);
    }
    EXPECT_EQ(m.materials[1].shininess, 0);
    EXPECT_EQ(m.materials[1].specularStrength, 1);
    // 150 is cut to 100 and gives 512; -5 is raised to 0. As the default strength is 1, the 0
    // below shows that the value was read and clamped, not skipped.
    EXPECT_FLOAT_EQ(m.materials[2].shininess, 512);
    EXPECT_EQ(m.materials[2].specularStrength, 0);

    // A file cut inside the shininess chunk keeps the colours read before it.
    std::string whole = File({Material(
        {MaterialName("cut"), Specular({Color24(255, 255, 255)}), Shininess(Percent(50))})});
    // Dropping the last byte cuts the shininess percentage in half, so it is not used and the
    // default 0 stays.
    loaded = Load(whole.substr(0, whole.size() - 1), 0);
    EXPECT_EQ(loaded.output, Reading() + Damaged());
    ASSERT_EQ(loaded.model.materialCount, 1);
    EXPECT_TRUE(loaded.model.materials[0].hasSpecular);
    EXPECT_EQ(loaded.model.materials[0].shininess, 0);
}

// Both counts lie above 32767. Taken as signed 16-bit values they would turn into 40000 - 65536 =
// -25536 vertices and 33000 - 65536 = -32536 faces.
TEST_F(Reader3dsTest, CountsAboveInt16AreUnsigned) {
    std::vector<float> xyz(40000 * 3, 1.0f);
    std::vector<unsigned> faces;
    // 65535 % 40000 is 25535, so every index is below 40000 and no face is dropped. Index 39999 is
    // itself above the signed range.
    for (unsigned i = 0; i < 33000; i++) faces.insert(faces.end(), {i, 39999, 65535 % 40000});
    Loaded loaded = Load(File({Object("big", {TriMesh({Vertices(xyz), Faces(faces)})})}), 0);
    ASSERT_EQ(loaded.model.meshCount, 1);
    EXPECT_EQ(loaded.model.meshes[0].vertexCount, 40000);
    EXPECT_EQ(loaded.model.meshes[0].faceCount, 33000);
    EXPECT_EQ(loaded.model.meshes[0].faces[32999].index[1], 39999u);
}

// A 300-character name is cut to 254 for a material and its map but to 255 for an object. Data
// that is longer or shorter than its count says is accepted here without a warning.
TEST_F(Reader3dsTest, LongNamesAndDataAreTruncatedToTheirFields) {
    std::string longName(300, 'n');
    Chunk bigColor(0x0011, std::string(40, '\x05'));
    Loaded loaded = Load(File({
        Material({MaterialName(longName), Diffuse({bigColor}), TextureMap(longName)}),
        Object(longName, {TriMesh({
                             // More data than the count: the rest is skipped.
                             Chunk(0x4110, U16(1) + Floats({1, 2, 3, 4, 5, 6, 7})),
                             Chunk(0x4140, U16(1) + Floats({0.5f, 0.5f, 9, 9})),
                             Faces({0, 0, 0}, {FaceGroup(longName, {0})}),
                         })}),
        // Less data than the count: the missing values read as 0.
        Object("short", {TriMesh({Chunk(0x4110, U16(2) + Floats({1, 2, 3, 4}))})}),
    }));
    const Model3ds& m = loaded.model;
    ASSERT_EQ(m.materialCount, 1);
    EXPECT_EQ(std::string(m.materials[0].name), std::string(254, 'n'));
    EXPECT_EQ(std::string(m.materials[0].mapName), std::string(254, 'n'));
    // The colour chunk carries 40 bytes where three make a colour, and byte 25 is kept too. The
    // size of the chunk, limited by the field, decides how much is copied.
    EXPECT_EQ(m.materials[0].diffuse[25], 5);
    ASSERT_EQ(m.meshCount, 2);
    EXPECT_EQ(std::string(m.meshes[0].name), std::string(255, 'n'));
    EXPECT_EQ(m.meshes[0].vertexCount, 1);
    EXPECT_EQ(m.meshes[0].vertices, std::vector<float>({1, 2, 3}));
    EXPECT_EQ(m.meshes[0].texCoordCount, 1);
    EXPECT_EQ(m.meshes[0].faceCount, 1);
    // The truncated names differ (254 and 255 characters), so no match.
    EXPECT_EQ(m.meshes[0].textured, 0);
    // Two vertices need six floats and the chunk has four, so the last two become 0. This holds
    // for a chunk that is whole in itself; a vertex list cut off by the end of the file is dropped
    // instead.
    EXPECT_EQ(m.meshes[1].vertices, std::vector<float>({1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(loaded.output.find("Warning"), std::string::npos);
}

// With three vertices only indices 0 to 2 are valid. Faces 0 1 3 and 9 9 9 go, and the last face
// moves up from position 3 to 1, so faceCount and faces stay in step.
TEST_F(Reader3dsTest, FacesNamingMissingVerticesAreDroppedWithOneWarningPerMesh) {
    Loaded loaded = Load(File({
        Object("bad", {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                Faces({0, 1, 2, 0, 1, 3, 9, 9, 9, 2, 1, 0})})}),
        Object("nofaces", {TriMesh({Faces({0, 1, 2})})}),
    }));
    const Model3ds& m = loaded.model;
    ASSERT_EQ(m.meshCount, 2);
    ASSERT_EQ(m.meshes[0].faceCount, 2);
    EXPECT_EQ(m.meshes[0].faces[1].index[0], 2u);
    // A mesh without vertices has no valid index at all, so its only face is dropped.
    EXPECT_EQ(m.meshes[1].faceCount, 0);
    EXPECT_EQ(loaded.output, Reading() + " Warning: 2 faces of object \"bad\" in " + path_ +
                                 " use missing vertices and were dropped\n"
                                 " Warning: 1 faces of object \"nofaces\" in " +
                                 path_ +
                                 " use missing vertices and were dropped\n"
                                 " Computing normals...\n");
    // Texture coordinates are there for every vertex, even without a list.
    EXPECT_GE(m.meshes[0].texCoords.size(), 6u);
}

// With an empty material list there is nothing to index, so MeshDiffuse has to give the plain grey
// 204 instead. Once a material exists, a mesh without a group takes the first one, here 9, 8, 7.
TEST_F(Reader3dsTest, ModelWithoutMaterialsUsesTheDefaultColour) {
    Loaded loaded = Load(File({Triangle("a", {FaceGroup("ghost", {0})})}));
    ASSERT_EQ(loaded.model.meshCount, 1);
    const unsigned char* color = MeshDiffuse(loaded.model, loaded.model.meshes[0]);
    EXPECT_EQ(std::vector<int>(color, color + 3), std::vector<int>({204, 204, 204}));
    Loaded withMaterial = Load(File({NamedMaterial("m", 9, 8, 7), Triangle("a")}));
    color = MeshDiffuse(withMaterial.model, withMaterial.model.meshes[0]);
    EXPECT_EQ(std::vector<int>(color, color + 3), std::vector<int>({9, 8, 7}));
}

// Damaged files: the walk stops at the first inconsistency with one warning
// naming the file, and everything read completely before it is kept.
TEST_F(Reader3dsTest, DamagedFilesStopTheWalkAndKeepWhatWasRead) {
    // The length of this file is the offset at which the object "second" begins in whole, so cuts
    // can be placed relative to it: 3 bytes further is inside the 6-byte chunk header, 9 bytes
    // further is after three letters of the name.
    std::string good = File({NamedMaterial("m", 1, 2, 3), Triangle("first")});
    std::string whole = File({NamedMaterial("m", 1, 2, 3), Triangle("first"), Triangle("second")});

    struct Case {
        const char* what;
        std::string contents;
        int meshes;        // meshCount expected
        int lastFaces;     // faceCount of the last mesh
        int lastVertices;  // vertexCount of the last mesh
    };
    // A chunk's length includes its 6-byte header, so 0, like the 5 used below, cannot be valid; a
    // walk that trusted it would not move forward.
    Chunk zeroLength = Chunk(0x4110, U16(0)).WithLength(0);
    Chunk pastParent = Chunk(0x4110, U16(0)).WithLength(500);
    Chunk shortFaces(0x4120, U16(5) + std::string(8, '\0'));  // 5 faces announced, 1 present
    // The vertex list is the last thing in this file, so cutting 5 bytes hits its floats.
    std::string vertexOnly = File({NamedMaterial("m", 1, 2, 3), Triangle("first"),
                                   Object("second", {TriMesh({Vertices({1, 2, 3, 4, 5, 6})})})});
    // The order matters: the fifth entry, the one with the overlong primary chunk, gets its length
    // patched by position after the list is built. New cases belong at the end.
    std::vector<Case> cases{
        {"file cut inside a vertex list (dropped)", vertexOnly.substr(0, vertexOnly.size() - 5), 2,
         0, 0},
        {"file cut inside an object name", whole.substr(0, good.size() + 9), 1, 1, 3},
        {"file cut inside the second object's face list", whole.substr(0, whole.size() - 10), 2, 0,
         3},
        {"file cut inside a chunk header", whole.substr(0, good.size() + 3), 1, 1, 3},
        {"primary chunk longer than the file", good + std::string(), 1, 1, 3},
        {"chunk length 0",
         File({NamedMaterial("m", 1, 2, 3), Triangle("first"),
               Object("second", {TriMesh({zeroLength})})}),
         2, 0, 0},
        {"chunk length 5",
         File({NamedMaterial("m", 1, 2, 3), Triangle("first"),
               Object("second", {TriMesh({Chunk(0x4110).WithLength(5)})})}),
         2, 0, 0},
        {"chunk past its parent",
         File({NamedMaterial("m", 1, 2, 3), Triangle("first"),
               Object("second", {TriMesh({pastParent}), Chunk(0x4110, U16(0))})}),
         2, 0, 0},
        {"face list shorter than its count",
         File({NamedMaterial("m", 1, 2, 3), Triangle("first"),
               Object("second", {TriMesh({Vertices({0, 0, 0}), shortFaces})})}),
         2, 0, 1},
        {"camera chunk too short",
         File({NamedMaterial("m", 1, 2, 3), Triangle("first"),
               Object("cam", {Chunk(0x4700, Floats({1, 2, 3}))})}),
         2, 0, 0},
        {"stray bytes at the end of a chunk",
         File({NamedMaterial("m", 1, 2, 3), Triangle("first"), Chunk(0x4000, Str("odd") + "xyz")}),
         2, 0, 0},
    };
    // The primary chunk claims 100 more bytes than the file has.
    cases[4].contents.replace(2, 4, U32(uint32_t(good.size() + 100)));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded = Load(c.contents);
        EXPECT_EQ(loaded.result, 1);
        // The exact match shows one warning for each file, even where several enclosing chunks are
        // cut too, and that normals are still computed for what was kept.
        EXPECT_EQ(loaded.output, Reading() + Damaged() + " Computing normals...\n");
        const Model3ds& m = loaded.model;
        ASSERT_EQ(m.meshCount, c.meshes);
        EXPECT_EQ(m.materialCount, 1);
        // The camera with 3 of its 8 floats is not added, though its object already counts as a
        // mesh.
        EXPECT_EQ(m.cameraCount, 0);
        EXPECT_STREQ(m.meshes[0].name, "first");
        EXPECT_EQ(m.meshes[0].faceCount, 1);
        // Where only one mesh is expected, the last one is "first" itself, hence 1 face and 3
        // vertices in those cases.
        EXPECT_EQ(m.meshes.back().faceCount, c.lastFaces);
        // A list is kept whole or not at all; the count must never promise more vertices than are
        // stored.
        EXPECT_EQ(m.meshes.back().vertices.size(), size_t(m.meshes.back().vertexCount) * 3);
        EXPECT_EQ(m.meshes.back().vertexCount, c.lastVertices);
        EXPECT_EQ(m.materials[0].diffuse[2], 3);
    }
}

// Chunks nested far deeper than any real file (a few bytes a level) stop the
// walk with one warning of their own, keeping what came before them.
TEST_F(Reader3dsTest, DeepNestingStopsTheWalkAndKeepsWhatWasRead) {
    const std::string tooDeep =
        " Warning: " + path_ + " nests its chunks more than 64 deep; the rest of it was ignored\n";
    // Each editor chunk loses its first child, so every nested level needs this chunk in front;
    // otherwise the next level would be skipped and the nesting never entered.
    const std::string version = Chunk(0x3D3E, U32(3)).Bytes();
    // The outcome must not depend on how far the nesting goes past the limit, so both depths
    // expect the same text and counts.
    for (size_t levels : {size_t(6000), size_t(60000)}) {
        struct Case {
            const char* what;
            Chunk deep;
            int meshes, materials;
        };
        // The object or material that starts the deep chain is itself still counted, which gives 2
        // meshes in the first case and 2 materials in the last. The editor chain adds neither.
        const Case cases[] = {
            {"meshes in an object", Chunk(0x4000, Str("deep") + NestedBytes(0x4100, levels)), 2, 1},
            {"editor chunks", Chunk(0x3D3D, version + NestedBytes(0x3D3D, levels, version)), 1, 1},
            {"texture maps in a material", Chunk(0xAFFF, NestedBytes(0xA200, levels)), 1, 2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(levels) + " levels");
            Loaded loaded = Load(File({NamedMaterial("m", 1, 2, 3), Triangle("first"), c.deep}));
            EXPECT_EQ(loaded.result, 1);
            // The depth warning stands alone: stopping there must not also be reported as a
            // truncated file.
            EXPECT_EQ(loaded.output, Reading() + tooDeep + " Computing normals...\n");
            const Model3ds& m = loaded.model;
            ASSERT_EQ(m.meshCount, c.meshes);
            ASSERT_EQ(m.materialCount, c.materials);
            EXPECT_STREQ(m.meshes[0].name, "first");
            EXPECT_EQ(m.meshes[0].faceCount, 1);
            EXPECT_STREQ(m.materials[0].name, "m");
        }
    }
    // Fifty levels is within the limit: the vertex list at the bottom is read.
    Loaded loaded = Load(File(
        {Chunk(0x4000, Str("ok") + NestedBytes(0x4100, 50, "", Vertices({1, 2, 3}).Bytes()))}));
    // The fifty nested chunks and those around them together stay below 64, so no warning appears.
    EXPECT_EQ(loaded.output, Reading() + " Computing normals...\n");
    ASSERT_EQ(loaded.model.meshCount, 1);
    EXPECT_EQ(loaded.model.meshes[0].vertexCount, 1);
}

// Once the first id is right the load succeeds with 1, even if the lengths are useless: 3 is
// shorter than a header, 1000 runs past the end, and the last file has a child of length 0.
TEST_F(Reader3dsTest, DamagedFirstChunksStillLoadAnEmptyModel) {
    for (const std::string& contents :
         {Chunk(0x4D4D).WithLength(3).Bytes(), Chunk(0x4D4D).WithLength(1000).Bytes(),
          Primary({Chunk(0x3D3D, "", {Chunk(0x3D3E).WithLength(0)})}).Bytes()}) {
        Loaded loaded = Load(contents);
        EXPECT_EQ(loaded.result, 1);
        EXPECT_EQ(loaded.output, Reading() + Damaged() + " Computing normals...\n");
        EXPECT_EQ(loaded.model.meshCount, 0);
    }
    // An empty primary chunk is not damaged.
    Loaded empty = Load(Chunk(0x4D4D).Bytes());
    EXPECT_EQ(empty.output, Reading() + " Computing normals...\n");
}

}  // namespace

namespace {

// Random damage to a file holding every chunk kind the reader takes: every
// variant loads without crashing and leaves a consistent model.
TEST_F(Reader3dsTest, RandomlyDamagedFilesGiveConsistentModels) {
    std::string sound = File({
        Material({MaterialName("wood"), Diffuse({Color24(1, 2, 3), Chunk(0x0012, "abc")}),
                  TextureMap("w.jpg")}),
        Object("Camera01", {Camera({1, 2, 3, 4, 5, 6, 0, 50})}),
        Object("Spot", {Light(1, 2, 3,
                              {Chunk(0x4610, Floats({0, 0, 0, 30, 40}), {Chunk(0x4656, F32(1))}),
                               Chunk(0x0010, Floats({1, 1, 1})), Chunk(0x4620, "x")})}),
        Object("mesh", {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}),
                                 Faces({0, 1, 2, 1, 2, 3},
                                       {FaceGroup("wood", {0, 1}), Chunk(0x4150, U32(1))}),
                                 TexCoords({0, 0, 1, 0, 0, 1, 1, 1})})}),
    });
    // A fixed start value gives the same damage on every run, so the round number printed on a
    // failure is enough to repeat it. Overflow is harmless, as unsigned arithmetic wraps.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a few steps, so they are shifted out
        // before the small remainders are taken.
        return state >> 8;
    };
    for (int round = 0; round < 1500; round++) {
        std::string damaged = sound;
        int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; e++) {
            // The first 6 bytes, the primary chunk's header, are left alone. That is why every
            // round can demand a result of 1.
            size_t at = 6 + next() % (damaged.size() - 6);
            damaged[at] = char(next() & 0xFF);
        }
        // Every third round is also cut short, after the edits, to a length between 6 and one less
        // than the full size.
        if (round % 3 == 0) damaged.resize(6 + next() % (damaged.size() - 6));
        Loaded loaded = Load(damaged);
        ASSERT_EQ(loaded.result, 1) << round;
        const Model3ds& m = loaded.model;
        // The counts are kept beside the vectors, so code looping over a count relies on them
        // agreeing after any early stop.
        ASSERT_EQ(size_t(m.meshCount), m.meshes.size());
        ASSERT_EQ(size_t(m.materialCount), m.materials.size());
        ASSERT_EQ(size_t(m.cameraCount), m.cameras.size());
        ASSERT_EQ(size_t(m.lightCount), m.lights.size());
        for (const Mesh3ds& mesh : m.meshes) {
            ASSERT_EQ(mesh.vertices.size(), size_t(mesh.vertexCount) * 3);
            ASSERT_EQ(mesh.faces.size(), size_t(mesh.faceCount));
            // A normal for each vertex, then the extra ones of creases.
            ASSERT_GE(mesh.normals.size(), size_t(mesh.vertexCount) * 3);
            ASSERT_EQ(mesh.normals.size() % 3, 0u);
            // Texture coordinates must exist for every vertex even when the list was damaged or
            // missing, as two floats are looked up for each.
            ASSERT_GE(mesh.texCoords.size(), size_t(mesh.vertexCount) * 2);
            ASSERT_NE(std::memchr(mesh.name, 0, sizeof mesh.name), nullptr);
            for (const Face3ds& f : mesh.faces) {
                // This is the rule that lets later code index vertices straight from a face
                // without a check.
                for (uint32_t i : f.index) ASSERT_LT(i, uint32_t(mesh.vertexCount));
                for (int k = 0; k < 3; k++) ASSERT_NE(CornerNormal(mesh, f, k), nullptr);
            }
            // Damaged bytes can turn coordinates into NaN or infinity; faces holding them must not
            // leak NaN into the normals.
            for (float n : mesh.normals) ASSERT_FALSE(std::isnan(n)) << round;
        }
        // A missing warning is fine, since an edit may only change a coordinate or a letter. If
        // there is one, searching again from just behind its start must find no second.
        size_t first = loaded.output.find("truncated or damaged");
        if (first != std::string::npos) {
            EXPECT_EQ(loaded.output.find("truncated or damaged", first + 1), std::string::npos);
        }
    }
}

}  // namespace
