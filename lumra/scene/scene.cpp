#include "lumra/scene/scene.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lumra/scene/shared_normals.h"
#include "lumra/scene/texture.h"

Scene scene;
KindFunctions kindFunctions[kKindSlots];

namespace {

// Zero-filled blocks carved front to back. Blocks are mapped straight from
// the system (zero pages, nothing to clear) and asked to be backed by huge
// pages: a mesh of a million triangles then takes a few hundred page faults
// instead of a hundred thousand, and the hierarchy build's walks over the
// records miss the TLB less.
class RecordArena {
  public:
    void* Alloc(std::size_t size, std::size_t align) {
        std::size_t start = (used_ + align - 1) & ~(align - 1);
        if (block_ == nullptr || start + size > capacity_) {
            if (!Grow(size + align)) return nullptr;
            start = (used_ + align - 1) & ~(align - 1);
        }
        used_ = start + size;
        return block_ + start;
    }

    void Release() {
        while (block_ != nullptr) {
            Header header = *reinterpret_cast<Header*>(block_);
            munmap(block_, header.bytes);
            block_ = header.previous;
        }
        used_ = capacity_ = 0;
    }

  private:
    // Each block starts with its header, in the first 64 bytes so that the
    // records behind it keep any alignment up to 64.
    struct Header {
        char* previous;     // the block before this one
        std::size_t bytes;  // mapped size of this block
    };
    static constexpr std::size_t kHeader = 64;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kBlock = 2 * kHugePage;

    bool Grow(std::size_t size) {
        std::size_t bytes = kHeader + (size > kBlock ? size : kBlock);
        bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        // One huge page more than needed, so that the block can start on a
        // huge-page boundary; the ends are returned at once.
        std::size_t mapped = bytes + kHugePage;
        void* raw =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return false;
        auto first = reinterpret_cast<std::uintptr_t>(raw);
        auto start = (first + kHugePage - 1) & ~(kHugePage - 1);
        std::size_t head = start - first;
        if (head != 0) munmap(raw, head);
        if (mapped - head > bytes)
            munmap(reinterpret_cast<char*>(start) + bytes, mapped - head - bytes);
        char* block = reinterpret_cast<char*>(start);
        // Only advice: without huge pages the block works the same.
        madvise(block, bytes, MADV_HUGEPAGE);
        *reinterpret_cast<Header*>(block) = {block_, bytes};
        block_ = block;
        used_ = kHeader;
        capacity_ = bytes;
        return true;
    }

    char* block_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

RecordArena records;
// Node groups and the chunks of shared normals (64-byte aligned) apart from
// the records, so that neither loses room to the other's alignment.
RecordArena groups;
const Surface* lastSurface = nullptr;
// What a shape made without CopySurface reads: all zero.
const Surface noSurface{};

}  // namespace

void ReleaseRecords() {
    scene.primitives = nullptr;
    scene.lights = nullptr;
    records.Release();
    groups.Release();
    ReleaseSharedNormals();
    ReleaseTextures();
    lastSurface = nullptr;
}

const Surface* BlankSurface() { return &noSurface; }

void RegisterKind(int type, IntersectFn intersect, NormalFn normal, PrintFn print,
                  CoordinatesFn coordinates) {
    kindFunctions[type] = {intersect, normal, print, coordinates};
}

void ResetScene() {
    ReleaseRecords();
    std::memset(&scene, 0, sizeof scene);
    scene.SlabNormals[0] = {1, 0, 0};
    scene.SlabNormals[1] = {0, 1, 0};
    scene.SlabNormals[2] = {0, 0, 1};
    scene.leafSize = 4;
    Settings& s = scene.settings;
    s.output_type = kOutputBmp;
    s.aa_type = AntialiasingType::None;
    s.aa_distance = 20;
    s.threadCount = 2;
    s.queueSize = 128;
    s.maxIncludes = kDefaultMaxIncludes;
}

void* AllocRecordBytes(std::size_t size, std::size_t align) {
    return align > 16 ? groups.Alloc(size, align) : records.Alloc(size, align);
}

void NewLight(const Vector3& position, const Color& color, LightType light_type,
              AttenuationType attenuation_type, ShadowType shadow_type, double radius,
              int light_samples, double cos_min, double cos_max, const Vector3& direction) {
    Light* light = AllocRecord<Light>();
    if (light == nullptr) {
        std::printf(" Memory allocation for light failed. Light not added to scene.");
        return;
    }
    light->type = kLight;
    light->lightColor = color;
    light->position = position;
    light->direction = direction;
    // A light written without a target keeps a zero direction instead of
    // non-numbers; only spot lights read it.
    if (direction.x != 0 || direction.y != 0 || direction.z != 0) Normalize(light->direction);
    light->light_type = light_type;
    light->shadow_type = shadow_type;
    light->attenuation_type = attenuation_type;
    light->light_samples = light_samples;
    light->radius = radius;
    light->cos_min = cos_min;
    light->cos_max = cos_max;
    Primitive* record = light;
    ListPush(scene.lights, record);
}

// Records read in a row with the same surface share one copy: a mesh of
// many triangles keeps a single surface instead of one per triangle.
bool CopySurface(Primitive* primitive, const Surface& surface) {
    if (lastSurface == nullptr || std::memcmp(lastSurface, &surface, sizeof surface) != 0) {
        auto* copy = static_cast<Surface*>(AllocRecordBytes(sizeof(Surface)));
        if (copy == nullptr) return false;
        *copy = surface;
        lastSurface = copy;
    }
    primitive->surface = lastSurface;
    return true;
}
