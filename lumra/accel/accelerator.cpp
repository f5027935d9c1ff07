/*
 * Puts the bounding hierarchy behind the renderer's query interface. Build fills the tree that
 * both ray queries hand to FindNearest and that Walk reads from the root down. Walk reports
 * primitives through Reach and brackets each group's children between Enter and Leave.
 */
#include "lumra/accel/accelerator.h"

#include "lumra/accel/traversal.h"

namespace {

// Shows the children of `group`, each with the box the group keeps of it.
void WalkGroup(const NodeChildren* group, BoxVisitor& visitor) {
    for (int k = 0; k < group->count; ++k) {
        double slabMin[3], slabMax[3];
        for (int axis = 0; axis < 3; ++axis) {
            // Groups store bounds by axis, then child, so one child's box has to be gathered into
            // arrays of its own.
            slabMin[axis] = group->slabMin[axis][k];
            slabMax[axis] = group->slabMax[axis][k];
        }
        const ChildRef child = group->refs[k];
        if (!IsGroup(child)) {
            visitor.Reach(RecordOf(child), slabMin, slabMax);
            continue;
        }
        visitor.Enter(slabMin, slabMax);
        WalkGroup(GroupOf(child), visitor);
        visitor.Leave();
    }
}

}  // namespace

void HierarchyAccelerator::Build(const Scene& scene) { tree_.Build(scene); }

int HierarchyAccelerator::Nearest(const Ray& ray, double limit, FaceHit& hit,
                                  const Primitive* skip) const {
    return FindNearest(tree_, ray, limit, hit, skip);
}

int HierarchyAccelerator::Any(const Ray& ray, double limit, const Primitive* skip) const {
    // Filled by the search, then dropped.
    Hit hit;
    return FindNearest(tree_, ray, limit, hit, skip);
}

bool HierarchyAccelerator::Walk(BoxVisitor& visitor) const {
    const ChildRef root = tree_.Root();
    // An empty tree counts as shown, hence true.
    if (root == 0) return true;
    if (!IsGroup(root)) {
        // A lone primitive has no box of the tree's own.
        const Primitive* record = RecordOf(root);
        visitor.Reach(record, record->slabMin, record->slabMax);
        return true;
    }
    // No group holds the root's box, so the tree supplies it.
    visitor.Enter(tree_.RootMin(), tree_.RootMax());
    WalkGroup(GroupOf(root), visitor);
    visitor.Leave();
    return true;
}
