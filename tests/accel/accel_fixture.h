// Small stand-in records for the hierarchy and traversal tests: axis-aligned
// blocks whose Intersect reports where the ray enters them, so the tests need
// no real shapes and every distance is exact.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumra/accel/accelerator.h"
#include "lumra/accel/hierarchy.h"
#include "lumra/scene/scene.h"

struct Block : Primitive {
    std::string* name;  // owned by the fixture
};

// Every Intersect call on a block, in call order (single-threaded tests).
extern std::vector<const Primitive*> intersectLog;

int IntersectBlock(const Primitive* primitive, const Ray& ray, Hit& hit);
// The same test without the log (safe on several threads).
int HitBlock(const Primitive* primitive, const Ray& ray, Hit& hit);
// A record whose box the ray may cross but which is never hit (logged): the
// traversal then has to open every box on the ray.
int NeverHit(const Primitive* primitive, const Ray& ray, Hit& hit);

// The kinds of the stand-in records: the logging block (what AddBlock makes),
// and two more the tests may switch a record to, which answer through
// HitBlock or are never hit.
enum TestKind : int { kLoggedBlock = kTexturedPatch + 1, kQuietBlock, kHollowBlock };

class AccelTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A block with the given box, pushed on the scene's list and counted like
    // every constructor does.
    Primitive* AddBlock(const std::string& name, Vector3 low, Vector3 high);
    // A cube of half size `half` around `center`.
    Primitive* AddCube(const std::string& name, Vector3 center, double half);

    // Builds the hierarchy over the scene and queries it.
    void Build() { hierarchy_.Build(scene); }
    int Nearest(const Ray& ray, double limit, Hit& hit, const Primitive* skip) const {
        FaceHit found;
        found = hit;
        const int answer = hierarchy_.Nearest(ray, limit, found, skip);
        hit = found;
        return answer;
    }
    ChildRef Root() const { return hierarchy_.Tree().Root(); }

    static std::string Name(const Primitive* record);
    // A subtree written out: a primitive's name, a node as its children's in
    // child order between parentheses ("((a b) c)"); "" for none.
    static std::string Shape(ChildRef ref);

    // The scene the tests fill and build over, and the hierarchy over it.
    Scene scene;
    HierarchyAccelerator hierarchy_;

  private:
    std::vector<std::string*> names_;
};
