/*
 * Starts graphics on the fixture's machine, then checks that a drawn line includes its end point
 * and stops there.
 */
#include <gtest/gtest.h>

#include "fake_host.h"
#include "gfx/graphics.h"
#include "input/pc98.h"

TEST(MachineSmoke, InitgraphAndLine) {
    ktdtest::MachineFixture f;
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    ASSERT_EQ(graphresult(), grOk);
    setcolor(3);
    line(0, 0, 10, 0);
    EXPECT_EQ(getpixel(10, 0), 3u);
    EXPECT_EQ(getpixel(11, 0), 0u);
}
