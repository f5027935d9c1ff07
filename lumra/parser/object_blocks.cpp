// The object blocks: each block's table reads and checks its parameters,
// then the block builds the primitive, gives it the current surface and
// counts it.
#include <cstdlib>
#include <string>
#include <utility>

#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/parser/parameter_table.h"
#include "lumra/primitives/face_records.h"
#include "lumra/primitives/primitives.h"

namespace {

// Reports through ParserError, so running out of memory ends a block the same way as the failed
// checks below. Callers count on it not returning: the code after a call uses the pointer without
// testing it again.
[[noreturn]] void AllocationFailed(const SceneReader& reader) {
    ParserError(reader, " memory allocation failed");
}

// Gives a new primitive the current surface and counts it; a constructor
// that could not allocate ends the run.
void Finish(SceneReader& reader, Primitive* primitive, int& count) {
    // The null test comes first because the pointer goes straight into CopySurface.
    if (primitive == nullptr) AllocationFailed(reader);
    if (!CopySurface(reader.scene, primitive, reader.loader.surface)) AllocationFailed(reader);
    // Raised last, so only a primitive that also got its surface is counted. `count` is a
    // reference to one of the fields of reader.loader.counts, chosen by the calling block.
    ++count;
}

// A malloc'd vertex array that is freed unless a constructor took it over,
// so an error exit leaves nothing behind. `data` stays null when the array
// cannot be allocated.
struct VertexArray {
    // Null has two meanings here: nothing allocated, or the array already handed over by Release.
    Vector3* data = nullptr;
    VertexArray() = default;
    explicit VertexArray(std::size_t count) { Allocate(count); }
    // A copy would hold the same pointer, and both destructors would free it.
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;
    // Freeing null does nothing, so this holds after Release and after a failed Allocate alike.
    // Memory from malloc must go back through free, not delete.
    ~VertexArray() { std::free(data); }
    // For an array that holds nothing yet: `data` is overwritten without freeing an earlier block.
    // The elements are left unset until the vertex rows store into them, which is why the blocks
    // check the number read before they build anything.
    bool Allocate(std::size_t count) {
        data = static_cast<Vector3*>(std::malloc(count * sizeof(Vector3)));
        return data != nullptr;
    }
    // Hands the array to the caller and clears `data`, so the destructor no longer frees it. Call
    // it only when passing the array to a constructor that takes it over.
    Vector3* Release() {
        Vector3* taken = data;
        data = nullptr;
        return taken;
    }
};

// The texture coordinates of a face's vertices, given with `uv U V`.
struct FaceUv {
    // Pairs in vertex order: U of vertex i at 2 * i, V at 2 * i + 1. Only the first 2 * count
    // entries are set, so the array is passed on only when count is 3.
    double uv[6];
    int count = 0;

    // Appends one pair without a bounds test; the `before` hooks of the uv rows keep count below
    // 3. The second uv, for example, arrives with count 1 and fills uv[2] and uv[3].
    void Store(const Value& value) {
        uv[2 * count] = value.decimals[0];
        uv[2 * count + 1] = value.decimals[1];
        ++count;
    }
};

// Before a uv: a face has three at most.
void CheckUvRoom(const SceneReader& reader, const FaceUv& uv) {
    // A fourth pair would be written to uv[6] and uv[7], past the end of the array.
    if (uv.count == 3) ParserError(reader, " Too many uv in a face");
}

// Either every vertex of a face has uv or none.
void CheckUvCount(const SceneReader& reader, int count, const char* structure) {
    // Run once the block has been read, when the count is final. One or two pairs end the parse,
    // so the code that builds the face needs to tell only 0 from 3.
    if (count != 0 && count != 3)
        ParserError(reader, (std::string(" uv on some vertices only in ") + structure +
                             " structure (give all three or none)")
                                .c_str());
}

// ---- sphere

struct SphereValues {
    Vector3 center{};
    double radius = 0;
};
// The radius row carries its own test, which returns true for an accepted value: 0.5 passes, while
// 0 and -1 give the message.
constexpr Parameter<SphereValues> kSphereRows[] = {
    {"center", kKwCenter, ValueKind::Vector, Presence::Required,
     [](SphereValues& t, const Value& v) { t.center = v.vector; }},
    {"radius", kKwRadius, ValueKind::Decimal, Presence::Required,
     [](SphereValues& t, const Value& v) { t.radius = v.decimal; },
     [](const Value& v) { return !(v.decimal <= 0); }, " sphere radius must be greater than 0"},
};
constexpr BlockTable<SphereValues> kSphereBlock{{kSphereRows},
                                                " Unkown parameter in sphere structure",
                                                " error in sphere structure declaration"};

// ---- cylinder and cone

struct ConeValues {
    // Shared by both blocks, since a cylinder is built as a cone whose two radii are equal.
    Vector3 base{}, cap{};
    double baseRadius = 0, capRadius = 0;
};
// The single radius is stored in both fields, so NewCone can be called as for a cone.
constexpr Parameter<ConeValues> kCylinderRows[] = {
    {"base", kKwBase, ValueKind::Vector, Presence::Required,
     [](ConeValues& t, const Value& v) { t.base = v.vector; }},
    {"cap", kKwCap, ValueKind::Vector, Presence::Required,
     [](ConeValues& t, const Value& v) { t.cap = v.vector; }},
    {"radius", kKwRadius, ValueKind::Decimal, Presence::Required,
     [](ConeValues& t, const Value& v) { t.baseRadius = t.capRadius = v.decimal; }},
};
constexpr BlockTable<ConeValues> kCylinderBlock{
    {kCylinderRows},
    " Unkown parameter in cylinder structure",
    " error in cylinder structure declaration",
    nullptr,
    [](ConeValues& t, const auto&, SceneReader& reader) {
        // The cap radius holds the same value, so one test covers both ends.
        if (t.baseRadius <= 0) ParserError(reader, " radius cannot be null or negative");
    }};

constexpr Parameter<ConeValues> kConeRows[] = {
    {"base", kKwBase, ValueKind::Vector, Presence::Required,
     [](ConeValues& t, const Value& v) { t.base = v.vector; }},
    {"cap", kKwCap, ValueKind::Vector, Presence::Required,
     [](ConeValues& t, const Value& v) { t.cap = v.vector; }},
    {"base_radius", kKwBaseRadius, ValueKind::Decimal, Presence::Required,
     [](ConeValues& t, const Value& v) { t.baseRadius = v.decimal; }},
    {"cap_radius", kKwCapRadius, ValueKind::Decimal, Presence::Required,
     [](ConeValues& t, const Value& v) { t.capRadius = v.decimal; }},
};
constexpr BlockTable<ConeValues> kConeBlock{
    {kConeRows},
    " Unkown parameter in cone structure",
    " Error in cone structure",
    nullptr,
    [](ConeValues& t, const auto&, SceneReader& reader) {
        // One radius of 0 is accepted and gives a pointed cone: 1 and 0 pass, 0 and 0 do not.
        if (t.baseRadius == 0 && t.capRadius == 0)
            ParserError(reader, " base radius and cap radius cannot be both null");
        if (t.baseRadius < 0 || t.capRadius < 0)
            ParserError(reader, " base radius or cap radius cannot be negative");
    }};

// ---- plane

struct PlaneValues {
    Vector3 normal{};
    double distance = 0;
};
constexpr Parameter<PlaneValues> kPlaneRows[] = {
    {"normal", kKwNormal, ValueKind::Vector, Presence::Required,
     [](PlaneValues& t, const Value& v) { t.normal = v.vector; }},
    {"distance", kKwDistance, ValueKind::Decimal, Presence::Required,
     [](PlaneValues& t, const Value& v) { t.distance = v.decimal; }},
};
constexpr BlockTable<PlaneValues> kPlaneBlock{
    {kPlaneRows},
    " Unkown parameter in plane structure",
    " error in plane structure declaration",
    nullptr,
    [](PlaneValues& t, const auto&, SceneReader& reader) {
        // Only the exact zero vector, which has no direction, is refused. Any other length is
        // accepted and passed on as written, without normalizing it here.
        if (t.normal.x == 0 && t.normal.y == 0 && t.normal.z == 0)
            ParserError(reader, " plane normal cannot be <0 0 0>");
    }};

// ---- disc and ring

struct RingValues {
    // A disc uses the same record: its block never sets `inner`, and its radius goes into `outer`.
    Vector3 center{}, normal{};
    double inner = 0, outer = 0;
};
constexpr Parameter<RingValues> kDiscRows[] = {
    {"center", kKwCenter, ValueKind::Vector, Presence::Required,
     [](RingValues& t, const Value& v) { t.center = v.vector; }},
    {"normal", kKwNormal, ValueKind::Vector, Presence::Required,
     [](RingValues& t, const Value& v) { t.normal = v.vector; }},
    {"radius", kKwRadius, ValueKind::Decimal, Presence::Required,
     [](RingValues& t, const Value& v) { t.outer = v.decimal; }},
};
constexpr BlockTable<RingValues> kDiscBlock{
    {kDiscRows},
    " Unkown parameter in disc structure",
    " missing parameter(s) in disc structure",
    nullptr,
    [](RingValues& t, const auto&, SceneReader& reader) {
        if (t.outer <= 0) ParserError(reader, " radius cannot be null or negative");
    }};

constexpr Parameter<RingValues> kRingRows[] = {
    {"center", kKwCenter, ValueKind::Vector, Presence::Required,
     [](RingValues& t, const Value& v) { t.center = v.vector; }},
    {"normal", kKwNormal, ValueKind::Vector, Presence::Required,
     [](RingValues& t, const Value& v) { t.normal = v.vector; }},
    {"internal_radius", kKwInternalRadius, ValueKind::Decimal, Presence::Required,
     [](RingValues& t, const Value& v) { t.inner = v.decimal; }},
    {"external_radius", kKwExternalRadius, ValueKind::Decimal, Presence::Required,
     [](RingValues& t, const Value& v) { t.outer = v.decimal; }},
};
// The ring block shares the disc block's message for missing parameters.
constexpr BlockTable<RingValues> kRingBlock{
    {kRingRows},
    " Unkown parameter in ring structure",
    " missing parameter(s) in disc structure",
    nullptr,
    [](RingValues& t, const auto&, SceneReader& reader) {
        // An inner radius of 0 is refused here, although ParseDisc builds just such a ring; a full
        // disc is written as a disc block.
        if (t.inner <= 0 || t.outer <= 0)
            ParserError(reader, " external and internal radius cannot be null or negative");
        if (t.inner == t.outer) ParserError(reader, " both radius are equal");
        // The two radii may be given in either order: internal 3 and external 1 become inner 1 and
        // outer 3. With equality ruled out above, inner < outer holds from here on.
        if (t.inner > t.outer) std::swap(t.inner, t.outer);
    }};

// ---- polygon

struct PolygonValues {
    // `count` is the announced number of vertices and the size of the array, `read` the number
    // stored so far and the next free index. 0 <= read <= count holds throughout.
    VertexArray vertices;
    int count = 0;
    int read = 0;
};
// The limit is known only once the block's count has been read, so a `before` hook tests it
// instead of a fixed `most` as in the triangle block.
constexpr Parameter<PolygonValues> kPolygonRows[] = {
    {.keyword = "vertex",
     .code = kKwVertex,
     .kind = ValueKind::Vector,
     .presence = Presence::Optional,
     .store = [](PolygonValues& t, const Value& v) { t.vertices.data[t.read++] = v.vector; },
     .before =
         [](PolygonValues& t, SceneReader& reader) {
             // Tested before the store, which writes at index `read`; at read == count that would
             // be one past the end.
             if (t.read == t.count) ParserError(reader, " Too many vertices in polygon structure");
         }},
};
// The missing-parameter message is null because the only row is optional; the check on `read`
// below reports missing vertices instead.
constexpr BlockTable<PolygonValues> kPolygonBlock{
    {kPolygonRows},
    " Unkown parameter in polygon structure",
    nullptr,
    nullptr,
    [](PolygonValues& t, const auto&, SceneReader& reader) {
        // With the test before each store, this makes read equal to count, so no unset vertex
        // reaches NewPolygon.
        if (t.read < t.count) ParserError(reader, " Too few vertices in polygon structure");
    },
    // The number of vertices comes first.
    [](PolygonValues& t, SceneReader& reader, SceneFile& file) {
        ReadInteger(reader, file);
        t.count = reader.lexer.integerValue;
        // Tested before the allocation, so a zero or negative count is never converted to
        // std::size_t, where it would turn into a huge size.
        if (t.count <= 3)
            ParserError(reader, " valid number of vertices expected",
                        FoundDetail(reader.lexer) +
                            ": a polygon has at least 4 vertices (3 make a triangle)");
        if (!t.vertices.Allocate(static_cast<std::size_t>(t.count))) AllocationFailed(reader);
    }};

// ---- triangle

struct TriangleValues {
    // Allocated as the record is constructed, where a failure cannot be reported; ParseTriangle
    // tests the pointer before reading.
    VertexArray vertices{3};
    int read = 0;
    FaceUv uv;
};
constexpr Parameter<TriangleValues> kTriangleRows[] = {
    {.keyword = "vertex",
     .code = kKwVertex,
     .kind = ValueKind::Vector,
     .presence = Presence::Optional,
     .store = [](TriangleValues& t, const Value& v) { t.vertices.data[t.read++] = v.vector; },
     .most = 3,
     .tooMany = " Too many vertices in triangle structure"},
    {.keyword = "uv",
     .code = kKwUv,
     .kind = ValueKind::DecimalPair,
     .presence = Presence::Optional,
     .store = [](TriangleValues& t, const Value& v) { t.uv.Store(v); },
     .before =
         [](TriangleValues& t, SceneReader& reader) {
             // uv.count never exceeds `read`, so equality means that no vertex is waiting for its
             // pair. The pairs may follow each vertex or come together at the end: after three
             // vertices, three uv are accepted.
             if (t.uv.count == t.read)
                 ParserError(reader, " uv without its vertex in triangle structure");
             CheckUvRoom(reader, t.uv);
         }},
};
constexpr BlockTable<TriangleValues> kTriangleBlock{
    {kTriangleRows},
    " Unkown parameter in triangle structure",
    nullptr,
    nullptr,
    [](TriangleValues& t, const auto&, SceneReader& reader) {
        // The row's limit of 3 bounds the number from above, so exactly three vertices are left
        // after this.
        if (t.read < 3) ParserError(reader, " Too few vertices in triangle structure");
        CheckUvCount(reader, t.uv.count, "triangle");
    }};

// ---- patch and smooth_triangle

struct PatchValues {
    // Vertex i and normal i form pair i, however the two are interleaved.
    Vector3 pairs[6];
    // Separate counters give each kind its own slots: vertex i goes to pairs[2 * i], normal i to
    // pairs[2 * i + 1]. The third normal lands in pairs[5], the last one.
    int vertices = 0, normals = 0;
    FaceUv uv;
};
constexpr Parameter<PatchValues> kPatchRows[] = {
    {.keyword = "vertex",
     .code = kKwVertex,
     .kind = ValueKind::Vector,
     .presence = Presence::Optional,
     .store = [](PatchValues& t, const Value& v) { t.pairs[2 * t.vertices++] = v.vector; },
     .most = 3,
     .tooMany = " Too many vertices in patch structure"},
    {.keyword = "normal",
     .code = kKwNormal,
     .kind = ValueKind::Vector,
     .presence = Presence::Optional,
     .store = [](PatchValues& t, const Value& v) { t.pairs[2 * t.normals++ + 1] = v.vector; },
     .most = 3,
     .tooMany = " Too many normals in patch structure"},
    // After the vertex and its normal.
    {.keyword = "uv",
     .code = kKwUv,
     .kind = ValueKind::DecimalPair,
     .presence = Presence::Optional,
     .store = [](PatchValues& t, const Value& v) { t.uv.Store(v); },
     .before =
         [](PatchValues& t, SceneReader& reader) {
             // A uv needs both halves of its pair. After two vertices and one normal the first uv
             // is accepted, but a second finds uv.count equal to normals, both 1, and is refused.
             if (t.uv.count == t.vertices || t.uv.count == t.normals)
                 ParserError(reader, " uv without its vertex and normal in patch structure");
             CheckUvRoom(reader, t.uv);
         }},
};
constexpr BlockTable<PatchValues> kPatchBlock{
    {kPatchRows},
    " Unkown parameter in patch structure",
    nullptr,
    nullptr,
    [](PatchValues& t, const auto&, SceneReader& reader) {
        // Both counts must reach 3, or part of `pairs` would stay unfilled.
        if (t.vertices < 3) ParserError(reader, " Too few vertices in patch structure");
        if (t.normals < 3) ParserError(reader, " Too few normals in patch structure");
        CheckUvCount(reader, t.uv.count, "patch");
    }};

}  // namespace

void ParseSphere(SceneReader& reader, SceneFile& file) {
    SphereValues values;
    ReadBlock(reader, file, kSphereBlock, values);
    Finish(reader, NewSphere(reader.scene, values.center, values.radius),
           reader.loader.counts.spheres);
}

void ParseCylinder(SceneReader& reader, SceneFile& file) {
    ConeValues values;
    ReadBlock(reader, file, kCylinderBlock, values);
    Finish(reader,
           NewCone(reader.scene, values.base, values.baseRadius, values.cap, values.capRadius),
           reader.loader.counts.cylinders);
}

void ParseCone(SceneReader& reader, SceneFile& file) {
    ConeValues values;
    ReadBlock(reader, file, kConeBlock, values);
    Finish(reader,
           NewCone(reader.scene, values.base, values.baseRadius, values.cap, values.capRadius),
           reader.loader.counts.cones);
}

void ParsePlane(SceneReader& reader, SceneFile& file) {
    PlaneValues values;
    ReadBlock(reader, file, kPlaneBlock, values);
    const Vector3& n = values.normal;
    // Normal and distance are negated together, which describes the same plane with its normal
    // turned round: <0 1 0> at 2 becomes <0 -1 0> at -2. Changing only one of the signs would move
    // the plane.
    Finish(reader, NewPlane(reader.scene, {-n.x, -n.y, -n.z}, -values.distance),
           reader.loader.counts.planes);
}

void ParseDisc(SceneReader& reader, SceneFile& file) {
    RingValues values;
    ReadBlock(reader, file, kDiscBlock, values);
    // A disc is a ring with an inner radius of 0.
    Finish(reader, NewRing(reader.scene, values.center, values.normal, 0, values.outer),
           reader.loader.counts.discs);
}

void ParseRing(SceneReader& reader, SceneFile& file) {
    RingValues values;
    ReadBlock(reader, file, kRingBlock, values);
    Finish(reader, NewRing(reader.scene, values.center, values.normal, values.inner, values.outer),
           reader.loader.counts.rings);
}

void ParsePolygon(SceneReader& reader, SceneFile& file) {
    PolygonValues values;
    ReadBlock(reader, file, kPolygonBlock, values);
    // Release hands the array over only here, after the block's checks; until then `values` frees
    // it.
    Finish(reader, NewPolygon(reader.scene, values.vertices.Release(), values.count),
           reader.loader.counts.polygons);
}

void ParseTriangle(SceneReader& reader, SceneFile& file) {
    TriangleValues values;
    // Must come before ReadBlock, whose vertex row stores through this pointer.
    if (values.vertices.data == nullptr) AllocationFailed(reader);
    ReadBlock(reader, file, kTriangleBlock, values);
    // In this mode no primitive is made, so Finish is bypassed: the surface goes in with the face,
    // and the count is raised here.
    if (KeepsFacesCompact(reader.scene)) {
        // The array is lent, not released: `values` still owns it and frees it on return. A null
        // uv pointer stands for a face without texture coordinates.
        if (!AddFlatFace(reader.scene, values.vertices.data,
                         values.uv.count == 3 ? values.uv.uv : nullptr, reader.loader.surface))
            AllocationFailed(reader);
        ++reader.loader.counts.triangles;
        return;
    }
    // CheckUvCount has left only 0 or 3, so the else branch is a face with no uv at all. Both
    // constructors take over the vertex array, while the uv array stays in this function's local
    // record.
    if (values.uv.count == 3)
        Finish(reader, NewTexturedTriangle(reader.scene, values.vertices.Release(), values.uv.uv),
               reader.loader.counts.triangles);
    else
        Finish(reader, NewTriangle(reader.scene, values.vertices.Release()),
               reader.loader.counts.triangles);
}

void ParsePatch(SceneReader& reader, SceneFile& file) {
    PatchValues values;
    ReadBlock(reader, file, kPatchBlock, values);
    // The same two ways as in ParseTriangle, but `pairs` is an array inside the local record, so
    // there is nothing to release or free on either path.
    if (KeepsFacesCompact(reader.scene)) {
        if (!AddSmoothFace(reader.scene, values.pairs,
                           values.uv.count == 3 ? values.uv.uv : nullptr, reader.loader.surface))
            AllocationFailed(reader);
        ++reader.loader.counts.patches;
        return;
    }
    if (values.uv.count == 3)
        Finish(reader, NewTexturedPatch(reader.scene, values.pairs, values.uv.uv),
               reader.loader.counts.patches);
    else
        Finish(reader, NewPatch(reader.scene, values.pairs), reader.loader.counts.patches);
}
