#version 300 es
// Reference vertex shader for text from a textrender atlas (GLSL ES 3.00,
// also WebGL 2). Draws the quads of font_layout: each quad two triangles,
// its corners carrying the quad's screen corners and texture corners.
//
// Attributes
//   a_position  vec2  screen position in pixels, y down from the target's
//                     top-left corner (font_quad x0..x1, y0..y1)
//   a_texcoord  vec2  normalised atlas coordinates (font_quad s0..s1, t0..t1),
//                     t down from the texel buffer's first row
// Uniforms
//   u_target_size  vec2  the target's width and height in pixels
// Out
//   v_texcoord  vec2  a_texcoord, for msdf_text.frag
//
// The atlas texture is uploaded with its first row at t = 0, so texture
// coordinates need no flip; only screen y is turned up for clip space.
precision highp float;

in vec2 a_position;
in vec2 a_texcoord;

uniform vec2 u_target_size;

out vec2 v_texcoord;

void main()
{
    vec2 clip = a_position / u_target_size * 2.0 - 1.0;
    gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
    v_texcoord = a_texcoord;
}
