// Window clipping on X: the parent, two overlapping children and a
// grandchild of the headless scene, read back from the screen after each
// step (create, invalidate the parent only, repaint the lower sibling, raise
// and lower, move, hide, destroy).
#include "x11_fixture.h"

#include "platform/clip_scene.h"

namespace {

using namespace x11test;

class X11ClipTest : public X11Test {};

TEST_F(X11ClipTest, ChildrenAreClippedAndUncoveredAreasRepaintedOnTheScreen)
{
    clipscene::Scene scene;
    scene.Create(POINT{60, 40});
    POINT origin{60, 40};
    scene.Run([] { Settle(); },
              [&](POINT at) {
                  uint32_t p = ScreenPixel(POINT{origin.x + at.x, origin.y + at.y});
                  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
              });
    EXPECT_EQ(DifferingPixels(scene.parent, false), 0);
    scene.Destroy();
    Settle();
}

}  // namespace
