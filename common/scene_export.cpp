// Scene export writers, the lens conversion and the initial view.

#include "common/scene_export.h"

#include <algorithm>
#include <cstdio>

namespace {

// Focal lengths (mm) and the fields of view (degrees) they give.
const double kLens[13] = {15, 17, 24, 35, 50, 85, 100, 135, 200, 500, 625, 800, 1000};
const double kFov[13] = {115, 102, 84, 63, 46, 28, 24, 18, 12, 5, 4, 3.125, 2.5};

// The aspect ratio written with every camera: 1.3333 as a float.
const double kRatio = double(1.3333f);

void OpenError(const char* path, ExportLayout layout) {
    std::printf(layout == ExportLayout::Previewer
                    ? " There was an error when opening the file: %s\n"
                    : "There was an error when opening the file: %s\n",
                path);
}

void WriteCamera(std::FILE* file, const double position[3], const double lookAt[3],
                 const double up[3], double fov, ExportLayout layout) {
    const char* format =
        layout == ExportLayout::Previewer
            ? "camera{position <%f %f %f> look_at <%f %f %f> up <%f %f %f> fov %f ratio %f}\n"
            : "camera\n{\n\tposition <%f %f %f>\n\tlook_at <%f %f %f>\n\tup <%f %f %f>\n"
              "\tfov %f\n\tratio %f\n}\n";
    std::fprintf(file, format, position[0], position[1], position[2], lookAt[0], lookAt[1],
                 lookAt[2], up[0], up[1], up[2], fov, kRatio);
}

}  // namespace

bool SceneLanguageName(const char* name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0])) return false;
    for (const char* p = name + 1; *p != 0; p++) {
        char c = *p;
        bool ok = letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == ':' ||
                  c == '/' || c == '\\';
        if (!ok) return false;
    }
    return true;
}

double LensToFov(float lens, double factor) {
    // A lens that is not a number is taken as the shortest one.
    if (!(lens >= 15.0f)) lens = 15.0f;
    if (lens > 1000.0f) lens = 1000.0f;
    int c = 12;
    for (int i = 0; i < 13; i++) {
        if (lens < kLens[i]) {
            c = i;
            break;
        }
    }
    if (c == 0) c = 1;
    double l = lens;
    return (kFov[c - 1] +
            (kFov[c] - kFov[c - 1]) * (l - kLens[c - 1]) / (kLens[c] - kLens[c - 1])) *
           factor;
}

ExportView InitialView(const Model3ds& model, int cameraIndex, double factor) {
    ExportView view;
    int count = int(model.cameras.size());
    if (model.cameraCount < count) count = model.cameraCount;
    if (count <= 0) {
        view.position[0] = view.position[1] = view.position[2] = 20;
        view.fov = 40;
        return view;
    }
    if (cameraIndex >= count) cameraIndex = count - 1;
    if (cameraIndex < 0) cameraIndex = 0;
    const Camera3ds& camera = model.cameras[size_t(cameraIndex)];
    for (int k = 0; k < 3; k++) {
        view.position[k] = camera.position[k];
        view.lookAt[k] = camera.target[k];
    }
    view.fov = LensToFov(camera.lens, factor);
    return view;
}

int WriteObjectsFile(const Model3ds& model, const char* path, int flatTriangles,
                     ExportLayout layout) {
    std::FILE* file = std::fopen(path, "w+");
    if (file == nullptr) {
        OpenError(path, layout);
        return 0;
    }
    int written = 0;
    for (const Mesh3ds& mesh : model.meshes) {
        const unsigned char* color = MeshDiffuse(model, mesh);
        std::fprintf(file, "surface{color %f %f %f ambient 0.5 diffuse 0.75}\n",
                     color[0] * (1.0 / 255), color[1] * (1.0 / 255), color[2] * (1.0 / 255));
        bool smooth = flatTriangles != 1 && mesh.normals.size() >= mesh.vertices.size();
        size_t vertexCount = std::min(size_t(mesh.vertexCount), mesh.vertices.size() / 3);
        for (const Face3ds& face : mesh.faces) {
            if (face.index[0] >= vertexCount || face.index[1] >= vertexCount ||
                face.index[2] >= vertexCount) {
                continue;  // the reader drops such faces; a hand-made model may not
            }
            std::fputs(flatTriangles == 1 ? "triangle {" : "smooth_triangle {", file);
            for (uint32_t index : face.index) {
                const float* v = &mesh.vertices[size_t(index) * 3];
                std::fprintf(file, "vertex <%f %f %f> ", double(v[0]), double(v[1]), double(v[2]));
                if (flatTriangles != 1) {
                    // A model loaded without normals is written with (0, 0, 1).
                    static const float kUp[3] = {0, 0, 1};
                    const float* n = smooth ? &mesh.normals[size_t(index) * 3] : kUp;
                    std::fprintf(file, "normal <%f %f %f> ", double(n[0]), double(n[1]),
                                 double(n[2]));
                }
            }
            std::fputs("}\n", file);
            written++;
        }
    }
    std::fclose(file);
    std::printf(" All objects successfully dumped to: %s\n", path);
    return written;
}

void WriteParametersFile(const Model3ds& model, const char* path, const ExportView& view,
                         const char* objectsPath, const char* outputName, ExportLayout layout) {
    std::FILE* file = std::fopen(path, "w+");
    if (file == nullptr) {
        OpenError(path, layout);
        return;
    }
    bool previewer = layout == ExportLayout::Previewer;
    double factor = previewer ? kPreviewerLensFactor : kConverterLensFactor;

    WriteCamera(file, view.position, view.lookAt, view.up, view.fov, layout);
    std::fputs(previewer ? "[\n" : "\n[All cameras from the file are listed below]\n\n[\n", file);
    size_t cameraCount =
        std::min(size_t(model.cameraCount > 0 ? model.cameraCount : 0), model.cameras.size());
    for (size_t i = 0; i < cameraCount; i++) {
        const Camera3ds& camera = model.cameras[i];
        double position[3] = {camera.position[0], camera.position[1], camera.position[2]};
        double target[3] = {camera.target[0], camera.target[1], camera.target[2]};
        WriteCamera(file, position, target, view.up, LensToFov(camera.lens, factor), layout);
    }
    std::fputs("]\n", file);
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
    for (const Light3ds& light : model.lights) {
        std::fprintf(
            file,
            previewer ? "light{position <%f %f %f> color %f %f %f attenuation_type \"none\"}\n"
                      : "light\n{\n\tposition <%f %f %f>\n\tcolor %f %f %f\n\tattenuation_type "
                        "\"none\"\n}\n",
            double(light.position[0]), double(light.position[1]), double(light.position[2]),
            double(light.color[0]), double(light.color[1]), double(light.color[2]));
    }
    std::fprintf(file, previewer ? "include \"%s\"\n" : "\ninclude \"%s\"\n", objectsPath);
    std::fclose(file);
    std::printf(" All parameters successfully dumped to: %s\n", path);
}
