#pragma once

namespace vexilo {

// Where the bitmap view puts a picture inside the preview area.
struct Placement {
    long long left = 0;
    long long top = 0;
    long long width = 0;
    long long height = 0;
    // False when the scaled size has no area: nothing is drawn then.
    bool visible = false;
};

// Scales the natural size w0 x h0 by the percentages p (across) and q (down),
// fits it into the area W x H keeping its proportions when pageWidth is set,
// and centres it; a side at or beyond the area starts at 2.
Placement placePicture(long long w0, long long h0, long long p, long long q, bool pageWidth,
                       long long areaWidth, long long areaHeight);

} // namespace vexilo
