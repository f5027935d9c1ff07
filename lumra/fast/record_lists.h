// Lists of records tested one by one, each by its own test: the fast
// engine's primitives outside its tree, and the tree's records for a ray it
// cannot take.
#pragma once

#include <vector>

#include "lumra/scene/records.h"

// The nearest hit among `records` but `skip` strictly nearer than `best`:
// 1 when there is one, with the hit in `hit` and its distance in `best`.
template <class HitType>
inline int NearestAmong(const std::vector<const Primitive*>& records, const Ray& ray, double& best,
                        HitType& hit, const Primitive* skip) {
    int found = 0;
    for (const Primitive* record : records) {
        Hit local;
        if (record != skip && Intersect(record, ray, local) != 0 && local.distance < best) {
            hit = local;
            best = local.distance;
            found = 1;
        }
    }
    return found;
}

// The first record but `skip` hit nearer than `limit`, else nullptr.
inline const Primitive* AnyAmong(const std::vector<const Primitive*>& records, const Ray& ray,
                                 double limit, const Primitive* skip) {
    for (const Primitive* record : records) {
        Hit local;
        if (record != skip && Intersect(record, ray, local) != 0 && local.distance < limit)
            return record;
    }
    return nullptr;
}
