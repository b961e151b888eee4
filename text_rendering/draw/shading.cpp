// Drawing quads on the CPU with the formulas of the reference shaders
// (shaders/msdf_text.frag, the same formulas kept there on purpose: a
// change to one is a change to both), so that a program without a GPU, the
// preview tool and the GPU test draw exactly what a shader draws.
//
//   sample    bilinear, as a GPU filters an RGB8 texture: texel centres at
//             half-texel positions, edges clamped
//   coverage  median of the channels, screen range from pixels per texel,
//             a one-pixel ramp across the outline
//   blend     premultiplied white over the image, rounded to bytes
#include "font.h"

#include <math.h>

#include "draw_private.h"

namespace {

struct texels {
    const unsigned char *rgb;
    uint32_t width, height;
};

float median3(float r, float g, float b)
{
    return fmaxf(fminf(r, g), fminf(fmaxf(r, g), b));
}

float channel(const texels &t, uint32_t col, uint32_t row, int c)
{
    return (float)t.rgb[3 * ((size_t)row * t.width + col) + (size_t)c] / 255.0f;
}

// The median of the three channels, each filtered bilinearly at (x, y) in
// texels (the texel (i, j) has its centre at (i + 0.5, j + 0.5)).
float sample_median(const texels &t, float x, float y)
{
    float u = x - 0.5f, v = y - 0.5f;
    float i = floorf(u), j = floorf(v);
    float a = u - i, b = v - j;
    auto clamp_index = [](float k, uint32_t n) {
        return k < 0.0f ? 0u : k > (float)(n - 1) ? n - 1 : (uint32_t)k;
    };
    uint32_t i0 = clamp_index(i, t.width), i1 = clamp_index(i + 1.0f, t.width);
    uint32_t j0 = clamp_index(j, t.height), j1 = clamp_index(j + 1.0f, t.height);
    float ch[3];
    for (int c = 0; c < 3; c++) {
        float top = channel(t, i0, j0, c) * (1.0f - a) + channel(t, i1, j0, c) * a;
        float bottom = channel(t, i0, j1, c) * (1.0f - a) + channel(t, i1, j1, c) * a;
        ch[c] = top * (1.0f - b) + bottom * b;
    }
    return median3(ch[0], ch[1], ch[2]);
}

float screen_range(const font_shader_params &p, float pixels_per_texel_x, float pixels_per_texel_y)
{
    return fmaxf(p.range_texels * 0.5f * (pixels_per_texel_x + pixels_per_texel_y), p.min_screen_range);
}

float coverage(const font_shader_params &p, float sd, float range)
{
    return fminf(fmaxf((sd - p.edge_value) * range + 0.5f, 0.0f), 1.0f);
}

unsigned char blend(unsigned char d, float c)
{
    return (unsigned char)lrintf((c + (float)d / 255.0f * (1.0f - c)) * 255.0f);
}

// First and one-past-last pixel whose centre lies in [lo, hi), within n.
void pixel_span(float lo, float hi, uint32_t n, int64_t *first, int64_t *end)
{
    *first = (int64_t)ceilf(fmaxf(lo - 0.5f, -1.0f));
    *end = (int64_t)ceilf(fminf(hi - 0.5f, (float)n));
    if (*first < 0)
        *first = 0;
    if (*end > (int64_t)n)
        *end = (int64_t)n;
}

void draw_quad(const texels &t, const font_shader_params &p, const font_quad &q, unsigned char *pixels,
               uint32_t width, uint32_t height, size_t stride)
{
    float w = q.x1 - q.x0, h = q.y1 - q.y0;
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    float texels_x = (q.tx1 - q.tx0) / w, texels_y = (q.ty1 - q.ty0) / h;  // per pixel
    float range = screen_range(p, 1.0f / texels_x, 1.0f / texels_y);
    int64_t x_first, x_end, y_first, y_end;
    pixel_span(q.x0, q.x1, width, &x_first, &x_end);
    pixel_span(q.y0, q.y1, height, &y_first, &y_end);
    for (int64_t py = y_first; py < y_end; py++) {
        float ty = q.ty0 + ((float)py + 0.5f - q.y0) * texels_y;
        unsigned char *row = pixels + (size_t)py * stride;
        for (int64_t px = x_first; px < x_end; px++) {
            float tx = q.tx0 + ((float)px + 0.5f - q.x0) * texels_x;
            row[px] = blend(row[px], coverage(p, sample_median(t, tx, ty), range));
        }
    }
}

}  // namespace

int font_draw_quads(const font_atlas *atlas, const font_quad *quads, size_t count, unsigned char *pixels,
                    uint32_t width, uint32_t height, size_t stride)
{
    font_shader_params p;
    if (!font_is_loaded(atlas) || (!quads && count > 0) || !pixels || width == 0 || height == 0 ||
        stride < width || font_get_shader_params(atlas, &p) != 0)
        return -1;
    texels t = {atlas->atlas, p.texels_width, p.texels_height};
    for (size_t i = 0; i < count; i++)
        draw_quad(t, p, quads[i], pixels, width, height, stride);
    return 0;
}
