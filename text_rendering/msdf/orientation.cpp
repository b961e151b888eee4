// Outline orientation. The field's sign convention expects outer contours
// to run clockwise (y up), as TrueType draws them. CFF outlines run the
// other way and the font reader does not reorient them, so their field
// comes out inverted: interiors below 0.5. When the contours' shoelace
// totals sum below zero the finished field is mirrored about 0.5; any other
// glyph is left exactly as computed.
#include "stages.h"

double msdf_outlineOrientation(const msdf_Contour *contours, size_t contour_count)
{
    double sum = 0.0;
    for (size_t i = 0; i < contour_count; i++)
        sum += msdf_contourArea(&contours[i]);
    return sum;
}

void msdf_invertField(float *bitmap, int w, int h)
{
    size_t count = 3 * (size_t)w * (size_t)h;
    for (size_t i = 0; i < count; i++)
        bitmap[i] = 1.0f - bitmap[i];
}
