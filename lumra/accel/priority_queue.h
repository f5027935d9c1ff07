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

// Inside the loops a position is kept as its byte offset in the array, so
// that moving to a parent or a child is a shift and every access a plain
// base + offset address.
template <class Record>
inline HeapEntry<Record>& EntryAt(HeapEntry<Record>* heap, std::size_t offset) {
    return *reinterpret_cast<HeapEntry<Record>*>(reinterpret_cast<char*>(heap) + offset);
}

template <class Record>
inline void QueuePush(BasicPriorityQueue<Record>& queue, double key,
                      std::type_identity_t<Record>* record) {
    constexpr std::size_t kStep = sizeof(HeapEntry<Record>);
    static_assert((kStep & (kStep - 1)) == 0);
    const int count = ++queue.count;
    if (count >= queue.size) [[unlikely]]
        QueueOutOfSpace();
    HeapEntry<Record>* heap = queue.entries;
    // Sift up: move parents down until the new key is not strictly below its
    // parent's, then drop the entry into the hole.
    std::size_t hole = static_cast<unsigned>(count) * kStep;
    while (hole > kStep) {
        const std::size_t parent = (hole >> 1) & ~(kStep - 1);
        const HeapEntry<Record>& above = EntryAt(heap, parent);
        if (!(key < above.key)) break;
        EntryAt(heap, hole) = above;
        hole = parent;
    }
    EntryAt(heap, hole).key = key;
    EntryAt(heap, hole).record = record;
}

template <class Record>
inline HeapEntry<Record> QueuePop(BasicPriorityQueue<Record>& queue) {
    constexpr std::size_t kStep = sizeof(HeapEntry<Record>);
    if (queue.count == 0) [[unlikely]]
        QueueEmpty();
    HeapEntry<Record>* heap = queue.entries;
    const int count = --queue.count;
    HeapEntry<Record> result = heap[1];
    HeapEntry<Record> moved = heap[count + 1];
    heap[1] = moved;
    if (count < 2) return result;
    // Sift down: the smaller child moves up (on equal keys the right one)
    // while it is strictly below the moved entry.
    const std::size_t last = static_cast<unsigned>(count) * kStep;
    std::size_t hole = kStep;
    std::size_t child = 2 * kStep;
    while (child <= last) {
        if (child != last && !(EntryAt(heap, child).key < EntryAt(heap, child + kStep).key))
            child += kStep;
        if (moved.key <= EntryAt(heap, child).key) break;
        EntryAt(heap, hole) = EntryAt(heap, child);
        hole = child;
        child = hole << 1;
    }
    EntryAt(heap, hole) = moved;
    return result;
}
