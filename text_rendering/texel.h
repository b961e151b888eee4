// Conversion of one distance-field channel value into an 8-bit texel byte.
#ifndef TEXEL_H
#define TEXEL_H

// Field values are normalised to (c + 32) / 64 and ramp from 0 to 255 over
// [0.325, 0.675] of that: channel values -11.2 to 11.2. NaN gives 0.
typedef struct texel_ramp {
    float s;   // tile size
    float ta;  // width of the ramp
    float ts;  // where the ramp starts
    float te;  // where it ends
} texel_ramp;

texel_ramp texel_ramp_for_tile(float tile_size);
unsigned char texel_byte(float c, const texel_ramp *k);

#endif
