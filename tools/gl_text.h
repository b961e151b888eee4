// Drawing text through OpenGL ES 3 with the reference shaders, headless:
// an EGL context on Mesa's surfaceless platform (software rasteriser
// llvmpipe where there is no GPU), one framebuffer object as the target.
//
//   gl_text *gl = gl_text_create(width, height, &error);   // null: see error
//   gl_text_upload_atlas(gl, atlas);            // the whole texel buffer
//   gl_text_upload_tiles(gl, atlas, rects, n);  // or only changed tiles
//   gl_text_draw(gl, atlas, quads, count, &coverage);  // width x height bytes, y down
//   gl_text_destroy(gl);
//
// Text is drawn white on black with the blending the shader expects, so the
// target's red channel is the coverage image that font_draw_quads draws.
#ifndef GL_TEXT_H
#define GL_TEXT_H

#include <string>
#include <vector>

#include "font.h"

struct gl_text;

// Why gl_text_create failed: no EGL display at all (the machine cannot run
// GL: callers may skip) or a later step (a fault to report).
enum gl_text_failure { gl_text_no_display, gl_text_failed };

struct gl_text_error {
    gl_text_failure kind;
    std::string what;
};

// A context and a width x height target (1 to 4096 pixels each side).
gl_text *gl_text_create(int width, int height, gl_text_error *error);
void gl_text_destroy(gl_text *gl);
// The renderer's name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
std::string gl_text_renderer(const gl_text *gl);

// The atlas's texel buffer into the texture, whole; false on a GL error.
bool gl_text_upload_atlas(gl_text *gl, const font_atlas *atlas);
// Only the given tile rectangles, from the same buffer (glTexSubImage2D);
// the texture must have been uploaded whole once.
bool gl_text_upload_tiles(gl_text *gl, const font_atlas *atlas, const font_tile_rect *rects, size_t count);
// Clears the target, draws the quads and reads the red channel back, top
// row first; false on a GL error.
bool gl_text_draw(gl_text *gl, const font_atlas *atlas, const font_quad *quads, size_t count,
                  std::vector<unsigned char> *coverage);

// The reference shaders' sources (generated from shaders/).
extern const char *const gl_text_vertex_source;
extern const char *const gl_text_fragment_source;

#endif
