// The corners of the triangle records, worked back from what the records
// keep (a face plane and projected edges, or a corner and the inverse of the
// edge matrix), for a kernel that wants vertices.
#pragma once

#include "lumra/scene/records.h"

// Fills the three corners of a record of kind kTriangle, kTexturedTriangle,
// kPatch or kTexturedPatch. Returns false when the record cannot give three
// finite corners (a face the shapes never hit, or one whose numbers
// overflow); such records stay with the caller's own tests.
bool FaceCorners(const Primitive* record, Vector3 corners[3]);
