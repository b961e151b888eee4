// gl_draw FONT TEXT [-s HEIGHT] [-o OUT.png]
//
// Draws TEXT (UTF-8; '\n' starts a line) at HEIGHT pixels (default 48)
// through OpenGL ES 3 with the reference shaders, headless (EGL on Mesa's
// surfaceless platform), and writes the picture as a grey PNG (default
// gl_draw.png): the atlas uploaded whole, the layout's quads drawn white on
// black into a framebuffer object, read back.
//
// Bad input (wrong arguments, an unreadable FONT or not a font, a height
// outside (0, 10000], text too large for a 4096 x 4096 picture) and a
// machine without an EGL display give one line on standard error and a
// non-zero status.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <stb_image_write.h>

#include "font.h"
#include "gl_text.h"

static const char *const default_out = "gl_draw.png";
static const float default_height = 48.0f;
static const int margin = 8;  // pixels around the text's box
static const int max_side = 4096;
static const int status_usage = 2;
static const int status_failed = 1;

struct options {
    const char *font = nullptr;
    const char *text = nullptr;
    const char *out = default_out;
    float height = default_height;
};

static bool parse_options(int argc, char **argv, options *o)
{
    int positional = 0;
    for (int i = 1; i < argc; i++) {
        if ((strcmp(argv[i], "-o") == 0 || strcmp(argv[i], "-s") == 0) && i + 1 < argc) {
            if (argv[i][1] == 'o') {
                o->out = argv[++i];
            } else {
                char *end = nullptr;
                o->height = strtof(argv[++i], &end);
                if (*end != '\0')
                    return false;
            }
        } else if (argv[i][0] != '-' && positional < 2) {
            (positional++ == 0 ? o->font : o->text) = argv[i];
        } else {
            return false;
        }
    }
    return positional == 2;
}

static int fail(const char *what, const std::string &detail = "")
{
    fprintf(stderr, "gl_draw: %s%s\n", what, detail.c_str());
    return status_failed;
}

static int draw(font_atlas *at, const options &o)
{
    size_t length = strlen(o.text);
    font_text_box box;
    if (font_measure(at, o.text, length, o.height, nullptr, &box) != 0)
        return fail("HEIGHT must lie in (0, 10000]");
    float width = box.x1 - box.x0 + 2 * margin, height = box.y1 - box.y0 + 2 * margin;
    if (width > (float)max_side || height > (float)max_side)
        return fail("TEXT is too large for one picture");
    gl_text_error error;
    gl_text *gl = gl_text_create((int)width + 1, (int)height + 1, &error);
    if (!gl)
        return fail("cannot draw through GL: ", error.what);
    std::vector<font_quad> quads(box.quads);
    int status = font_layout(at, o.text, length, o.height, margin - box.x0, margin - box.y0, nullptr, quads.data(),
                             quads.size(), &box);
    std::vector<unsigned char> picture;
    bool drawn = status == 0 && gl_text_upload_atlas(gl, at) &&
                 gl_text_draw(gl, at, quads.data(), box.quads, &picture);
    int w = (int)width + 1, h = (int)height + 1;
    gl_text_destroy(gl);
    if (status == FONT_LAYOUT_TOO_MANY_GLYPHS)
        return fail("TEXT needs more distinct glyphs than the atlas holds at once");
    if (!drawn)
        return fail("the GL drawing failed");
    if (!stbi_write_png(o.out, w, h, 1, picture.data(), w))
        return fail("cannot write ", o.out);
    return 0;
}

int main(int argc, char **argv)
{
    options o;
    if (!parse_options(argc, argv, &o)) {
        fprintf(stderr, "gl_draw: usage: gl_draw FONT TEXT [-s HEIGHT] [-o OUT.png]\n");
        return status_usage;
    }
    font_atlas *at = font_init();
    int loaded = font_load_file(at, o.font);
    if (loaded != FONT_OK) {
        font_free(at);
        return fail(loaded == FONT_ERROR_NOT_A_FONT ? "not a font: " : "cannot read ", o.font);
    }
    int status = draw(at, o);
    font_free(at);
    return status;
}
