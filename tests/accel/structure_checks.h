// Checks that hold for any structure behind the accelerator interface, made
// through Accelerator::Walk and the scene it was built over: every box holds
// its children's, every primitive of the list is reached exactly once, and
// the build leaves the list as it was.
#pragma once

#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lumra/accel/accelerator.h"
#include "lumra/scene/scene.h"

// What a walk over a structure found.
struct WalkReport {
    bool walked = false;                      // false: the structure shows no boxes
    std::map<const Primitive*, int> reached;  // how often each primitive was reached
    int nodes = 0;
    int fewestChildren = INT_MAX;  // over the nodes
    int mostChildren = 0;
    int faults = 0;  // boxes that do not hold what lies under them
    std::string firstFault;
};

// Whether a box holds another. An extent of the inner box that is not a
// number is passed over, as the build passes over it.
inline bool Holds(const double* outerMin, const double* outerMax, const double* innerMin,
                  const double* innerMax) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isnan(innerMin[axis]) && !(outerMin[axis] <= innerMin[axis])) return false;
        if (!std::isnan(innerMax[axis]) && !(outerMax[axis] >= innerMax[axis])) return false;
    }
    return true;
}

class StructureWalker final : public BoxVisitor {
  public:
    explicit StructureWalker(WalkReport& report) : report_(report) {}

    void Enter(const double* slabMin, const double* slabMax) override {
        Child(slabMin, slabMax, "a node");
        ++report_.nodes;
        open_.push_back(
            {{slabMin[0], slabMin[1], slabMin[2]}, {slabMax[0], slabMax[1], slabMax[2]}});
    }
    void Leave() override {
        const int children = open_.back().children;
        if (children < report_.fewestChildren) report_.fewestChildren = children;
        if (children > report_.mostChildren) report_.mostChildren = children;
        open_.pop_back();
    }
    void Reach(const Primitive* primitive, const double* slabMin, const double* slabMax) override {
        Child(slabMin, slabMax, "a primitive");
        ++report_.reached[primitive];
        if (!Holds(slabMin, slabMax, primitive->slabMin, primitive->slabMax))
            Fault("the box kept for a primitive misses part of the primitive's own");
    }

  private:
    struct Open {
        double slabMin[3], slabMax[3];
        int children = 0;
    };

    // Counts a child of the innermost open node, whose box must hold it.
    void Child(const double* slabMin, const double* slabMax, const char* what) {
        if (open_.empty()) return;
        Open& parent = open_.back();
        ++parent.children;
        if (!Holds(parent.slabMin, parent.slabMax, slabMin, slabMax))
            Fault(std::string("a node's box misses part of ") + what + " under it, at depth " +
                  std::to_string(open_.size()));
    }
    void Fault(const std::string& what) {
        if (report_.faults++ == 0) report_.firstFault = what;
    }

    WalkReport& report_;
    std::vector<Open> open_;
};

inline WalkReport WalkStructure(const Accelerator& accelerator) {
    WalkReport report;
    StructureWalker walker(report);
    report.walked = accelerator.Walk(walker);
    return report;
}

// The records on the scene's list, in list order.
inline std::vector<const Primitive*> ListRecords(const Scene& scene) {
    std::vector<const Primitive*> records;
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next) records.push_back(p);
    return records;
}

// Whether the walk reached every record of the list once and nothing else.
inline bool ReachesEveryRecordOnce(const WalkReport& report, const Scene& scene) {
    std::map<const Primitive*, int> expected;
    for (const Primitive* p : ListRecords(scene)) expected[p] = 1;
    return report.reached == expected;
}

// The scene's list as a build must leave it: the records in list order with
// their heads (link, kind, box, surface) byte for byte, the count and the
// lights.
struct ListSnapshot {
    std::vector<const Primitive*> records;
    std::vector<std::string> heads;
    int count = 0;
    const Primitive* lights = nullptr;
    bool operator==(const ListSnapshot&) const = default;
};

inline ListSnapshot SnapshotList(const Scene& scene) {
    ListSnapshot snapshot;
    snapshot.records = ListRecords(scene);
    for (const Primitive* p : snapshot.records)
        snapshot.heads.emplace_back(reinterpret_cast<const char*>(p), sizeof(Primitive));
    snapshot.count = scene.primitiveCount;
    snapshot.lights = scene.lights;
    return snapshot;
}
