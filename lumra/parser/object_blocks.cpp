// The object blocks: each block's table reads and checks its parameters,
// then the block builds the primitive, gives it the current surface and
// counts it.
#include <cstdlib>
#include <string>
#include <utility>

#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/parser/parameter_table.h"
#include "lumra/primitives/primitives.h"

namespace {

[[noreturn]] void AllocationFailed() { ParserError(" memory allocation failed"); }

// Gives a new primitive the current surface and counts it; a constructor
// that could not allocate ends the run.
void Finish(Primitive* primitive, int& count) {
    if (primitive == nullptr) AllocationFailed();
    if (!CopySurface(*loader.scene, primitive, loader.surface)) AllocationFailed();
    ++count;
}

// A malloc'd vertex array that is freed unless a constructor took it over,
// so an error exit leaves nothing behind.
struct VertexArray {
    Vector3* data = nullptr;
    VertexArray() = default;
    explicit VertexArray(std::size_t count) { Allocate(count); }
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;
    ~VertexArray() { std::free(data); }
    void Allocate(std::size_t count) {
        data = static_cast<Vector3*>(std::malloc(count * sizeof(Vector3)));
        if (data == nullptr) AllocationFailed();
    }
    Vector3* Release() {
        Vector3* taken = data;
        data = nullptr;
        return taken;
    }
};

// The texture coordinates of a face's vertices, given with `uv U V`.
struct FaceUv {
    double uv[6];
    int count = 0;

    void Store(const Value& value) {
        uv[2 * count] = value.decimals[0];
        uv[2 * count + 1] = value.decimals[1];
        ++count;
    }
};

// Before a uv: a face has three at most.
void CheckUvRoom(const FaceUv& uv) {
    if (uv.count == 3) ParserError(" Too many uv in a face");
}

// Either every vertex of a face has uv or none.
void CheckUvCount(int count, const char* structure) {
    if (count != 0 && count != 3)
        ParserError((std::string(" uv on some vertices only in ") + structure +
                     " structure (give all three or none)")
                        .c_str());
}

// ---- sphere

struct SphereValues {
    Vector3 center{};
    double radius = 0;
};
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
    Vector3 base{}, cap{};
    double baseRadius = 0, capRadius = 0;
};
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
    [](ConeValues& t, const auto&) {
        if (t.baseRadius <= 0) ParserError(" radius cannot be null or negative");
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
    [](ConeValues& t, const auto&) {
        if (t.baseRadius == 0 && t.capRadius == 0)
            ParserError(" base radius and cap radius cannot be both null");
        if (t.baseRadius < 0 || t.capRadius < 0)
            ParserError(" base radius or cap radius cannot be negative");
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
    [](PlaneValues& t, const auto&) {
        if (t.normal.x == 0 && t.normal.y == 0 && t.normal.z == 0)
            ParserError(" plane normal cannot be <0 0 0>");
    }};

// ---- disc and ring

struct RingValues {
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
    [](RingValues& t, const auto&) {
        if (t.outer <= 0) ParserError(" radius cannot be null or negative");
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
    [](RingValues& t, const auto&) {
        if (t.inner <= 0 || t.outer <= 0)
            ParserError(" external and internal radius cannot be null or negative");
        if (t.inner == t.outer) ParserError(" both radius are equal");
        if (t.inner > t.outer) std::swap(t.inner, t.outer);
    }};

// ---- polygon

struct PolygonValues {
    VertexArray vertices;
    int count = 0;
    int read = 0;
};
constexpr Parameter<PolygonValues> kPolygonRows[] = {
    {.keyword = "vertex",
     .code = kKwVertex,
     .kind = ValueKind::Vector,
     .presence = Presence::Optional,
     .store = [](PolygonValues& t, const Value& v) { t.vertices.data[t.read++] = v.vector; },
     .before =
         [](PolygonValues& t) {
             if (t.read == t.count) ParserError(" Too many vertices in polygon structure");
         }},
};
constexpr BlockTable<PolygonValues> kPolygonBlock{
    {kPolygonRows},
    " Unkown parameter in polygon structure",
    nullptr,
    nullptr,
    [](PolygonValues& t, const auto&) {
        if (t.read < t.count) ParserError(" Too few vertices in polygon structure");
    },
    // The number of vertices comes first.
    [](PolygonValues& t, SceneFile& file) {
        ReadInteger(file);
        t.count = lexer.integerValue;
        if (t.count <= 3)
            ParserError(" valid number of vertices expected",
                        FoundDetail() + ": a polygon has at least 4 vertices (3 make a triangle)");
        t.vertices.Allocate(static_cast<std::size_t>(t.count));
    }};

// ---- triangle

struct TriangleValues {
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
         [](TriangleValues& t) {
             if (t.uv.count == t.read) ParserError(" uv without its vertex in triangle structure");
             CheckUvRoom(t.uv);
         }},
};
constexpr BlockTable<TriangleValues> kTriangleBlock{
    {kTriangleRows},
    " Unkown parameter in triangle structure",
    nullptr,
    nullptr,
    [](TriangleValues& t, const auto&) {
        if (t.read < 3) ParserError(" Too few vertices in triangle structure");
        CheckUvCount(t.uv.count, "triangle");
    }};

// ---- patch and smooth_triangle

struct PatchValues {
    // Vertex i and normal i form pair i, however the two are interleaved.
    Vector3 pairs[6];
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
         [](PatchValues& t) {
             if (t.uv.count == t.vertices || t.uv.count == t.normals)
                 ParserError(" uv without its vertex and normal in patch structure");
             CheckUvRoom(t.uv);
         }},
};
constexpr BlockTable<PatchValues> kPatchBlock{
    {kPatchRows},
    " Unkown parameter in patch structure",
    nullptr,
    nullptr,
    [](PatchValues& t, const auto&) {
        if (t.vertices < 3) ParserError(" Too few vertices in patch structure");
        if (t.normals < 3) ParserError(" Too few normals in patch structure");
        CheckUvCount(t.uv.count, "patch");
    }};

}  // namespace

void ParseSphere(SceneFile& file) {
    SphereValues values;
    ReadBlock(file, kSphereBlock, values);
    Finish(NewSphere(*loader.scene, values.center, values.radius), loader.counts.spheres);
}

void ParseCylinder(SceneFile& file) {
    ConeValues values;
    ReadBlock(file, kCylinderBlock, values);
    Finish(NewCone(*loader.scene, values.base, values.baseRadius, values.cap, values.capRadius),
           loader.counts.cylinders);
}

void ParseCone(SceneFile& file) {
    ConeValues values;
    ReadBlock(file, kConeBlock, values);
    Finish(NewCone(*loader.scene, values.base, values.baseRadius, values.cap, values.capRadius),
           loader.counts.cones);
}

void ParsePlane(SceneFile& file) {
    PlaneValues values;
    ReadBlock(file, kPlaneBlock, values);
    const Vector3& n = values.normal;
    Finish(NewPlane(*loader.scene, {-n.x, -n.y, -n.z}, -values.distance), loader.counts.planes);
}

void ParseDisc(SceneFile& file) {
    RingValues values;
    ReadBlock(file, kDiscBlock, values);
    Finish(NewRing(*loader.scene, values.center, values.normal, 0, values.outer),
           loader.counts.discs);
}

void ParseRing(SceneFile& file) {
    RingValues values;
    ReadBlock(file, kRingBlock, values);
    Finish(NewRing(*loader.scene, values.center, values.normal, values.inner, values.outer),
           loader.counts.rings);
}

void ParsePolygon(SceneFile& file) {
    PolygonValues values;
    ReadBlock(file, kPolygonBlock, values);
    Finish(NewPolygon(*loader.scene, values.vertices.Release(), values.count),
           loader.counts.polygons);
}

void ParseTriangle(SceneFile& file) {
    TriangleValues values;
    ReadBlock(file, kTriangleBlock, values);
    if (values.uv.count == 3)
        Finish(NewTexturedTriangle(*loader.scene, values.vertices.Release(), values.uv.uv),
               loader.counts.triangles);
    else
        Finish(NewTriangle(*loader.scene, values.vertices.Release()), loader.counts.triangles);
}

void ParsePatch(SceneFile& file) {
    PatchValues values;
    ReadBlock(file, kPatchBlock, values);
    if (values.uv.count == 3)
        Finish(NewTexturedPatch(*loader.scene, values.pairs, values.uv.uv), loader.counts.patches);
    else
        Finish(NewPatch(*loader.scene, values.pairs), loader.counts.patches);
}
