// Writing a loaded 3DS model as scene files for lumra: the objects file
// (surfaces and triangles) and the parameters file (camera, settings,
// lights and the include of the objects file). Shared by 3ds2lms and
// gl3ds2lms; LensToFov is also used by lumra's 3DS mode.
#pragma once

#include "common/model3ds.h"

// The camera written first in the parameters file.
struct ExportView {
    double position[3] = {0, 0, 0};
    double lookAt[3] = {0, 0, 0};
    double up[3] = {0, 0, 1};
    double fov = 40;  // degrees
};

// The two programs write the parameters file in their own layout and scale
// the lens table by their own factor.
enum class ExportLayout { Converter, Previewer };

// Factor applied to the lens table: 0.85106385 as a float in 3ds2lms and
// lumra, 40/47 in gl3ds2lms.
inline constexpr double kConverterLensFactor = double(0.85106385f);
inline constexpr double kPreviewerLensFactor = 40.0 / 47.0;

// Field of view in degrees for a lens in millimetres (clamped to 15..1000,
// interpolated in the lens table, scaled by `factor`).
double LensToFov(float lens, double factor = kConverterLensFactor);

// The view a program starts with: camera `cameraIndex` of the model (an
// index outside the model's cameras is clamped into range), or a view from
// (20, 20, 20) at the origin with fov 40 when the model has no camera.
// `factor` is the program's lens factor.
ExportView InitialView(const Model3ds& model, int cameraIndex,
                       double factor = kConverterLensFactor);

// Writes every mesh as a surface line and its faces as smooth triangles
// (with the vertex normals) or, with flatTriangles == 1, as triangles.
// Prints the success message or, when the file cannot be opened, the
// layout's error message. Returns the number of faces written.
int WriteObjectsFile(const Model3ds& model, const char* path, int flatTriangles,
                     ExportLayout layout = ExportLayout::Converter);

// Writes the parameters file in the layout of the calling program.
void WriteParametersFile(const Model3ds& model, const char* path, const ExportView& view,
                         const char* objectsPath, const char* outputName,
                         ExportLayout layout = ExportLayout::Converter);

// True when `name` can stand in a string of the scene language, and so in
// the output_name and include lines of a parameters file: a letter first,
// then letters, digits and '_', '.', ':', '/' or '\\'.
bool SceneLanguageName(const char* name);
