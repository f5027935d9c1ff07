// The 3DS render mode: a settings block names a 3DS model, which becomes
// the scene.
#include "lumra/parser/load_3ds_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "common/default_lights.h"
#include "common/file_names.h"
#include "common/initial_view.h"
#include "common/material_surface.h"
#include "common/model3ds.h"
#include "common/model_file.h"
#include "common/model_textures.h"
#include "common/scene_export.h"
#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/parser/shared_parameters.h"
#include "lumra/primitives/primitives.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/texture.h"

Options3ds DefaultOptions3ds() {
    Options3ds options{};
    options.modelName[0] = 0;
    options.lights = {AttenuationType::None, ShadowType::Sharp, 0, 0};
    options.focalPointGiven = 0;
    options.focalPoint = {0, 0, 0};
    options.defaultLights = 1;
    options.creaseDegrees = kDefaultCreaseDegrees;
    options.upAxis = 0;
    return options;
}

namespace {

const EnumWord kUpAxisWords[3] = {{"x", 'x'}, {"y", 'y'}, {"z", 'z'}};

struct Settings3dsValues {
    Settings& settings;
    Camera& camera;
    Options3ds& options;
    Vector3& focalPoint;
    SmoothLight& smooth;
};
constexpr Parameter<Settings3dsValues> kSettings3dsRows[] = {
    {"input_name", kKwInputName, ValueKind::String, Presence::Optional,
     [](Settings3dsValues& t, const Value& v) {
         // A model format by its extension, in any case.
         if (!IsModelFile(v.string))
             ParserError(" model file expected.",
                         std::string(" found '") + v.string + "' (formats: " + kModelFormats + ")");
         CopyFileName(t.options.modelName, sizeof t.options.modelName, v.string);
     }},
    {"output_type", kKwOutputType, ValueKind::Enumeration, Presence::Optional,
     [](Settings3dsValues& t, const Value& v) { t.settings.output_type = v.code; }, nullptr,
     " invalid output file type specified", kOutputTypes},
    {"output_name", kKwOutputName, ValueKind::String, Presence::Optional,
     [](Settings3dsValues& t, const Value& v) {
         CopyFileName(t.settings.output_name, sizeof t.settings.output_name, v.string);
     }},
    {"camera_index", kKwCameraIndex, ValueKind::Integer, Presence::Optional,
     [](Settings3dsValues& t, const Value& v) { t.settings.camera_index = v.integer; }},
    // A light of the settings file's own, besides the model's.
    {"light", kKwLight, ValueKind::Own, Presence::Optional,
     [](Settings3dsValues&, const Value& v) { ParseLight(*v.file); }},
    // Plain words, so the keyword table stays that of the scene language.
    {"default_lights", kTokenWord, ValueKind::Enumeration, Presence::Optional,
     [](Settings3dsValues& t, const Value& v) { t.options.defaultLights = v.code; }, nullptr,
     " default_lights must be either 'yes' or 'no'", kJitterWords},
    {"crease_angle", kTokenWord, ValueKind::Decimal, Presence::Optional,
     [](Settings3dsValues& t, const Value& v) { t.options.creaseDegrees = v.decimal; },
     [](const Value& v) { return v.decimal >= 0 && v.decimal <= 180; },
     " crease_angle must be from 0 to 180 degrees"},
    {"up_axis", kTokenWord, ValueKind::Enumeration, Presence::Optional,
     [](Settings3dsValues& t, const Value& v) { t.options.upAxis = char(v.code); }, nullptr,
     " up_axis must be either 'x', 'y' or 'z'", kUpAxisWords},
};
// `samples` is not taken here: the block has both kinds of samples.
constexpr BlockTable<Settings3dsValues> kSettings3dsBlock{
    {kSettings3dsRows, kRenderSettingParameters<Settings3dsValues>,
     kFocusParameters<Settings3dsValues, 0>, kSmoothLightParameters<Settings3dsValues, 0>},
    " Unkown parameter in 3ds settings structure",
    nullptr,
    nullptr,
    [](Settings3dsValues& t, const BlockCounts<Settings3dsValues>& counts) {
        const int radii = counts.Of("radius"), samples = counts.Of("light_samples");
        if (t.smooth.shadow_type == ShadowType::Smooth && (radii != 1 || samples != 1))
            ParserError(" Error in lights specifications - missing parameters",
                        CountDetail({{"radius", radii}, {"light_samples", samples}}) +
                            " (shadow_type \"smooth\" needs both)");
        CheckFocus(counts);
        t.options.focalPointGiven = counts.Of("focal_point") > 0;
    }};

}  // namespace

void Parse3dsSettings(SceneFile& file, Options3ds& options) {
    SetSettingsDefaults();
    scene.settings.output_type = kOutputTga;
    Settings3dsValues t{scene.settings, scene.camera, options, options.focalPoint, options.lights};
    ReadBlock(file, kSettings3dsBlock, t);
}

namespace {

// The model's camera or the view fitted to its bounds (InitialView, as in
// 3ds2lms and gl3ds2lms).
ExportView SetModelCamera(const Model3ds& model, const char* path, const Options3ds& options) {
    Camera& camera = scene.camera;
    int& index = scene.settings.camera_index;
    if (!ModelHasCamera(model)) {
        std::printf(" No camera defined in %s. Using default settings.\n", path);
    } else {
        int cameras = std::min(model.cameraCount, static_cast<int>(model.cameras.size()));
        if (index >= cameras) index = cameras - 1;
        if (index < 0) index = 0;
    }
    ExportView view = InitialView(model, index, kConverterLensFactor);
    camera.position = view.position;
    camera.look_at = view.lookAt;
    camera.half_fov = HalfAngle(view.fov);
    if (options.focalPointGiven) FocusOn(camera, options.focalPoint);
    return view;
}

// The model's lights or, when it has none, the added ones placed from
// `view` (unless the settings file switched them off).
void AddModelLights(const Model3ds& model, const char* path, const Options3ds& options,
                    const ExportView& view) {
    if (model.lights.empty()) std::printf(" No light defined in %s.\n", path);
    for (const Light3ds& light : model.lights) {
        // As in the converter's scene files: a black or damaged light is
        // left out.
        if (!LightGivesLight(light)) continue;
        NewLight({light.position[0], light.position[1], light.position[2]},
                 {light.color[0], light.color[1], light.color[2]}, LightType::Point,
                 options.lights.attenuation_type, options.lights.shadow_type, options.lights.radius,
                 options.lights.light_samples, 0, 0, {0, 0, 0});
    }
    if (ModelHasLights(model) || options.defaultLights == 0) return;
    for (const AddedLight& light : DefaultLights(model, view)) {
        NewLight(light.position, light.color, LightType::Point, options.lights.attenuation_type,
                 options.lights.shadow_type, options.lights.radius, options.lights.light_samples, 0,
                 0, {0, 0, 0});
    }
}

// The surface of a material, as the converter writes it, with `texture`
// when the face is drawn with one.
Surface ModelSurface(const Model3ds& model, int material, const Texture* texture) {
    const MaterialSurfaceValues values = MaterialSurface(model, material, texture != nullptr);
    Surface surface{};
    surface.texture = texture;
    surface.texture_scale = 1;
    surface.color = values.color;
    surface.ambient = values.ambient;
    surface.diffuse = values.diffuse;
    surface.specular = values.specular;
    surface.roughness = values.roughness;
    return surface;
}

// The texture of a picture the model holds in memory, made once for all
// the faces drawn with it; nullptr when memory runs out.
const Texture* PictureTexture(const Image& picture, std::map<const Image*, const Texture*>& made) {
    auto known = made.find(&picture);
    if (known != made.end()) return known->second;
    Texture* texture = NewTexture();
    if (texture != nullptr &&
        !SetPicture(*texture, picture.width, picture.height, picture.pixels.data()))
        texture = nullptr;
    made[&picture] = texture;
    return texture;
}

// Every face becomes a patch with its corner normals and its material's
// surface; a face drawn with its material's texture also with its corners'
// texture coordinates. Returns false when memory runs out.
bool AddModelPatches(const Model3ds& model) {
    Vector3 pairs[6];
    std::map<const Image*, const Texture*> textures;
    for (const Mesh3ds& mesh : model.meshes) {
        std::size_t vertices = mesh.vertices.size() / 3;
        bool normals = mesh.normals.size() >= vertices * 3;
        int notFinite = 0;
        for (const Face3ds& face : mesh.faces) {
            // The reader keeps only faces inside the vertex array; check
            // again rather than read past it.
            if (!normals || face.index[0] >= vertices || face.index[1] >= vertices ||
                face.index[2] >= vertices)
                continue;
            if (!FaceIsFinite(mesh, face)) {
                ++notFinite;
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const float* v = &mesh.vertices[3 * face.index[k]];
                const float* n = CornerNormal(mesh, face, k);
                pairs[2 * k] = {v[0], v[1], v[2]};
                pairs[2 * k + 1] = {n[0], n[1], n[2]};
            }
            const Image* picture = FacePicture(model, mesh, face);
            const Texture* texture = nullptr;
            Primitive* patch;
            if (picture != nullptr) {
                texture = PictureTexture(*picture, textures);
                if (texture == nullptr) return false;
                double uv[6];
                for (int k = 0; k < 3; ++k) CornerTexCoords(mesh, face, k, &uv[2 * k]);
                patch = NewTexturedPatch(pairs, uv);
            } else {
                patch = NewPatch(pairs);
            }
            if (patch == nullptr) return false;
            if (!CopySurface(patch, ModelSurface(model, FaceMaterial(mesh, face), texture)))
                return false;
        }
        if (notFinite > 0) WarnNotFinite(stdout, mesh, notFinite);
    }
    return true;
}

// Loads the model and makes it the scene; `label` names the file the
// camera and light notes speak of.
int BuildModelScene(const char* path, const char* label, const Options3ds& options,
                    ModelViewFit* fit) {
    Model3ds model;
    const char up = scene.settings.up_axis != 0 ? scene.settings.up_axis : options.upAxis;
    if (!LoadModelFile(stdout, &model, path, 1, up, options.creaseDegrees)) return 1;
    ExportView view = SetModelCamera(model, label, options);
    if (fit != nullptr) {
        *fit = ModelViewFit{};
        fit->fitted = !ModelHasCamera(model) && ModelHasBounds(model);
        std::copy(model.boundsMin, model.boundsMin + 3, fit->boundsMin);
        std::copy(model.boundsMax, model.boundsMax + 3, fit->boundsMax);
        fit->focalPointGiven = options.focalPointGiven != 0;
        fit->focalPoint = options.focalPoint;
    }
    AddModelLights(model, label, options, view);
    PrintModelFraming(stdout, model, view, scene.settings.camera_index, options.defaultLights == 1);
    if (!AddModelPatches(model)) {
        // A patch that cannot be allocated ends the load; the scene would be
        // missing part of the model.
        std::printf(" memory allocation failed\n");
        return -1;
    }
    return 0;
}

}  // namespace

int Load3dsScene(const char* name, ModelViewFit* fit) {
    Settings& s = scene.settings;
    // The settings file's name without its extension is the default output
    // name; a name too long for the field is cut at its end.
    std::snprintf(s.output_name, sizeof s.output_name, "%s", name);
    StripExtension(s.output_name);

    Camera& camera = scene.camera;
    camera.position = {20, 20, 20};
    camera.look_at = {0, 0, 0};
    SetCameraDefaults(camera, 40);
    Options3ds options = DefaultOptions3ds();

    {
        std::unique_ptr<SceneFile> file(SceneFile::Open(name));
        if (!file) {
            std::printf("\n 3ds settings file: %s could no be opened\n", name);
            ExitProgram(-1);
        }
        ResetSourceFiles();
        lexer.where = {AddSourceFile(name, kNoLocation), 1, 1, 0};
        Parse3dsSettings(*file, options);
    }

    // The model is looked for like an included scene file: from the working
    // folder, then next to the settings file.
    if (options.modelName[0] == 0) {
        std::printf(" Unable to read the model: %s has no input_name\n", name);
        return 1;
    }
    const std::string modelPath = FindNextTo(options.modelName, name);
    return BuildModelScene(modelPath.c_str(), name, options, fit);
}

int LoadModelScene(const char* path, ModelViewFit* fit) {
    Settings& s = scene.settings;
    SetSettingsDefaults();
    s.width = 640;
    s.height = 480;
    s.output_type = kOutputPng;
    std::snprintf(s.output_name, sizeof s.output_name, "%s",
                  BaseNameWithoutExtension(path).c_str());
    Camera& camera = scene.camera;
    camera.position = {20, 20, 20};
    camera.look_at = {0, 0, 0};
    SetCameraDefaults(camera, 40);
    return BuildModelScene(path, path, DefaultOptions3ds(), fit);
}

void FrameFittedView(const ModelViewFit& fit) {
    Camera& camera = scene.camera;
    // Ratios this close frame alike; keeping the loaded view keeps a 4:3
    // picture as it always was.
    if (!fit.fitted || !(camera.ratio > 0) || std::fabs(camera.ratio - kFramingRatio) < 1e-4)
        return;
    ExportView view = FitViewToBounds(fit.boundsMin, fit.boundsMax, camera.ratio);
    camera.position = view.position;
    camera.look_at = view.lookAt;
    if (fit.focalPointGiven) FocusOn(camera, fit.focalPoint);
    const Settings& s = scene.settings;
    std::printf(" View: framed for the %d x %d picture, position <%g %g %g>\n", s.width, s.height,
                view.position.x, view.position.y, view.position.z);
}
