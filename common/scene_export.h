// Writing a loaded 3DS model as scene files for lumra: the objects file
// (surfaces and triangles) and the parameters file (camera, settings,
// lights and the include of the objects file). Shared by 3ds2lms and
// gl3ds2lms.
#pragma once

#include <cstdio>

#include "common/initial_view.h"
#include "common/material_surface.h"
#include "common/model3ds.h"

// The two programs write the parameters file in their own layout and scale
// the lens table by their own factor.
enum class ExportLayout { Converter, Previewer };

// The writers print their messages on `out`: the success message, the
// warnings, or when the file cannot be opened or written the layout's
// error message.

// Writes every mesh as a surface line and its faces as smooth triangles
// (with their corner normals) or, with flatTriangles == 1, as triangles; a
// face of another material than the one before it gets its surface line.
// Returns the number of faces written, or -1 when the file could not be
// written.
int WriteObjectsFile(std::FILE* out, const Model3ds& model, const char* path, int flatTriangles,
                     ExportLayout layout = ExportLayout::Converter);

// Writes the parameters file in the layout of the calling program. A model
// without lights of its own gets the added lights of DefaultLights, written
// as light blocks after a comment that says so. False when it could not be
// written.
bool WriteParametersFile(std::FILE* out, const Model3ds& model, const char* path,
                         const ExportView& view, const char* objectsPath, const char* outputName,
                         ExportLayout layout = ExportLayout::Converter);

// The files keep six decimals: a model whose largest side is below this has
// its vertices, camera and lights rounded together, and lumra refuses the
// camera once they meet.
inline constexpr double kSmallestWrittenSide = 1e-4;

// True when the model has no bounds or its largest side is at least
// kSmallestWrittenSide; otherwise prints why the model is refused on `out`.
bool CheckModelSize(std::FILE* out, const Model3ds& model);

// Prints on `out` the warning for `faces` faces of `mesh` left out because
// a vertex or a normal is not a finite number.
void WarnNotFinite(std::FILE* out, const Mesh3ds& mesh, int faces);

// True when `name` can stand in a string of the scene language, and so in
// the output_name and include lines of a parameters file: letters, digits
// and '_', '.', ':', '/', '\\', '-', '+'.
bool SceneLanguageName(const char* name);

// Prints a warning on `out` when `name` fails SceneLanguageName.
void WarnIfUnreadableName(std::FILE* out, const char* name);
