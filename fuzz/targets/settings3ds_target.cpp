#include "common/model3ds.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "lumra/parser/load_3ds_scene.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/scene.h"
#include "tests/common/chunk_writer3ds.h"

namespace {

// One mesh, one camera, a point light and a spot light: enough for every
// setting to reach the camera, light and patch code.
FuzzFile& Model() {
    // Runs on the first call only; the file object is never deleted, so its path stays good for
    // later inputs.
    static FuzzFile* file = [] {
        namespace t = test3ds;
        std::string bytes = t::File({
            t::Object("box", {t::TriMesh({t::Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}),
                                          t::Faces({0, 1, 2, 1, 3, 2})})}),
            t::Object("cam", {t::Camera({5, 5, 5, 0, 0, 0, 0, 35})}),
            t::Object("lamp", {t::Light(3, 3, 3, {})}),
            t::Object("spot",
                      {t::Light(-3, 3, 3, {t::Chunk(0x4610, t::Floats({0, 0, 0, 20, 40}))})}),
        });
        auto* made = new FuzzFile;
        made->Write(bytes.data(), bytes.size());
        return made;
    }();
    return *file;
}

// The input as the settings file; whatever model it names is the fixed one,
// read by the 3DS reader as it stands (an up_axis does not turn it).
class SettingsFiles final : public FuzzInputFiles {
  public:
    using FuzzInputFiles::FuzzInputFiles;
    bool LoadModel(std::FILE* out, Model3ds* model, const char*, int computeNormals, char,
                   double creaseDegrees) const override {
        return Load3dsFile(out, model, Model().Path(), computeNormals, creaseDegrees) == 1;
    }
};

}  // namespace

int FuzzSettings3ds(const std::uint8_t* data, std::size_t size) {
    static FuzzFile input;
    input.Write(data, size);
    try {
        Load3dsScene("settings.txt", InitialSettings(), FuzzMessages(), nullptr,
                     SettingsFiles(input));
    } catch (const ProgramExit&) {
    }
    return 0;
}
