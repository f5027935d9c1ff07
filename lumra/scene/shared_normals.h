// The vertex normals of the smooth triangles, kept once for each bit pattern
// seen within a window of recent ones: a smooth mesh uses every vertex normal
// in about six triangles close together in the file, so a triangle holds
// three 32-bit indices instead of three vectors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumra/scene/record_arena.h"
#include "maths/vector.h"

// The table is kept in chunks of kNormalChunk normals, which never move.
constexpr int kNormalChunkBits = 14;
constexpr std::uint32_t kNormalChunk = std::uint32_t{1} << kNormalChunkBits;

// One scene's table. The chunks are records of the scene, carved from the
// arena Share is given and released with it.
class SharedNormals {
  public:
    SharedNormals();
    // Moving hands the table over; the table moved from is left empty.
    SharedNormals(SharedNormals&& other) noexcept;
    SharedNormals& operator=(SharedNormals&& other) noexcept;
    SharedNormals(const SharedNormals&) = delete;
    SharedNormals& operator=(const SharedNormals&) = delete;
    ~SharedNormals();

    // Puts in indices[k] the index of a normal with exactly the bits of
    // normals[k], for k below n; false when memory is exhausted.
    bool Share(RecordArena& arena, const Vector3* normals, int n, std::uint32_t* indices);

    const Vector3& operator[](std::uint32_t index) const {
        return chunks_[index >> kNormalChunkBits][index & (kNormalChunk - 1)];
    }

  private:
    struct Recent;
    bool Append(RecordArena& arena, const Vector3& normal);

    std::vector<Vector3*> chunks_;
    // The normals looked up last, by hash; made with the first normal.
    std::unique_ptr<Recent[]> recent_;
    std::uint32_t count_ = 0;
};
