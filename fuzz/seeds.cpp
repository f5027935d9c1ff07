// Writes the synthetic seed inputs, of the kinds the tests build, into
// <corpus>/<target>/ (the corpus folder is the only argument).
#include <cstdio>
#include <string>
#include <vector>

#include "tests/common/chunk_writer3ds.h"

namespace {

// Set by main before the first Seed call; every seed path is built from it.
std::string folder;

void Seed(const char* target, const char* name, const std::string& bytes) {
    std::string path = folder + "/" + target + "/" + name;
    // fopen creates no folders, so the target's folder must already exist. A seed that cannot be
    // opened is reported and skipped, and the others are still written.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string Tga(int width, int height, int depth, int descriptor) {
    std::string header(18, '\0');
    header[2] = 2;
    // Sizes are stored low byte first: a width of 300 (0x12C) becomes 0x2C, 0x01.
    header[12] = char(width & 0xFF), header[13] = char(width >> 8);
    header[14] = char(height & 0xFF), header[15] = char(height >> 8);
    header[16] = char(depth), header[17] = char(descriptor);
    // Three bytes per pixel whatever `depth` says, so a 2 by 2 picture takes 18 + 12 = 30 bytes
    // and the depth 32 seed holds fewer pixel bytes than its header announces.
    return header + std::string(std::size_t(width) * height * 3, '\x7f');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds corpus-folder\n");
        return 2;
    }
    folder = argv[1];
    namespace t = test3ds;
    using t::Chunk;
    // Four vertices, two triangles and one uv pair per vertex. Both faces are in the group "red",
    // which has to match the material name below for the texture map to reach them.
    const t::Chunk mesh =
        t::Object("box", {t::TriMesh({t::Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}),
                                      t::Faces({0, 1, 2, 1, 3, 2}, {t::FaceGroup("red", {0, 1})}),
                                      t::TexCoords({0, 0, 1, 0, 0, 1, 1, 1})})});
    const t::Chunk material = t::Material(
        {t::MaterialName("red"), t::Diffuse({t::Color24(255, 0, 0)}), t::TextureMap("red.tga")});
    Seed("reader3ds", "mesh.3ds", t::File({material, mesh}));
    Seed("reader3ds", "camera_lights.3ds",
         t::File({t::Object("cam", {t::Camera({5, 5, 5, 0, 0, 0, 10, 35})}),
                  t::Object("lamp", {t::Light(1, 2, 3, {Chunk(0x0010, t::Floats({1, 1, 1}))})}),
                  t::Object("spot", {t::Light(3, 3, 3,
                                              {Chunk(0x4610, t::Floats({0, 0, 0, 20, 40})),
                                               Chunk(0x4620)})})}));
    // The two points need 24 bytes for their floats alone, far more than the length of 9 given to
    // the chunk.
    Seed(
        "reader3ds", "short_lengths.3ds",
        t::File({t::Object("bad", {t::TriMesh({t::Vertices({0, 0, 0, 1, 1, 1}).WithLength(9)})})}));
    // The face names vertices 0, 1 and 2 while the list holds only vertex 0, so the reader meets
    // indices past the end.
    Seed(
        "reader3ds", "missing_vertices.3ds",
        t::File({t::Object("holes", {t::TriMesh({t::Vertices({0, 0, 0}), t::Faces({0, 1, 2})})})}));
    // Shapes random mutation never builds: chunks nested thousands deep, and
    // long chains of siblings.
    const std::string version = Chunk(0x3D3E, t::U32(3)).Bytes();
    Seed("reader3ds", "deep_meshes.3ds",
         t::File({Chunk(0x4000, t::Str("deep") + t::NestedBytes(0x4100, 6000))}));
    // The version bytes go into the outer chunk and are also handed to NestedBytes for the nested
    // ones.
    Seed("reader3ds", "deep_editors.3ds",
         t::File({Chunk(0x3D3D, version + t::NestedBytes(0x3D3D, 3000, version))}));
    Seed("reader3ds", "deep_maps.3ds", t::File({Chunk(0xAFFF, t::NestedBytes(0xA200, 6000))}));
    std::vector<Chunk> objects, lists;
    // The objects all share the name "o" and have empty meshes, so this seed covers repeated names
    // as well as a long list.
    for (int i = 0; i < 2000; i++) objects.push_back(t::Object("o", {t::TriMesh({})}));
    // Here the siblings sit inside a single mesh: 2000 vertex lists of one vertex each.
    for (int i = 0; i < 2000; i++) lists.push_back(t::Vertices({float(i), 0, 0}));
    Seed("reader3ds", "many_objects.3ds", t::File(objects));
    Seed("reader3ds", "many_vertex_lists.3ds", t::File({t::Object("long", {t::TriMesh(lists)})}));

    Seed("tga_texture", "bottom_up.tga", Tga(2, 2, 24, 0));
    // 32 sets bit 5 of the TGA descriptor, which puts the first stored row at the top; with 0 it
    // is at the bottom.
    Seed("tga_texture", "top_down.tga", Tga(3, 1, 24, 32));
    Seed("tga_texture", "depth32.tga", Tga(1, 1, 32, 0));
    // The whole file would be 18 + 48 = 66 bytes; cutting it at 30 leaves 12 of the 48 pixel
    // bytes.
    Seed("tga_texture", "short.tga", Tga(4, 4, 24, 0).substr(0, 30));

    Seed("settings3ds", "full.txt",
         "{ input_name \"model.3ds\" display 64 48 output_type \"png\" output_name \"out\"\n"
         "  camera_index 0 camera_samples 4 aperture 0.5 focal_length 10 focal_point <1, 2, 3>\n"
         "  attenuation_type \"d2\" shadow_type \"soft\" light_samples 4 radius 0.5\n"
         "  background <0.1, 0.2, 0.3> antialiasing \"adaptive\" aa_distance 10 jitter \"on\" }\n");
    Seed("settings3ds", "small.txt", "{ input_name \"m.3ds\" resolution 8 8 }\n");

    // One red triangle in one mesh under the root node (see the target for
    // the layout: counts, then each value as a kind byte and a byte).
    auto v = [](int x) { return std::string{char(0), char(128 + 8 * x)}; };
    // v(0) gives the bytes 0, 128 and v(1) gives 0, 136. The last piece begins with a zero byte,
    // so it needs its explicit length of 17; as a plain literal it would end up empty. Change the
    // length along with the bytes.
    Seed("model_scene", "triangle",
         "\x01\x01" + v(1) + v(0) + v(0) + "\x01\x03" + v(0) + v(0) + v(0) + v(1) + v(0) + v(0) +
             v(0) + v(1) + v(0) +
             std::string("\x00\x01\x03\x00\x01\x02\x00\x00\x00\x00\x01\x00\x00\x00\x01\x01\x00",
                         17));
    // Each newline ends one argument, so this seed reaches the parser as "-i", "scene.lms", "-r"
    // and so on. The target runs every seed through all three parsers, whichever program its name
    // mentions.
    Seed("command_lines", "lumra", "-i\nscene.lms\n-r\n640\n480\n-t\n4\n-aaa\n20\n-png");
    Seed("command_lines", "lumra_3ds", "-3ds\ncar.txt\n-o\nout\n-pqs\n1000\n-screen");
    Seed("command_lines", "converter", "-i\nmodel.3ds\n-o\nout/car\n-c\n2\n-t");
    Seed("command_lines", "previewer", "-i\nm.3ds\n-w\n320\n-h\n200\n-d\nlines\n-c\n1\n-l\n-x");
    return 0;
}
