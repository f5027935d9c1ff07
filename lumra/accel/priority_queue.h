// The min-heap of boxes that FindNearest opens nearest first.
#pragma once

#include <cstddef>
#include <type_traits>

#include "lumra/scene/scene.h"

// One queued box. The heap itself only looks at the key; what `record`
// points to (a Primitive, or the traversal's copy of a child's box) is up to
// the caller.
template <class Record>
struct HeapEntry {
    double key;      // distance at which the ray enters the record's box
    Record* record;  // a bounding node or a primitive
};
using QueueEntry = HeapEntry<Primitive>;

// A complete binary tree stored in `entries`, indexed from 1 (entry 0 is not
// used). A push that would make `count` reach `size` ends the run, so at most
// size - 1 entries are ever held; `entries` has room for `size` entries.
template <class Record>
struct BasicPriorityQueue {
    HeapEntry<Record>* entries;
    int count;
    int size;
};
using PriorityQueue = BasicPriorityQueue<Primitive>;

// The fatal ends of the queue; they print their message and end the whole
// process with status 1 from whichever thread calls them.
[[noreturn]] void QueueOutOfMemory();
[[noreturn]] void QueueOutOfSpace();
[[noreturn]] void QueueEmpty();

// The positions are pointer-sized inside the loops, so that indexing the
// array needs no widening at every level.
template <class Record>
inline void QueuePush(BasicPriorityQueue<Record>& queue, double key,
                      std::type_identity_t<Record>* record) {
    const int count = ++queue.count;
    if (count >= queue.size) [[unlikely]]
        QueueOutOfSpace();
    HeapEntry<Record>* heap = queue.entries;
    // Sift up: move parents down until the new key is not strictly below its
    // parent's, then drop the entry into the hole.
    std::size_t index = static_cast<unsigned>(count);
    while (index > 1) {
        const std::size_t parent = index >> 1;
        if (!(key < heap[parent].key)) break;
        heap[index] = heap[parent];
        index = parent;
    }
    heap[index].key = key;
    heap[index].record = record;
}

template <class Record>
inline HeapEntry<Record> QueuePop(BasicPriorityQueue<Record>& queue) {
    if (queue.count == 0) [[unlikely]]
        QueueEmpty();
    HeapEntry<Record>* heap = queue.entries;
    const std::size_t count = static_cast<unsigned>(queue.count) - 1;
    HeapEntry<Record> result = heap[1];
    HeapEntry<Record> moved = heap[count + 1];
    queue.count = static_cast<int>(count);
    heap[1] = moved;
    if (count < 2) return result;
    // Sift down: the smaller child moves up (on equal keys the right one)
    // while it is strictly below the moved entry.
    std::size_t index = 1;
    std::size_t child = 2;
    while (child <= count) {
        if (child != count && !(heap[child].key < heap[child + 1].key)) ++child;
        if (moved.key <= heap[child].key) break;
        heap[index] = heap[child];
        index = child;
        child = index << 1;
    }
    heap[index] = moved;
    return result;
}
