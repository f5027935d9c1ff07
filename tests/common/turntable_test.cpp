// The turntable's camera path.

#include "common/turntable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

ExportView StartView() {
    ExportView view;
    view.position = {5, 1, 3};  // 4 east of the axis
    view.lookAt = {1, 1, 0.5};  // on the axis
    view.up = {0.6, 0, 0.8};    // leaning east
    view.fov = 33;
    return view;
}

TEST(Turntable, FramesTurnPositionLookAtAndUpAboutTheVerticalAxis) {
    const ExportView start = StartView();
    struct Case {
        int frame, frames;
        double x, y, upX, upY;  // expected position and up
    } cases[] = {
        {1, 4, 1, 5, 0, 0.6},    // a quarter turn, counter-clockwise seen from above
        {2, 4, -3, 1, -0.6, 0},  // half
        {3, 12, 1, 5, 0, 0.6},   // also a quarter
        {5, 4, 1, 5, 0, 0.6},    // past a full turn
        {-1, 4, 1, -3, 0, -0.6},
    };
    for (const Case& c : cases) {
        ExportView v = TurntableView(start, 1, 1, c.frame, c.frames);
        EXPECT_NEAR(v.position.x, c.x, 1e-12) << c.frame << "/" << c.frames;
        EXPECT_NEAR(v.position.y, c.y, 1e-12) << c.frame << "/" << c.frames;
        EXPECT_EQ(v.position.z, 3);
        EXPECT_NEAR(v.lookAt.x, 1, 1e-12);
        EXPECT_NEAR(v.lookAt.y, 1, 1e-12);
        EXPECT_NEAR(v.up.x, c.upX, 1e-12);
        EXPECT_NEAR(v.up.y, c.upY, 1e-12);
        EXPECT_EQ(v.up.z, 0.8);
        EXPECT_EQ(v.fov, 33);
    }
    // Frame 0 (and every whole turn) is the start view exactly; no frames at
    // all leaves the view alone rather than dividing by zero.
    for (auto [frame, frames] : {std::pair{0, 6}, std::pair{6, 6}, std::pair{3, 0}}) {
        ExportView v = TurntableView(start, 1, 1, frame, frames);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(Coordinate(v.position, k), Coordinate(start.position, k));
            EXPECT_EQ(Coordinate(v.up, k), Coordinate(start.up, k));
        }
    }
}

TEST(Turntable, FrameNamesHaveAtLeastFourDigits) {
    EXPECT_EQ(TurntableFrameName("car", 0), "car.frame0000");
    EXPECT_EQ(TurntableFrameName("out/car", 359), "out/car.frame0359");
    EXPECT_EQ(TurntableFrameName("car", 12345), "car.frame12345");
}

}  // namespace
