// Placeholder until the hierarchy lands.
#include "hierarchy.h"
#include "traversal.h"

void BuildHierarchy() {}

int FindNearest(const Ray&, double, Hit&, const Primitive*) { return 0; }
