// Where a dialog goes when the framework centres it: over the middle of its owner or of
// the work area, then back inside the work area.

#include "window/Centring.h"

#include <gtest/gtest.h>

namespace {

struct CentringCase {
    const char* what;
    CentringBox window;  // only its size counts
    CentringBox centreOn;
    CentringBox workArea;
    long x, y;
};

}  // namespace

TEST(Centring, CentresAndKeepsInsideTheWorkArea)
{
    const CentringBox screen{0, 0, 1280, 1024};
    const CentringCase cases[] = {
        {"on the screen", {0, 0, 450, 429}, screen, screen, 415, 298},
        {"odd sizes truncate", {0, 0, 451, 431}, {0, 0, 1281, 1025}, screen, 415, 297},
        {"over an owner", {0, 0, 255, 101}, {415, 298, 865, 727}, screen, 513, 462},
        {"owner at the right edge", {0, 0, 300, 100}, {1100, 0, 1280, 200}, screen, 980, 50},
        {"owner off the left and top", {0, 0, 300, 100}, {-200, -150, 100, 50}, screen, 0, 0},
        {"owner below the bottom", {0, 0, 300, 100}, {400, 1000, 700, 1100}, screen, 400, 924},
        {"larger than the work area", {0, 0, 1400, 1100}, screen, screen, 0, 0},
        {"work area not at the origin",
         {0, 0, 200, 100},
         {1280, 0, 2560, 1024},
         {1280, 0, 2560, 1000},
         1820,
         462},
        {"negative middle truncates toward zero",
         {0, 0, 101, 51},
         {-301, -201, 0, 0},
         {-1000, -1000, 0, 0},
         -200,
         -125},
    };
    for (const CentringCase& c : cases) {
        const CentringPoint p = CentredOrigin(c.window, c.centreOn, c.workArea);
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
    }
}
