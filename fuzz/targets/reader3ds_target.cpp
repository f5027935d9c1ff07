#include "common/model3ds.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

int FuzzReader3ds(const std::uint8_t* data, std::size_t size) {
    static FuzzFile input;
    Model3ds model;
    Load3dsFile(FuzzMessages(), &model, input.Write(data, size), 1);
    // What the converter and previewer do next with every mesh and face:
    // its colour and its corner normals, which must name stored values.
    volatile float sink = 0;
    for (const Mesh3ds& mesh : model.meshes) {
        MeshDiffuse(model, mesh);
        for (const Face3ds& face : mesh.faces) {
            sink = sink + float(FaceDiffuse(model, mesh, face)[0]);
            for (int k = 0; k < 3; k++) {
                const float* n = CornerNormal(mesh, face, k);
                if (n != nullptr) sink = sink + n[0] + n[1] + n[2];
            }
        }
    }
    return 0;
}
