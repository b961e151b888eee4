#version 300 es
// Glyph quads: screen position in pixels, y down from the target's top-left
// corner, and normalised atlas coordinates, t down from the first row.
precision highp float;

in vec2 a_position;
in vec2 a_texcoord;

uniform vec2 u_target_size;  // px

out vec2 v_texcoord;

void main()
{
    vec2 clip = a_position / u_target_size * 2.0 - 1.0;
    gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
    v_texcoord = a_texcoord;
}
