// The shared fixture of the accel tests (no tests of its own).
#include "accel_fixture.h"

// Stands in for real shapes: a test block's only geometry is its box, and the function registered
// for its kind answers rays with a slab test. SetUp registers the three kinds and empties the
// shared call log, so it has to run before a test traces rays. Blocks go on the scene's list,
// while their names are heap strings that the fixture frees in TearDown.
std::vector<const Primitive*> intersectLog;

int IntersectBlock(const Primitive* primitive, const Ray& ray, Hit& hit) {
    intersectLog.push_back(primitive);
    return HitBlock(primitive, ray, hit);
}

int HitBlock(const Primitive* primitive, const Ray& ray, Hit& hit) {
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    double tNear = -1e30;
    double tFar = 1e30;
    for (int axis = 0; axis < 3; ++axis) {
        if (direction[axis] == 0) {
            // A ray parallel to this slab has no crossing distances, and dividing by zero could
            // give NaN, so only the origin's position decides.
            if (origin[axis] < primitive->slabMin[axis] || origin[axis] > primitive->slabMax[axis])
                return 0;
            continue;
        }
        double t1 = (primitive->slabMin[axis] - origin[axis]) / direction[axis];
        double t2 = (primitive->slabMax[axis] - origin[axis]) / direction[axis];
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
    }
    if (tNear > tFar) return 0;
    // With the origin inside the box the exit counts: from 0 along z, a box from z = -5 to 5 gives
    // tNear -5 and distance 5. A box wholly behind has a negative tFar and is dropped below.
    double t = tNear >= 0.001 ? tNear : tFar;
    if (t < 0.001) return 0;
    hit.distance = t;
    hit.entering = tNear >= 0.001;
    hit.primitive = primitive;
    return 1;
}

int NeverHit(const Primitive* primitive, const Ray&, Hit&) {
    intersectLog.push_back(primitive);
    return 0;
}

void AccelTest::SetUp() {
    RegisterKind(kLoggedBlock, IntersectBlock, nullptr, nullptr);
    RegisterKind(kQuietBlock, HitBlock, nullptr, nullptr);
    RegisterKind(kHollowBlock, NeverHit, nullptr, nullptr);
    intersectLog.clear();
}

void AccelTest::TearDown() {
    for (std::string* name : names_) delete name;
}

Primitive* AccelTest::AddBlock(const std::string& name, Vector3 low, Vector3 high) {
    Block* block = AllocRecord<Block>(scene);
    block->type = kLoggedBlock;
    block->slabMin[0] = low.x;
    block->slabMin[1] = low.y;
    block->slabMin[2] = low.z;
    block->slabMax[0] = high.x;
    block->slabMax[1] = high.y;
    block->slabMax[2] = high.z;
    block->name = new std::string(name);
    names_.push_back(block->name);
    Primitive* record = block;
    ListPush(scene.primitives, record);
    scene.primitiveCount += 1;
    return record;
}

Primitive* AccelTest::AddCube(const std::string& name, Vector3 c, double half) {
    return AddBlock(name, {c.x - half, c.y - half, c.z - half},
                    {c.x + half, c.y + half, c.z + half});
}

std::string AccelTest::Name(const Primitive* record) {
    // The cast holds only for records made by AddBlock; a real shape has no name to read.
    return *static_cast<const Block*>(record)->name;
}

std::string AccelTest::Shape(ChildRef ref) {
    if (ref == 0) return "";
    if (!IsGroup(ref)) return Name(RecordOf(ref));
    const NodeChildren* group = GroupOf(ref);
    std::string shape = "(";
    for (int k = 0; k < group->count; ++k) shape += (k == 0 ? "" : " ") + Shape(group->refs[k]);
    return shape + ")";
}
