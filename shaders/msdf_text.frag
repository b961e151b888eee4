#version 300 es
// Reference fragment shader for text from a textrender atlas (GLSL ES
// 3.00, also WebGL 2). The formulas are those of the library's CPU drawing
// (text_rendering/draw/shading.cpp), kept the same on purpose: a change to
// one is a change to both.
//
// Uniforms (values from font_get_shader_params)
//   u_atlas             sampler2D  the texel buffer as an RGB8 texture,
//                                  texels_width x texels_height, LINEAR
//                                  filtering, CLAMP_TO_EDGE, no mipmaps
//   u_range_texels      float      range_texels
//   u_edge_value        float      edge_value
//   u_min_screen_range  float      min_screen_range
//   u_colour            vec4       text colour, premultiplied by its alpha
// In
//   v_texcoord  vec2  from msdf_text.vert
// Out
//   out_colour  vec4  u_colour times coverage: blend with ONE,
//                     ONE_MINUS_SRC_ALPHA
//
// Coverage: the median of the three channels is the distance to the
// outline on the stored byte scale; times the range in screen pixels it is
// a distance in pixels, and the pixel is covered linearly over one pixel
// across the outline. The screen range comes from how many screen pixels
// one texel spans (the texture coordinates' derivatives, x and y averaged)
// and is kept at least u_min_screen_range, so that text too small for the
// range still reaches 0 and 1: no grey box around glyphs, no faded strokes.
precision highp float;

uniform sampler2D u_atlas;
uniform float u_range_texels;
uniform float u_edge_value;
uniform float u_min_screen_range;
uniform vec4 u_colour;

in vec2 v_texcoord;

out vec4 out_colour;

float median3(vec3 c)
{
    return max(min(c.r, c.g), min(max(c.r, c.g), c.b));
}

void main()
{
    float sd = median3(texture(u_atlas, v_texcoord).rgb);
    vec2 texels_per_pixel = fwidth(v_texcoord) * vec2(textureSize(u_atlas, 0));
    vec2 pixels_per_texel = 1.0 / texels_per_pixel;
    float screen_range = max(u_range_texels * 0.5 * (pixels_per_texel.x + pixels_per_texel.y),
                             u_min_screen_range);
    float coverage = clamp((sd - u_edge_value) * screen_range + 0.5, 0.0, 1.0);
    out_colour = u_colour * coverage;
}
