// The min-heap of boxes that FindNearest opens nearest first.
#pragma once

#include "lumra/driver/scene.h"

struct QueueEntry {
    double key;         // distance at which the ray enters the record's box
    Primitive* record;  // a bounding node or a primitive
};

// A complete binary tree stored in `entries`, indexed from 1 (entry 0 is not
// used). A push that would make `count` reach `size` ends the run, so at most
// size - 1 entries are ever held; `entries` has room for `size` entries.
struct PriorityQueue {
    QueueEntry* entries;
    int count;
    int size;
};

// The fatal ends of the queue; they print their message and end the whole
// process with status 1 from whichever thread calls them.
[[noreturn]] void QueueOutOfMemory();
[[noreturn]] void QueueOutOfSpace();
[[noreturn]] void QueueEmpty();

inline void QueuePush(PriorityQueue& queue, double key, Primitive* record) {
    int index = ++queue.count;
    if (index >= queue.size) [[unlikely]]
        QueueOutOfSpace();
    QueueEntry* heap = queue.entries;
    // Sift up: move parents down until the new key is not strictly below its
    // parent's, then drop the entry into the hole.
    while (index > 1) {
        int parent = index >> 1;
        if (!(key < heap[parent].key)) break;
        heap[index] = heap[parent];
        index = parent;
    }
    heap[index].key = key;
    heap[index].record = record;
}

inline QueueEntry QueuePop(PriorityQueue& queue) {
    if (queue.count == 0) [[unlikely]]
        QueueEmpty();
    QueueEntry* heap = queue.entries;
    QueueEntry result = heap[1];
    QueueEntry moved = heap[queue.count];
    int count = --queue.count;
    heap[1] = moved;
    if (count < 2) return result;
    // Sift down: the smaller child moves up (on equal keys the right one)
    // while it is strictly below the moved entry.
    int index = 1;
    int child = 2;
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
