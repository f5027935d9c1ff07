#include "common/model3ds.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

int FuzzReader3ds(const std::uint8_t* data, std::size_t size) {
    static FuzzFile input;
    Model3ds model;
    Load3dsFile(&model, input.Write(data, size), 1);
    // What the converter and previewer do next with every mesh.
    for (const Mesh3ds& mesh : model.meshes) MeshDiffuse(model, mesh);
    return 0;
}
