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
#include "lumra/parser/scene_reader.h"
#include "lumra/parser/shared_parameters.h"
#include "lumra/primitives/face_records.h"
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
             ParserError(*v.reader, " model file expected.",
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
     [](Settings3dsValues&, const Value& v) { ParseLight(*v.reader, *v.file); }},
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
    [](Settings3dsValues& t, const BlockCounts<Settings3dsValues>& counts, SceneReader& reader) {
        const int radii = counts.Of("radius"), samples = counts.Of("light_samples");
        if (t.smooth.shadow_type == ShadowType::Smooth && (radii != 1 || samples != 1))
            ParserError(reader, " Error in lights specifications - missing parameters",
                        CountDetail({{"radius", radii}, {"light_samples", samples}}) +
                            " (shadow_type \"smooth\" needs both)");
        CheckFocus(reader, counts);
        t.options.focalPointGiven = counts.Of("focal_point") > 0;
    }};

}  // namespace

void Parse3dsSettings(SceneReader& reader, SceneFile& file, Options3ds& options) {
    Scene& scene = reader.scene;
    SetSettingsDefaults(scene.settings);
    scene.settings.output_type = kOutputTga;
    Settings3dsValues t{scene.settings, scene.camera, options, options.focalPoint, options.lights};
    ReadBlock(reader, file, kSettings3dsBlock, t);
}

namespace {

// A point light of the model (or an added one) with the settings file's
// shadow and attenuation.
void AddPointLight(SceneReader& reader, const Vector3& position, const Color& color,
                   const Options3ds& options) {
    const SmoothLight& l = options.lights;
    if (!NewLight(reader.scene, position, color, LightType::Point, l.attenuation_type,
                  l.shadow_type, l.radius, l.light_samples, 0, 0, {0, 0, 0}))
        std::fputs(" Memory allocation for light failed. Light not added to scene.", reader.out);
}

// The model's camera or the view fitted to its bounds (InitialView, as in
// 3ds2lms and gl3ds2lms).
ExportView SetModelCamera(SceneReader& reader, const Model3ds& model, const char* path,
                          const Options3ds& options) {
    Camera& camera = reader.scene.camera;
    int& index = reader.scene.settings.camera_index;
    if (!ModelHasCamera(model)) {
        std::fprintf(reader.out, " No camera defined in %s. Using default settings.\n", path);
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
void AddModelLights(SceneReader& reader, const Model3ds& model, const char* path,
                    const Options3ds& options, const ExportView& view) {
    if (model.lights.empty()) std::fprintf(reader.out, " No light defined in %s.\n", path);
    for (const Light3ds& light : model.lights) {
        // As in the converter's scene files: a black or damaged light is
        // left out.
        if (!LightGivesLight(light)) continue;
        AddPointLight(reader, {light.position[0], light.position[1], light.position[2]},
                      {light.color[0], light.color[1], light.color[2]}, options);
    }
    if (ModelHasLights(model) || options.defaultLights == 0) return;
    for (const AddedLight& light : DefaultLights(model, view))
        AddPointLight(reader, light.position, light.color, options);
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
const Texture* PictureTexture(Scene& scene, const Image& picture,
                              std::map<const Image*, const Texture*>& made) {
    auto known = made.find(&picture);
    if (known != made.end()) return known->second;
    Texture* texture = NewTexture(scene);
    if (texture != nullptr &&
        !SetPicture(*texture, picture.width, picture.height, picture.pixels.data()))
        texture = nullptr;
    made[&picture] = texture;
    return texture;
}

// Every face becomes a patch with its corner normals and its material's
// surface; a face drawn with its material's texture also with its corners'
// texture coordinates. Returns false when memory runs out.
bool AddModelPatches(SceneReader& reader, const Model3ds& model) {
    Scene& scene = reader.scene;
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
            double uv[6];
            if (picture != nullptr) {
                texture = PictureTexture(scene, *picture, textures);
                if (texture == nullptr) return false;
                for (int k = 0; k < 3; ++k) CornerTexCoords(mesh, face, k, &uv[2 * k]);
            }
            const Surface surface = ModelSurface(model, FaceMaterial(mesh, face), texture);
            if (KeepsFacesCompact(scene)) {
                if (!AddSmoothFace(scene, pairs, picture != nullptr ? uv : nullptr, surface))
                    return false;
                continue;
            }
            Primitive* patch =
                picture != nullptr ? NewTexturedPatch(scene, pairs, uv) : NewPatch(scene, pairs);
            if (patch == nullptr || !CopySurface(scene, patch, surface)) return false;
        }
        if (notFinite > 0) WarnNotFinite(reader.out, mesh, notFinite);
    }
    return true;
}

// Loads the model and makes it the scene; `label` names the file the
// camera and light notes speak of.
void BuildModelScene(SceneReader& reader, const char* path, const char* label,
                     const Options3ds& options, ModelViewFit* fit) {
    Scene& scene = reader.scene;
    Model3ds model;
    const char up = scene.settings.up_axis != 0 ? scene.settings.up_axis : options.upAxis;
    // The model's own reader has said why it cannot be read.
    if (!reader.files.LoadModel(reader.out, &model, path, 1, up, options.creaseDegrees))
        ExitProgram(1);
    ExportView view = SetModelCamera(reader, model, label, options);
    if (fit != nullptr) {
        *fit = ModelViewFit{};
        fit->fitted = !ModelHasCamera(model) && ModelHasBounds(model);
        std::copy(model.boundsMin, model.boundsMin + 3, fit->boundsMin);
        std::copy(model.boundsMax, model.boundsMax + 3, fit->boundsMax);
        fit->focalPointGiven = options.focalPointGiven != 0;
        fit->focalPoint = options.focalPoint;
    }
    AddModelLights(reader, model, label, options, view);
    PrintModelFraming(reader.out, model, view, scene.settings.camera_index,
                      options.defaultLights == 1);
    if (!AddModelPatches(reader, model) || !FinishFaces(scene)) {
        // A patch that cannot be allocated ends the load; the scene would be
        // missing part of the model.
        ExitProgram(-1, " memory allocation failed\n");
    }
}

}  // namespace

void Read3dsSettingsFile(SceneReader& reader, const char* name, Options3ds& options) {
    Scene& scene = reader.scene;
    Settings& s = scene.settings;
    // The settings file's name without its extension is the default output
    // name; a name too long for the field is cut at its end.
    std::snprintf(s.output_name, sizeof s.output_name, "%s", name);
    StripExtension(s.output_name);

    Camera& camera = scene.camera;
    camera.position = {20, 20, 20};
    camera.look_at = {0, 0, 0};
    SetCameraDefaults(camera, 40);

    std::unique_ptr<SceneFile> file = SceneFile::Open(reader.files, reader.out, name);
    if (!file)
        ExitProgram(-1, std::string("\n 3ds settings file: ") + name + " could no be opened\n");
    reader.lexer.where = {reader.sources.Add(name, kNoLocation), 1, 1, 0};
    Parse3dsSettings(reader, *file, options);
}

Scene Load3dsScene(const char* name, const Settings& settings, std::FILE* out, ModelViewFit* fit,
                   const FileOpener& files) {
    Scene scene;
    scene.settings = settings;
    SceneReader reader(scene, out, files);
    Options3ds options = DefaultOptions3ds();
    Read3dsSettingsFile(reader, name, options);

    // The model is looked for like an included scene file: from the working
    // folder, then next to the settings file.
    if (options.modelName[0] == 0)
        ExitProgram(1, std::string(" Unable to read the model: ") + name + " has no input_name\n");
    const std::string modelPath = FindNextTo(files, options.modelName, name);
    BuildModelScene(reader, modelPath.c_str(), name, options, fit);
    return scene;
}

Scene LoadModelScene(const char* path, const Settings& settings, std::FILE* out, ModelViewFit* fit,
                     const FileOpener& files) {
    Scene scene;
    scene.settings = settings;
    SceneReader reader(scene, out, files);
    Settings& s = scene.settings;
    SetSettingsDefaults(s);
    s.width = 640;
    s.height = 480;
    s.output_type = kOutputPng;
    std::snprintf(s.output_name, sizeof s.output_name, "%s",
                  BaseNameWithoutExtension(path).c_str());
    Camera& camera = scene.camera;
    camera.position = {20, 20, 20};
    camera.look_at = {0, 0, 0};
    SetCameraDefaults(camera, 40);
    BuildModelScene(reader, path, path, DefaultOptions3ds(), fit);
    return scene;
}

void FrameFittedView(Scene& scene, const ModelViewFit& fit, std::FILE* out) {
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
    std::fprintf(out, " View: framed for the %d x %d picture, position <%g %g %g>\n", s.width,
                 s.height, view.position.x, view.position.y, view.position.z);
}
