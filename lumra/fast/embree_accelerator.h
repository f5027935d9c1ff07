// The fast engine's ray kernel: the shapes (and the faces of a scene with no
// more faces than other shapes) in a tree of its own (shape_tree.h), the
// faces of a mesh in Embree 3's hierarchy, infinite planes tested on every
// ray. Every candidate is decided by the shapes' own double-precision tests,
// so the hit that shading sees is the one the exact engine computes for
// that primitive.
#pragma once

#include <memory>

#include "lumra/accel/accelerator.h"

// An accelerator over scene.primitives and scene.faces, built by
// Build(scene) beside them (both are left as they are). A failure to start
// Embree or to build ends the run with a message and status 1.
std::unique_ptr<Accelerator> MakeEmbreeAccelerator();
