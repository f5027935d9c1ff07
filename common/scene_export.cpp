// Scene export writers.

#include "common/scene_export.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/default_lights.h"
#include "common/model_textures.h"

namespace {

// Turns a loaded model into two text files: one with surfaces and triangles, and one with cameras,
// settings, lights and an include line naming the first. Both writers take the same path:
// CreateAtomicFile opens a stream, the text goes into it, and CloseWritten puts the result in
// place before success is reported. Messages go to `out`, never into the scene files. The layout
// only chooses between format strings, and both strings of a pair take the same arguments in the
// same order, so they have to change together.
void OpenError(std::FILE* out, const char* path, ExportLayout layout) {
    std::fprintf(out,
                 layout == ExportLayout::Previewer
                     ? " There was an error when opening the file: %s\n"
                     : "There was an error when opening the file: %s\n",
                 path);
}

// Puts a written file in place of `path`; false, after saying so, when some
// of it did not reach the disk (a full disk shows only here), and then the
// file that was there stays.
bool CloseWritten(std::FILE* out, AtomicFile& file, const char* path, ExportLayout layout) {
    // The writers don't look at the results of their fprintf and fputs calls, so this return value
    // decides whether they may report success.
    const bool written = CommitAtomicFile(file);
    if (!written) {
        std::fprintf(out,
                     layout == ExportLayout::Previewer
                         ? " There was an error when writing the file: %s\n"
                         : "There was an error when writing the file: %s\n",
                     path);
    }
    return written;
}

// No ratio is written: lumra then gives the picture square pixels at
// whatever size it is rendered.
void WriteCamera(std::FILE* file, const Vector3& position, const Vector3& lookAt, const Vector3& up,
                 double fov, ExportLayout layout) {
    // Both formats take ten doubles in this order: position, look_at, up, fov. %f keeps six
    // decimals, so a coordinate of 0.0000004 is written as 0.000000.
    const char* format =
        layout == ExportLayout::Previewer
            ? "camera{position <%f %f %f> look_at <%f %f %f> up <%f %f %f> fov %f}\n"
            : "camera\n{\n\tposition <%f %f %f>\n\tlook_at <%f %f %f>\n\tup <%f %f %f>\n"
              "\tfov %f\n}\n";
    std::fprintf(file, format, position.x, position.y, position.z, lookAt.x, lookAt.y, lookAt.z,
                 up.x, up.y, up.z, fov);
}

// The surface of a material, as MaterialSurface maps it; the highlight
// only when there is one, and the texture only for textured faces, so that
// a plain material's line stays as it was.
void WriteSurface(std::FILE* file, const Model3ds& model, int material, const char* texture) {
    const MaterialSurfaceValues s = MaterialSurface(model, material, texture != nullptr);
    // Ambient and diffuse use %g, which keeps six significant digits where %f keeps six decimals:
    // 0.00001234 comes out as 1.234e-05, but as a color it would be 0.000012. The brace stays open
    // for the optional parts below.
    std::fprintf(file, "surface{color %f %f %f ambient %g diffuse %g", s.color.red, s.color.green,
                 s.color.blue, s.ambient, s.diffuse);
    if (s.specular > 0) std::fprintf(file, " specular %g roughness %g", s.specular, s.roughness);
    if (texture != nullptr) std::fprintf(file, " texture \"%s\"", texture);
    std::fprintf(file, "}\n");
}

// The name of the texture a face is written with, or nullptr when it is
// written without one.
const char* FaceTexture(const Model3ds& model, const Mesh3ds& mesh, const Face3ds& face,
                        const std::vector<std::string>& names) {
    const int material = FaceMaterial(mesh, face);
    // The cast turns a negative material into a huge number, so the one range test covers both
    // ends and has to come before names is indexed. An empty name also means no texture.
    if (FacePicture(model, mesh, face) == nullptr || size_t(material) >= names.size() ||
        names[size_t(material)].empty())
        return nullptr;
    // The pointer belongs to the string inside `names` and holds only while that vector is
    // unchanged. The same material gives the same pointer each time, which lets WriteObjectsFile
    // compare textures by pointer.
    return names[size_t(material)].c_str();
}

}  // namespace

void WarnNotFinite(std::FILE* out, const Mesh3ds& mesh, int faces) {
    std::fprintf(
        out,
        " Warning: %d face%s of mesh \"%s\" left out: vertices or normals are not finite numbers\n",
        faces, faces == 1 ? "" : "s", mesh.name);
}

bool SceneLanguageName(const char* name) {
    if (name[0] == 0) return false;
    for (const char* p = name; *p != 0; p++) {
        char c = *p;
        // Plain ASCII ranges don't depend on the locale, and bytes outside ASCII fail.
        // "out/room_1.bmp" passes, while "out/room 1.bmp" fails at the space.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == ':' || c == '/' || c == '\\' || c == '-' || c == '+';
        if (!ok) return false;
    }
    return true;
}

void WarnIfUnreadableName(std::FILE* out, const char* name) {
    // This only warns; the caller gets no result and goes on with the name.
    if (SceneLanguageName(name)) return;
    std::fprintf(
        out,
        " Warning: lumra cannot read the name %s in a scene file; use a name of letters, digits "
        "and '_', "
        "'.', ':', '/', '-', '+'\n",
        name);
}

int WriteObjectsFile(std::FILE* out, const Model3ds& model, const char* path, int flatTriangles,
                     ExportLayout layout) {
    AtomicFile output;
    if (!CreateAtomicFile(output, path)) {
        OpenError(out, path, layout);
        return -1;
    }
    std::FILE* file = output.stream;
    // Fetched once for the whole model and left unchanged, because `texture` and `faceTexture`
    // below point into these strings.
    const std::vector<std::string> textures = ExportTextureNames(out, model, path);
    int written = 0;
    for (const Mesh3ds& mesh : model.meshes) {
        // Each mesh starts with the surface of its first face; a face of
        // another material, or drawn with a texture where the one before it
        // is not, switches the surface.
        int material = mesh.faces.empty() ? mesh.materialIndex : FaceMaterial(mesh, mesh.faces[0]);
        // A mesh without faces still gets a surface line, from its own material index and without
        // a texture.
        const char* texture =
            mesh.faces.empty() ? nullptr : FaceTexture(model, mesh, mesh.faces[0], textures);
        WriteSurface(file, model, material, texture);
        // `smooth` decides only where the normals come from. The smooth_triangle keyword depends
        // on flatTriangles alone, so a model lacking normals still writes one per corner, taken
        // from kUp.
        bool smooth = flatTriangles != 1 && mesh.normals.size() >= mesh.vertices.size();
        // The smaller of the declared count and the vertices really present. With a count of 10
        // but 24 floats, the limit is 8 and a face using index 8 is dropped.
        size_t vertexCount = std::min(size_t(mesh.vertexCount), mesh.vertices.size() / 3);
        int notFinite = 0;
        for (const Face3ds& face : mesh.faces) {
            // This test has to stay ahead of the vertex reads below, which use the index as an
            // offset without checking it again. Faces dropped here are not counted in the warning.
            if (face.index[0] >= vertexCount || face.index[1] >= vertexCount ||
                face.index[2] >= vertexCount) {
                continue;  // the reader drops such faces; a hand-made model may not
            }
            // lumra reads no NaN or infinity: such a face would end the load.
            if (!FaceIsFinite(mesh, face)) {
                notFinite++;
                continue;
            }
            const char* faceTexture = FaceTexture(model, mesh, face, textures);
            // The comparison is with the last surface written, not with the previous face in the
            // list. If a face of another material is skipped between two of the same material, no
            // extra surface line appears.
            if (FaceMaterial(mesh, face) != material || faceTexture != texture) {
                material = FaceMaterial(mesh, face);
                texture = faceTexture;
                WriteSurface(file, model, material, texture);
            }
            std::fputs(flatTriangles == 1 ? "triangle {" : "smooth_triangle {", file);
            for (int k = 0; k < 3; k++) {
                // Vertices lie as three floats each, so index 4 reads floats 12 to 14.
                const float* v = &mesh.vertices[size_t(face.index[k]) * 3];
                std::fprintf(file, "vertex <%f %f %f> ", double(v[0]), double(v[1]), double(v[2]));
                if (flatTriangles != 1) {
                    // A model loaded without normals is written with (0, 0, 1).
                    static const float kUp[3] = {0, 0, 1};
                    const float* n = smooth ? CornerNormal(mesh, face, k) : kUp;
                    if (n == nullptr) n = kUp;
                    std::fprintf(file, "normal <%f %f %f> ", double(n[0]), double(n[1]),
                                 double(n[2]));
                }
                // `texture` now matches the surface in force, so uv pairs appear exactly on the
                // triangles whose surface names a texture.
                if (texture != nullptr) {
                    double uv[2];
                    CornerTexCoords(mesh, face, k, uv);
                    std::fprintf(file, "uv %f %f ", uv[0], uv[1]);
                }
            }
            std::fputs("}\n", file);
            written++;
        }
        if (notFinite > 0) WarnNotFinite(out, mesh, notFinite);
    }
    if (!CloseWritten(out, output, path, layout)) return -1;
    std::fprintf(out, " All objects successfully dumped to: %s\n", path);
    return written;
}

bool WriteParametersFile(std::FILE* out, const Model3ds& model, const char* path,
                         const ExportView& view, const char* objectsPath, const char* outputName,
                         ExportLayout layout) {
    AtomicFile output;
    if (!CreateAtomicFile(output, path)) {
        OpenError(out, path, layout);
        return false;
    }
    std::FILE* file = output.stream;
    bool previewer = layout == ExportLayout::Previewer;
    double factor = previewer ? kPreviewerLensFactor : kConverterLensFactor;

    WriteCamera(file, view.position, view.lookAt, view.up, view.fov, layout);
    // Square brackets enclose comments in a scene file, so the model's cameras are listed without
    // taking effect; the view's camera written above is the one in force.
    std::fputs(previewer ? "[\n" : "\n[All cameras from the file are listed below]\n\n[\n", file);
    // A negative count becomes 0 before the cast, which would otherwise make it huge and list
    // every camera. A count of 5 with 3 entries gives 3.
    size_t cameraCount =
        std::min(size_t(model.cameraCount > 0 ? model.cameraCount : 0), model.cameras.size());
    for (size_t i = 0; i < cameraCount; i++) {
        const Camera3ds& camera = model.cameras[i];
        // The listed cameras borrow the view's up vector; their field of view comes from the lens
        // and the layout's factor.
        WriteCamera(file, VectorOf(camera.position), VectorOf(camera.target), view.up,
                    LensToFov(camera.lens, factor), layout);
    }
    std::fputs("]\n", file);
    // outputName goes between the quotes unescaped, as does objectsPath below. SceneLanguageName
    // tells whether a name can stand there.
    std::fprintf(
        file,
        previewer
            ? "settings { display 1024 768\noutput_type \"bmp\"\noutput_name \"%s\"\njitter "
              "\"no\"\n"
              "antialiasing \"adaptive\"\naa_distance 32\nbackground 0.0 0.0 0.0\n}\n"
            : "\nsettings\n{\n\tdisplay 1024 768\n\toutput_type \"bmp\"\n\toutput_name \"%s\"\n"
              "\tjitter \"no\"\n\tantialiasing \"adaptive\"\n\taa_distance 32\n"
              "\tbackground 0.0 0.0 0.0\n}\n",
        outputName);
    if (!ModelHasLights(model)) {
        std::fputs(previewer
                       ? "[No light in the model: a key light and a fill light were added]\n"
                       : "\n[No light in the model: a key light and a fill light were added]\n",
                   file);
        for (const AddedLight& light : DefaultLights(model, view)) {
            std::fprintf(
                file,
                previewer ? "light{position <%f %f %f> color %f %f %f attenuation_type \"none\"}\n"
                          : "light\n{\n\tposition <%f %f %f>\n\tcolor %f %f %f\n\tattenuation_type "
                            "\"none\"\n}\n",
                light.position.x, light.position.y, light.position.z, light.color.red,
                light.color.green, light.color.blue);
        }
    }
    // Runs whether or not lights were added above, so each light left out still leaves its note in
    // the file.
    for (const Light3ds& light : model.lights) {
        if (!LightGivesLight(light)) {
            std::fputs(
                "[A light of the model gives no light (color 0 0 0) or is damaged: left out]\n",
                file);
            continue;
        }
        std::fprintf(
            file,
            previewer ? "light{position <%f %f %f> color %f %f %f attenuation_type \"none\"}\n"
                      : "light\n{\n\tposition <%f %f %f>\n\tcolor %f %f %f\n\tattenuation_type "
                        "\"none\"\n}\n",
            double(light.position[0]), double(light.position[1]), double(light.position[2]),
            double(light.color[0]), double(light.color[1]), double(light.color[2]));
    }
    std::fprintf(file, previewer ? "include \"%s\"\n" : "\ninclude \"%s\"\n", objectsPath);
    if (!CloseWritten(out, output, path, layout)) return false;
    std::fprintf(out, " All parameters successfully dumped to: %s\n", path);
    return true;
}

bool CheckModelSize(std::FILE* out, const Model3ds& model) {
    if (!ModelHasBounds(model)) return true;
    // The bounds are widened to double before subtracting, so two far-apart float bounds can't
    // overflow. Sides of 0.00002, 0.00005 and 0.00003 give 0.00005, below 0.0001, and the model is
    // refused. A flat model of 2 by 2 by 0 passes, as only the largest side counts.
    double side = 0;
    for (int k = 0; k < 3; k++)
        side = std::max(side, double(model.boundsMax[k]) - double(model.boundsMin[k]));
    if (side >= kSmallestWrittenSide) return true;
    std::fprintf(
        out,
        " The model is too small to write: its largest side is %g, below %g (scene files keep "
        "six decimals). Scale it up in the modelling program.\n",
        side, kSmallestWrittenSide);
    return false;
}
