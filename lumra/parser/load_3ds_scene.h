// Rendering a 3DS model through a 3DS settings file.
#pragma once

#include <cstdio>

#include "lumra/parser/blocks.h"
#include "lumra/parser/file_opener.h"
#include "lumra/parser/lexer.h"
#include "lumra/scene/scene.h"

struct SceneReader;

// A view fitted to a model's bounds (the model has no camera), kept so that
// it can be framed again once the command line has set the picture's final
// shape.
struct ModelViewFit {
    bool fitted = false;
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
    bool focalPointGiven = false;  // the settings file's focal_point, to focus on again
    Vector3 focalPoint{0, 0, 0};
};

// Reads the 3DS settings file `name`, loads the model it names (any format
// of the model list) and returns the scene built from it, from `settings`
// (the command line's first pass) on: model lights become point lights,
// every face a patch, one model camera the camera. The messages go to `out`,
// the settings file is opened through `files`. A model that cannot be read
// ends the run with status 1, a settings file that cannot be opened, an
// error in it or memory running out with -1. A view fitted to the model's
// bounds is framed for a 4:3 picture and noted in `fit`, if given.
Scene Load3dsScene(const char* name, const Settings& settings, std::FILE* out,
                   ModelViewFit* fit = nullptr, const FileOpener& files = DiskFiles());

// The scene of the model file `path` alone, as a settings file naming only
// the model would make it: a 640 x 480 PNG named after the model, in the
// working folder. Ends the run as Load3dsScene does.
Scene LoadModelScene(const char* path, const Settings& settings, std::FILE* out,
                     ModelViewFit* fit = nullptr, const FileOpener& files = DiskFiles());

// Once the camera's ratio follows the final picture (FitRatio): a fitted
// view is framed again for that ratio, so that the model's box lies within
// 90 % of the picture's half width and half height whatever its shape. A
// ratio of a 4:3 picture keeps the view as loaded. The model's added lights
// stay where they were placed, so every shape shows the model alike.
// Its note goes to `out`.
void FrameFittedView(Scene& scene, const ModelViewFit& fit, std::FILE* out);

// What the 3DS settings block sets besides the Settings and Camera records.
struct Options3ds {
    char modelName[kTokenSize];  // input_name; empty when not given
    SmoothLight lights;          // for every light
    int focalPointGiven;
    Vector3 focalPoint;
    int defaultLights;     // default_lights "yes" (1) or "no" (0): the lights
                           // added to a model without lights
    double creaseDegrees;  // crease_angle: faces meeting at more than this
                           // are not smoothed together (without smoothing groups)
    char upAxis;           // up_axis "x", "y" or "z"; 0: the model's own
};

// Starting values: no model name, no attenuation, sharp shadows, radius and
// samples 0, no focal point, added lights on, crease angle 60 degrees.
Options3ds DefaultOptions3ds();

// Reads the 3DS settings file `name` into the settings and camera of the
// reader's scene and `options`, as Load3dsScene does before it reads the
// model: the output is a TGA named after the file, the camera the model's
// starting one. Ends the run as Load3dsScene does.
void Read3dsSettingsFile(SceneReader& reader, const char* name, Options3ds& options);

// Reads the 3DS settings block (from its `{` to its `}`) into the settings
// and camera of the reader's scene and `options`.
void Parse3dsSettings(SceneReader& reader, SceneFile& file, Options3ds& options);
