// Object blocks: every message at its line, and the blocks that are
// accepted.
#include "parser_fixture.h"

namespace {

// An empty subclass, so these tests get a suite name of their own while the fixture supplies the
// temporary folder, the scene and the reader.
class ObjectsTest : public SceneLanguageTest {};

// One scene text that must be refused. The block is the whole file, without camera, settings or
// light, because its own error ends the load before anything else could be missed.
struct ErrorCase {
    const char* text;
    // Counted from 1 over the newlines in `text`, at the token where the check runs. "sphere {
    // center <0 0 0>\n}" expects 2, as a missing radius only shows at the closing bracket.
    int line;
    // Compared character for character, spelling and leading space included. Report puts " - "
    // before it, so the printed line has two spaces after the dash.
    const char* message;
};

TEST_F(ObjectsTest, BadObjectBlocks) {
    // Where a block breaks two rules, the row fixes which one is reported: cone radii 0 and -1
    // count as negative, not as both null, and an empty patch lacks vertices before it lacks
    // normals. A surplus vertex is reported at that vertex, a shortage at the closing bracket.
    // Ring shares disc's message for missing parameters, and smooth_triangle shares patch's
    // messages.
    const ErrorCase cases[] = {
        {"sphere center <0 0 0> }", 1, " Opening bracket '{' expected"},
        // sphere
        {"sphere { }", 1, " error in sphere structure declaration"},
        {"sphere {\n radius 0\n center <0 0 0> }", 2, " sphere radius must be greater than 0"},
        {"sphere { radius -1 }", 1, " sphere radius must be greater than 0"},
        {"sphere { center <0 0 0>\n}", 2, " error in sphere structure declaration"},
        {"sphere { center <0 0 0> center <1 1 1> radius 1\n}", 2,
         " error in sphere structure declaration"},
        {"sphere { center <0 0 0>\n base <0 0 0> }", 2, " Unkown parameter in sphere structure"},
        {"sphere { center 1 radius 1 }", 1, " Opening backet '<' expected before x component"},
        {"sphere { center <0 0 0> radius <1> }", 1, " Decimal value expected"},
        {"sphere { center <0 0 0> radius 1", 1, " Unkown parameter in sphere structure"},
        // cylinder
        {"cylinder { }", 1, " error in cylinder structure declaration"},
        {"cylinder { base <0 0 0> cap <0 0 1>\nradius -1\n}", 3,
         " radius cannot be null or negative"},
        {"cylinder { base <0 0 0> cap <0 0 1> radius 0 }", 1, " radius cannot be null or negative"},
        {"cylinder { base <0 0 0> radius 1\n}", 2, " error in cylinder structure declaration"},
        {"cylinder { base_radius 1 }", 1, " Unkown parameter in cylinder structure"},
        // cone
        {"cone { }", 1, " Error in cone structure"},
        {"cone { base <0 0 0> cap <0 0 1> base_radius 1 }", 1, " Error in cone structure"},
        {"cone { base <0 0 0> cap <0 0 1> base_radius 0 cap_radius 0\n}", 2,
         " base radius and cap radius cannot be both null"},
        {"cone { base <0 0 0> cap <0 0 1> base_radius 0 cap_radius -1 }", 1,
         " base radius or cap radius cannot be negative"},
        {"cone { base <0 0 0> cap <0 0 1> base_radius -1 cap_radius 2 }", 1,
         " base radius or cap radius cannot be negative"},
        {"cone { radius 1 }", 1, " Unkown parameter in cone structure"},
        // plane
        {"plane { }", 1, " error in plane structure declaration"},
        {"plane { normal <0 0 0> distance 1\n}", 2, " plane normal cannot be <0 0 0>"},
        {"plane { normal <0 0 1> }", 1, " error in plane structure declaration"},
        {"plane { center <0 0 1> }", 1, " Unkown parameter in plane structure"},
        // disc
        {"disc { }", 1, " missing parameter(s) in disc structure"},
        {"disc { center <0 0 0> normal <0 0 1> radius 0 }", 1,
         " radius cannot be null or negative"},
        {"disc { center <0 0 0> normal <0 0 1> }", 1, " missing parameter(s) in disc structure"},
        {"disc { internal_radius 1 }", 1, " Unkown parameter in disc structure"},
        // ring
        {"ring { }", 1, " missing parameter(s) in disc structure"},
        {"ring { normal <0 0 1> internal_radius 1 external_radius 2 }", 1,
         " missing parameter(s) in disc structure"},
        {"ring { center <0 0 0> normal <0 0 1> internal_radius 0 external_radius 2 }", 1,
         " external and internal radius cannot be null or negative"},
        {"ring { center <0 0 0> normal <0 0 1> internal_radius 2 external_radius -2 }", 1,
         " external and internal radius cannot be null or negative"},
        {"ring { center <0 0 0> normal <0 0 1> internal_radius 2 external_radius 2\n}", 2,
         " both radius are equal"},
        {"ring { radius 1 }", 1, " Unkown parameter in ring structure"},
        // polygon
        {"polygon { 3 }", 1, " valid number of vertices expected"},
        {"polygon { -4 }", 1, " valid number of vertices expected"},
        {"polygon { vertex <0 0 0> }", 1, " Integer value expected"},
        {"polygon { 4 vertex <0 0 0> vertex <1 0 0> vertex <1 1 0> vertex <0 1 0>\nvertex <0 0 1> "
         "}",
         2, " Too many vertices in polygon structure"},
        {"polygon { 4 vertex <0 0 0> vertex <1 0 0> vertex <1 1 0>\n}", 2,
         " Too few vertices in polygon structure"},
        {"polygon { 4 normal <0 0 1> }", 1, " Unkown parameter in polygon structure"},
        {"polygon { 4 vertex <0 0 0>", 1, " Unkown parameter in polygon structure"},
        // triangle
        {"triangle { }", 1, " Too few vertices in triangle structure"},
        {"triangle { vertex <0 0 0> vertex <1 0 0>\n}", 2,
         " Too few vertices in triangle structure"},
        {"triangle { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0>\nvertex <1 1 1> }", 2,
         " Too many vertices in triangle structure"},
        {"triangle { normal <0 0 1> }", 1, " Unkown parameter in triangle structure"},
        {"triangle { vertex <0 0 0> vertex", 1, " Opening backet '<' expected before x component"},
        // patch and smooth_triangle
        {"patch { }", 1, " Too few vertices in patch structure"},
        {"patch { vertex <0 0 0> vertex <1 0 0> normal <0 0 1> normal <0 0 1> normal <0 0 1> }", 1,
         " Too few vertices in patch structure"},
        {"patch { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0> normal <0 0 1>\nnormal <0 0 1> }", 2,
         " Too few normals in patch structure"},
        {"patch { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0>\nvertex <0 0 0> }", 2,
         " Too many vertices in patch structure"},
        {"patch { normal <0 0 1> normal <0 0 1> normal <0 0 1>\n\nnormal <0 0 1> }", 3,
         " Too many normals in patch structure"},
        {"smooth_triangle { }", 1, " Too few vertices in patch structure"},
        {"smooth_triangle { center <0 0 0> }", 1, " Unkown parameter in patch structure"},
    };
    for (const ErrorCase& c : cases) {
        // The cases share the same checks, so a failure needs the scene text to show which row it
        // came from.
        SCOPED_TRACE(c.text);
        // Load makes a new reader but keeps the scene, so the scene has to be replaced here or one
        // case would start with what the last one left.
        Fresh();
        RunResult run = Load(c.text);
        EXPECT_EQ(run.status, -1);
        // Equality, not a search: between the "Parsing" line and the report nothing else may be
        // printed. The lines that follow the report are cut off here and have their own tests.
        EXPECT_EQ(ThroughReport(run.output), "\n Parsing scene.lms" + Report(c.line, c.message));
    }
}

// Blocks that pass every test reach their constructor and are created and
// counted.
TEST_F(ObjectsTest, AcceptedObjectBlocks) {
    struct Case {
        const char* text;
        // The primitive type the block ends up as. Keywords share types: cylinder and cone both
        // give kCone, disc and ring both give kRing, so the type alone does not show which block
        // was read.
        int kind;
        // A pointer to the counter this row must raise, which lets one loop check a different
        // counter for each row and tells a cylinder from a cone.
        int LoaderCounts::*count;
    };
    // Several rows sit at the edge of a rule: no spaces around brackets, parameters in another
    // order, one cone radius of 0, two equal cone radii, a plane distance of 0 or -3, an internal
    // ring radius of 3 above an external one of 1, and patch normals mixed with vertices.
    const Case cases[] = {
        {"sphere{center<1 2 3>radius 4}", kSphere, &LoaderCounts::spheres},
        {"sphere { radius 4 center <1 2 3> }", kSphere, &LoaderCounts::spheres},
        {"cylinder { base <0 0 0> cap <0 0 1> radius 1 }", kCone, &LoaderCounts::cylinders},
        {"cone { base <0 0 0> cap <0 0 1> base_radius 0 cap_radius 2 }", kCone,
         &LoaderCounts::cones},
        {"cone { base <0 0 0> cap <0 0 1> base_radius 1 cap_radius 1 }", kCone,
         &LoaderCounts::cones},
        {"plane { normal <0 0 1> distance -3 }", kPlane, &LoaderCounts::planes},
        {"plane { normal <0 1 0> distance 0 }", kPlane, &LoaderCounts::planes},
        {"disc { center <0 0 0> normal <0 0 1> radius 1 }", kRing, &LoaderCounts::discs},
        {"ring { center <0 0 0> normal <0 0 1> internal_radius 3 external_radius 1 }", kRing,
         &LoaderCounts::rings},
        {"polygon { 4 vertex <0 0 0> vertex <1 0 0> vertex <1 1 0> vertex <0 1 0> }", kPolygon,
         &LoaderCounts::polygons},
        {"triangle { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0> }", kTriangle,
         &LoaderCounts::triangles},
        {"patch { normal <0 0 1> vertex <0 0 0> normal <0 0 1> vertex <1 0 0> normal <0 0 1> "
         "vertex <0 1 0> }",
         kPatch, &LoaderCounts::patches},
        {"smooth_triangle { vertex <0 0 0> vertex <1 0 0> vertex <0 1 0> normal <0 0 1> normal <0 "
         "0 1> "
         "normal <0 0 1> }",
         kPatch, &LoaderCounts::patches},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        // The required blocks let the load finish with status 0. They already hold a plain
        // surface, so the one added after them shows that an object takes the latest surface
        // before it.
        RunResult run =
            Load(std::string(kRequiredBlocks) + "surface { color 0.5 0.5 0.5 }\n" + c.text);
        // ASSERT leaves the whole test, so after a failed load the remaining rows are not run.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(loader().counts.*c.count, 1);
        // Must stop here on null, because the next checks read through the pointer.
        ASSERT_NE(scene.primitives, nullptr);
        EXPECT_EQ(scene.primitives->type, c.kind);
        // 0.5 has an exact binary form, so comparing doubles with EXPECT_EQ is sound here.
        EXPECT_EQ(scene.primitives->surface->color.green, 0.5);
        // Counts primitives, not parts: the polygon with four vertices is one as well.
        EXPECT_EQ(scene.primitiveCount, 1);
    }
}

}  // namespace
