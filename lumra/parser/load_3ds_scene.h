// Rendering a 3DS model through a 3DS settings file.
#pragma once

#include "lumra/parser/blocks.h"
#include "lumra/parser/lexer.h"
#include "lumra/scene/scene.h"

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
// of the model list) and builds the scene from it: model lights become point
// lights, every face a patch, one model camera the camera. Returns 0 on
// success, 1 when the model cannot be read, -1 when memory runs out. Errors
// in the settings file end the run through ParserError. A view fitted to the
// model's bounds is framed for a 4:3 picture and noted in `fit`, if given.
int Load3dsScene(Scene& scene, const char* name, ModelViewFit* fit = nullptr);

// Builds the scene from the model file `path` alone, as a settings file
// naming only the model would: a 640 x 480 PNG named after the model, in the
// working folder. Returns as Load3dsScene.
int LoadModelScene(Scene& scene, const char* path, ModelViewFit* fit = nullptr);

// Once the camera's ratio follows the final picture (FitRatio): a fitted
// view is framed again for that ratio, so that the model's box lies within
// 90 % of the picture's half width and half height whatever its shape. A
// ratio of a 4:3 picture keeps the view as loaded. The model's added lights
// stay where they were placed, so every shape shows the model alike.
void FrameFittedView(Scene& scene, const ModelViewFit& fit);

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

// Reads the 3DS settings block (from its `{` to its `}`) into
// the settings and camera of the scene being loaded and `options`.
void Parse3dsSettings(SceneFile& file, Options3ds& options);
