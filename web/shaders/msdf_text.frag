#version 300 es
// MSDF text. The median of the three channels, less the edge value, times
// the range in screen pixels is the distance to the outline in pixels; the
// pixel is covered linearly over one pixel across it. The screen range is
// the texel range times the screen pixels one texel spans (derivatives, x
// and y averaged), held at u_min_screen_range or more so that small text
// shows no box and its strokes still reach full cover. The CPU drawing of
// the browser test (tests/web/cpu_draw.js) uses the same formulas.
precision highp float;

uniform sampler2D u_atlas;         // RGB8, LINEAR, CLAMP_TO_EDGE, no mipmaps
uniform float u_range_texels;      // texels the values 0 to 1 span
uniform float u_edge_value;        // value on the outline
uniform float u_min_screen_range;  // px
uniform vec4 u_colour;             // premultiplied; blend ONE, ONE_MINUS_SRC_ALPHA

in vec2 v_texcoord;

out vec4 out_colour;

float median3(vec3 c)
{
    return max(min(c.r, c.g), min(max(c.r, c.g), c.b));
}

void main()
{
    float sd = median3(texture(u_atlas, v_texcoord).rgb);
    vec2 pixels_per_texel = 1.0 / (fwidth(v_texcoord) * vec2(textureSize(u_atlas, 0)));
    float screen_range = max(u_range_texels * 0.5 * (pixels_per_texel.x + pixels_per_texel.y), u_min_screen_range);
    float coverage = clamp((sd - u_edge_value) * screen_range + 0.5, 0.0, 1.0);
    out_colour = u_colour * coverage;
}
