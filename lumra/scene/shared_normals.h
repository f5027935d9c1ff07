// The vertex normals of the smooth triangles, kept once for each bit pattern
// seen within a window of recent ones: a smooth mesh uses every vertex normal
// in about six triangles close together in the file, so a triangle holds
// three 32-bit indices instead of three vectors.
#pragma once

#include <cstdint>

#include "maths/vector.h"

// The table is kept in chunks of kNormalChunk normals, which never move.
constexpr int kNormalChunkBits = 14;
constexpr std::uint32_t kNormalChunk = std::uint32_t{1} << kNormalChunkBits;
extern Vector3* normalChunks[];

// Puts in indices[k] the index of a normal with exactly the bits of
// normals[k], for k below n; false when memory is exhausted.
bool ShareNormals(const Vector3* normals, int n, std::uint32_t* indices);

inline const Vector3& SharedNormal(std::uint32_t index) {
    return normalChunks[index >> kNormalChunkBits][index & (kNormalChunk - 1)];
}

// Empties the table and forgets the recent normals; the chunks are records,
// released by ReleaseRecords, which calls this.
void ReleaseSharedNormals();
