// Small stand-in records for the hierarchy and traversal tests: axis-aligned
// blocks whose Intersect reports where the ray enters them, so the tests need
// no real shapes and every distance is exact.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

    // A block with the given box, pushed on scene.primitives and counted like
    // every constructor does.
    Primitive* AddBlock(const std::string& name, Vector3 low, Vector3 high);
    // A cube of half size `half` around `center`.
    Primitive* AddCube(const std::string& name, Vector3 center, double half);

    static std::string Name(const Primitive* record);
    // The names of a node's children in list order ("" for nodes).
    static std::vector<std::string> ChildNames(const Primitive* node);
    static std::vector<const Primitive*> Children(const Primitive* node);

    Scene scene;
    UseRenderScene useScene{scene};

  private:
    std::vector<std::string*> names_;
};
