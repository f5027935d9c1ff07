// The object blocks: each reads its parameters, checks them, builds the
// primitive, gives it the current surface and counts it.
#include <cstdlib>
#include <string>

#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/primitives/primitives.h"

namespace {

[[noreturn]] void AllocationFailed() { ParserError(" memory allocation failed"); }

// Gives a new primitive the current surface and counts it; a constructor
// that could not allocate ends the run.
void Finish(Primitive* primitive, int& count) {
    if (primitive == nullptr) AllocationFailed();
    if (!CopySurface(primitive, loader.surface)) AllocationFailed();
    ++count;
}

Vector3 ReadVectorValue(SceneFile& file) {
    ReadVector(file);
    return lexer.vectorValue;
}

double ReadDecimalValue(SceneFile& file) {
    ReadDecimal(file);
    return lexer.decimalValue;
}

// A malloc'd vertex array that is freed unless a constructor took it over,
// so an error exit leaves nothing behind.
struct VertexArray {
    Vector3* data = nullptr;
    explicit VertexArray(std::size_t count)
        : data(static_cast<Vector3*>(std::malloc(count * sizeof(Vector3)))) {}
    ~VertexArray() { std::free(data); }
    Vector3* Release() {
        Vector3* taken = data;
        data = nullptr;
        return taken;
    }
};

// The rest of `uv U V`: the coordinates of vertex `count`.
void ReadUv(SceneFile& file, double uv[6], int& count) {
    if (count == 3) ParserError(" Too many uv in a face");
    for (int k = 0; k < 2; ++k) {
        ReadDecimal(file);
        uv[2 * count + k] = lexer.decimalValue;
    }
    ++count;
}

// Either every vertex of a face has uv or none.
void CheckUvCount(int count, const char* structure) {
    if (count != 0 && count != 3)
        ParserError((std::string(" uv on some vertices only in ") + structure +
                     " structure (give all three or none)")
                        .c_str());
}

}  // namespace

void ParseSphere(SceneFile& file) {
    ExpectOpenBrace(file);
    Vector3 center{};
    double radius = 0;
    int centers = 0, radii = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwCenter:
                center = ReadVectorValue(file);
                ++centers;
                break;
            case kKwRadius:
                radius = ReadDecimalValue(file);
                if (radius <= 0) ParserError(" sphere radius must be greater than 0");
                ++radii;
                break;
            default:
                ParserError(" Unkown parameter in sphere structure", UnexpectedTokenDetail());
        }
    }
    if (centers != 1 || radii != 1)
        ParserError(" error in sphere structure declaration",
                    CountDetail({{"center", centers}, {"radius", radii}}));
    Finish(NewSphere(center, radius), loader.counts.spheres);
}

void ParseCylinder(SceneFile& file) {
    ExpectOpenBrace(file);
    Vector3 base{}, cap{};
    double radius = 0;
    int bases = 0, caps = 0, radii = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwBase:
                base = ReadVectorValue(file);
                ++bases;
                break;
            case kKwCap:
                cap = ReadVectorValue(file);
                ++caps;
                break;
            case kKwRadius:
                radius = ReadDecimalValue(file);
                ++radii;
                break;
            default:
                ParserError(" Unkown parameter in cylinder structure", UnexpectedTokenDetail());
        }
    }
    if (bases != 1 || caps != 1 || radii != 1)
        ParserError(" error in cylinder structure declaration",
                    CountDetail({{"base", bases}, {"cap", caps}, {"radius", radii}}));
    if (radius <= 0) ParserError(" radius cannot be null or negative");
    Finish(NewCone(base, radius, cap, radius), loader.counts.cylinders);
}

void ParseCone(SceneFile& file) {
    ExpectOpenBrace(file);
    Vector3 base{}, cap{};
    double baseRadius = 0, capRadius = 0;
    int bases = 0, caps = 0, baseRadii = 0, capRadii = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwBase:
                base = ReadVectorValue(file);
                ++bases;
                break;
            case kKwCap:
                cap = ReadVectorValue(file);
                ++caps;
                break;
            case kKwBaseRadius:
                baseRadius = ReadDecimalValue(file);
                ++baseRadii;
                break;
            case kKwCapRadius:
                capRadius = ReadDecimalValue(file);
                ++capRadii;
                break;
            default:
                ParserError(" Unkown parameter in cone structure", UnexpectedTokenDetail());
        }
    }
    if (bases != 1 || caps != 1 || baseRadii != 1 || capRadii != 1)
        ParserError(" Error in cone structure", CountDetail({{"base", bases},
                                                             {"cap", caps},
                                                             {"base_radius", baseRadii},
                                                             {"cap_radius", capRadii}}));
    if (baseRadius == 0 && capRadius == 0)
        ParserError(" base radius and cap radius cannot be both null");
    if (baseRadius < 0 || capRadius < 0)
        ParserError(" base radius or cap radius cannot be negative");
    Finish(NewCone(base, baseRadius, cap, capRadius), loader.counts.cones);
}

void ParsePlane(SceneFile& file) {
    ExpectOpenBrace(file);
    Vector3 normal{};
    double distance = 0;
    int normals = 0, distances = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwNormal:
                normal = ReadVectorValue(file);
                ++normals;
                break;
            case kKwDistance:
                distance = ReadDecimalValue(file);
                ++distances;
                break;
            default:
                ParserError(" Unkown parameter in plane structure", UnexpectedTokenDetail());
        }
    }
    if (normals != 1 || distances != 1)
        ParserError(" error in plane structure declaration",
                    CountDetail({{"normal", normals}, {"distance", distances}}));
    if (normal.x == 0 && normal.y == 0 && normal.z == 0)
        ParserError(" plane normal cannot be <0 0 0>");
    Finish(NewPlane({-normal.x, -normal.y, -normal.z}, -distance), loader.counts.planes);
}

void ParseDisc(SceneFile& file) {
    ExpectOpenBrace(file);
    Vector3 center{}, normal{};
    double radius = 0;
    int centers = 0, normals = 0, radii = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwCenter:
                center = ReadVectorValue(file);
                ++centers;
                break;
            case kKwNormal:
                normal = ReadVectorValue(file);
                ++normals;
                break;
            case kKwRadius:
                radius = ReadDecimalValue(file);
                ++radii;
                break;
            default:
                ParserError(" Unkown parameter in disc structure", UnexpectedTokenDetail());
        }
    }
    if (centers != 1 || normals != 1 || radii != 1)
        ParserError(" missing parameter(s) in disc structure",
                    CountDetail({{"center", centers}, {"normal", normals}, {"radius", radii}}));
    if (radius <= 0) ParserError(" radius cannot be null or negative");
    Finish(NewRing(center, normal, 0, radius), loader.counts.discs);
}

void ParseRing(SceneFile& file) {
    ExpectOpenBrace(file);
    Vector3 center{}, normal{};
    double inner = 0, outer = 0;
    int centers = 0, normals = 0, inners = 0, outers = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwCenter:
                center = ReadVectorValue(file);
                ++centers;
                break;
            case kKwNormal:
                normal = ReadVectorValue(file);
                ++normals;
                break;
            case kKwInternalRadius:
                inner = ReadDecimalValue(file);
                ++inners;
                break;
            case kKwExternalRadius:
                outer = ReadDecimalValue(file);
                ++outers;
                break;
            default:
                ParserError(" Unkown parameter in ring structure", UnexpectedTokenDetail());
        }
    }
    // The ring block shares the disc block's message for missing parameters.
    if (centers != 1 || normals != 1 || inners != 1 || outers != 1)
        ParserError(" missing parameter(s) in disc structure",
                    CountDetail({{"center", centers},
                                 {"normal", normals},
                                 {"internal_radius", inners},
                                 {"external_radius", outers}}));
    if (inner <= 0 || outer <= 0)
        ParserError(" external and internal radius cannot be null or negative");
    if (inner == outer) ParserError(" both radius are equal");
    if (inner > outer) {
        double swap = inner;
        inner = outer;
        outer = swap;
    }
    Finish(NewRing(center, normal, inner, outer), loader.counts.rings);
}

void ParsePolygon(SceneFile& file) {
    ExpectOpenBrace(file);
    ReadInteger(file);
    int count = lexer.integerValue;
    if (count <= 3)
        ParserError(" valid number of vertices expected",
                    FoundDetail() + ": a polygon has at least 4 vertices (3 make a triangle)");
    VertexArray vertices(static_cast<std::size_t>(count));
    if (vertices.data == nullptr) AllocationFailed();
    int read = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        if (lexer.token != kKwVertex)
            ParserError(" Unkown parameter in polygon structure", UnexpectedTokenDetail());
        if (read == count) ParserError(" Too many vertices in polygon structure");
        vertices.data[read++] = ReadVectorValue(file);
    }
    if (read < count) ParserError(" Too few vertices in polygon structure");
    Finish(NewPolygon(vertices.Release(), count), loader.counts.polygons);
}

void ParseTriangle(SceneFile& file) {
    VertexArray vertices(3);
    if (vertices.data == nullptr) AllocationFailed();
    ExpectOpenBrace(file);
    int read = 0, uvs = 0;
    double uv[6];
    while (NextToken(file) != kTokenCloseBrace) {
        if (lexer.token == kKwUv) {
            if (uvs == read) ParserError(" uv without its vertex in triangle structure");
            ReadUv(file, uv, uvs);
            continue;
        }
        if (lexer.token != kKwVertex)
            ParserError(" Unkown parameter in triangle structure", UnexpectedTokenDetail());
        if (read == 3) ParserError(" Too many vertices in triangle structure");
        vertices.data[read++] = ReadVectorValue(file);
    }
    if (read < 3) ParserError(" Too few vertices in triangle structure");
    CheckUvCount(uvs, "triangle");
    if (uvs == 3)
        Finish(NewTexturedTriangle(vertices.Release(), uv), loader.counts.triangles);
    else
        Finish(NewTriangle(vertices.Release()), loader.counts.triangles);
}

void ParsePatch(SceneFile& file) {
    // Vertex i and normal i form pair i, however the two are interleaved.
    Vector3 pairs[6];
    ExpectOpenBrace(file);
    int vertices = 0, normals = 0, uvs = 0;
    double uv[6];
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwUv:
                // After the vertex and its normal.
                if (uvs == vertices || uvs == normals)
                    ParserError(" uv without its vertex and normal in patch structure");
                ReadUv(file, uv, uvs);
                break;
            case kKwNormal:
                if (normals == 3) ParserError(" Too many normals in patch structure");
                pairs[2 * normals++ + 1] = ReadVectorValue(file);
                break;
            case kKwVertex:
                if (vertices == 3) ParserError(" Too many vertices in patch structure");
                pairs[2 * vertices++] = ReadVectorValue(file);
                break;
            default:
                ParserError(" Unkown parameter in patch structure", UnexpectedTokenDetail());
        }
    }
    if (vertices < 3) ParserError(" Too few vertices in patch structure");
    if (normals < 3) ParserError(" Too few normals in patch structure");
    CheckUvCount(uvs, "patch");
    if (uvs == 3)
        Finish(NewTexturedPatch(pairs, uv), loader.counts.patches);
    else
        Finish(NewPatch(pairs), loader.counts.patches);
}
