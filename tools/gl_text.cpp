// The GL path: EGL surfaceless context, reference shader program, atlas
// texture, target framebuffer, and the draw of a list of quads.
//
//   context   EGL_PLATFORM_SURFACELESS_MESA display, OpenGL ES 3 context,
//             no surface: the target is a framebuffer object
//   program   msdf_text.vert + msdf_text.frag, uniforms from the shader
//             contract
//   texture   the texel buffer as RGB8, LINEAR, CLAMP_TO_EDGE
//   draw      two triangles per quad, premultiplied white blended onto
//             black, read back top row first
#include "gl_text.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

static const int max_target_side = 4096;

// The initial values mean "not made yet". gl_text_destroy relies on them to clean up after a setup
// that stopped halfway. texture_sized records that the texture has been given storage by a whole
// upload.
struct gl_text {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0, vertex_array = 0, vertex_buffer = 0;
    GLuint texture = 0, framebuffer = 0, renderbuffer = 0;
    int width = 0, height = 0;
    bool texture_sized = false;
};

// --- Context -------------------------------------------------------------

static bool fail(gl_text_error *error, gl_text_failure kind, const std::string &what)
{
    // Callers may pass a null error when they do not need the reason.
    if (error) {
        error->kind = kind;
        error->what = what;
    }
    // Returning false lets a caller fail in a single return statement or at the end of an ||
    // chain.
    return false;
}

static bool open_context(gl_text *gl, gl_text_error *error)
{
    // The function belongs to an EGL extension, so its address is asked for at run time.
    auto get_display = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!get_display)
        return fail(error, gl_text_no_display, "EGL has no eglGetPlatformDisplayEXT");
    gl->display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (gl->display == EGL_NO_DISPLAY || !eglInitialize(gl->display, &major, &minor)) {
        // The context is still unset on this path, which makes gl_text_destroy skip its GL calls.
        gl->display = EGL_NO_DISPLAY;
        return fail(error, gl_text_no_display, "no EGL display on the surfaceless platform");
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return fail(error, gl_text_failed, "EGL cannot bind OpenGL ES");
    // Name and value pairs, ended by EGL_NONE.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    // Surfaceless contexts need no config (EGL_KHR_no_config_context).
    gl->context = eglCreateContext(gl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (gl->context == EGL_NO_CONTEXT)
        return fail(error, gl_text_failed, "no OpenGL ES 3 context");
    // With no surface there is no default framebuffer to draw into, which is why make_target has
    // to supply one. The later functions do not make the context current again: they must run on
    // this thread while it still is.
    if (!eglMakeCurrent(gl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl->context))
        return fail(error, gl_text_failed, "cannot make the context current");
    return true;
}

// --- Program -------------------------------------------------------------

static GLuint compile(GLenum kind, const char *source, std::string *log)
{
    GLuint shader = glCreateShader(kind);
    // The null length array tells GL that the source ends at its terminating zero.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Starts empty so that the log is a valid string even if GL writes nothing; longer logs
        // are cut to 1023 characters.
        char text[1024] = "";
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        *log = text;
        glDeleteShader(shader);
        // GL never uses 0 as a shader's name, so it can stand for failure.
        return 0;
    }
    return shader;
}

static bool build_program(gl_text *gl, gl_text_error *error)
{
    std::string log;
    GLuint vs = compile(GL_VERTEX_SHADER, gl_text_vertex_source, &log);
    if (!vs)
        return fail(error, gl_text_failed, "vertex shader: " + log);
    GLuint fs = compile(GL_FRAGMENT_SHADER, gl_text_fragment_source, &log);
    if (!fs) {
        glDeleteShader(vs);
        return fail(error, gl_text_failed, "fragment shader: " + log);
    }
    gl->program = glCreateProgram();
    glAttachShader(gl->program, vs);
    glAttachShader(gl->program, fs);
    // Attribute locations take effect at link time, so they must be bound before glLinkProgram.
    // gl_text_draw feeds positions to 0 and texture coordinates to 1 by these fixed numbers.
    glBindAttribLocation(gl->program, 0, "a_position");
    glBindAttribLocation(gl->program, 1, "a_texcoord");
    glLinkProgram(gl->program);
    // An attached shader is only marked for deletion here and goes away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(gl->program, GL_LINK_STATUS, &ok);
    // The program is already stored in gl, so gl_text_destroy frees it after a failed link.
    if (!ok)
        return fail(error, gl_text_failed, "the shaders do not link");
    return true;
}

// --- Target and texture --------------------------------------------------

static bool make_target(gl_text *gl, gl_text_error *error)
{
    // A renderbuffer is enough for the target: it is drawn to and read back, but not sampled.
    glGenRenderbuffers(1, &gl->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, gl->renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, gl->width, gl->height);
    glGenFramebuffers(1, &gl->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl->renderbuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail(error, gl_text_failed, "the framebuffer is incomplete");
    glGenTextures(1, &gl->texture);
    glBindTexture(GL_TEXTURE_2D, gl->texture);
    // The default minifying filter needs mipmaps. Only level 0 is uploaded, so with that filter
    // the texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default wrap mode repeats, which would blend texels from the opposite edge into samples
    // at the atlas border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenVertexArrays(1, &gl->vertex_array);
    glGenBuffers(1, &gl->vertex_buffer);
    // GL keeps errors until they are asked for, so this one query covers the calls above, and the
    // drawing functions end the same way.
    return glGetError() == GL_NO_ERROR || fail(error, gl_text_failed, "GL error while setting up");
}

gl_text *gl_text_create(int width, int height, gl_text_error *error)
{
    if (width < 1 || height < 1 || width > max_target_side || height > max_target_side) {
        fail(error, gl_text_failed, "target size out of range");
        return nullptr;
    }
    gl_text *gl = new gl_text;
    gl->width = width;
    gl->height = height;
    // The order is fixed: the program and the target both need the current context, and || stops
    // at the first step that fails.
    if (!open_context(gl, error) || !build_program(gl, error) || !make_target(gl, error)) {
        // Also run on a half-built gl; the error has been filled in by the step that failed.
        gl_text_destroy(gl);
        return nullptr;
    }
    return gl;
}

void gl_text_destroy(gl_text *gl)
{
    if (!gl)
        return;
    // Deleting GL objects needs a context. The name 0 is ignored by the delete calls, so objects
    // that were not made need no tests of their own.
    if (gl->context != EGL_NO_CONTEXT) {
        glDeleteBuffers(1, &gl->vertex_buffer);
        glDeleteVertexArrays(1, &gl->vertex_array);
        glDeleteTextures(1, &gl->texture);
        glDeleteFramebuffers(1, &gl->framebuffer);
        glDeleteRenderbuffers(1, &gl->renderbuffer);
        glDeleteProgram(gl->program);
        // The context is released first, because EGL puts off destroying one that is still
        // current.
        eglMakeCurrent(gl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(gl->display, gl->context);
    }
    // The display stays initialised: EGL displays are process-wide, and
    // terminating one unloads the driver, whose own allocations then
    // outlive it.
    eglReleaseThread();
    delete gl;
}

std::string gl_text_renderer(const gl_text *gl)
{
    (void)gl;
    // The query goes to the current context, not to gl, and a null answer becomes an empty string.
    const GLubyte *name = glGetString(GL_RENDERER);
    return name ? (const char *)name : "";
}

bool gl_text_upload_atlas(gl_text *gl, const font_atlas *atlas)
{
    font_shader_params p;
    uint32_t row = 0;
    const unsigned char *texels = font_texels(atlas, &row);
    // Checked before any GL call, so a refusal leaves the texture as it was.
    if (font_get_shader_params(atlas, &p) != 0 || !texels)
        return false;
    glBindTexture(GL_TEXTURE_2D, gl->texture);
    // Rows of three-byte texels need not end on a multiple of 4: 5 texels take 15 bytes, and the
    // default alignment would step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Zero means that rows follow each other at the width given to glTexImage2D, so the buffer's
    // rows must be exactly texels_width texels long.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, (GLsizei)p.texels_width, (GLsizei)p.texels_height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, texels);
    // From here on gl_text_upload_tiles and gl_text_draw accept this gl; before, both return
    // false.
    gl->texture_sized = true;
    return glGetError() == GL_NO_ERROR;
}

bool gl_text_upload_tiles(gl_text *gl, const font_atlas *atlas, const font_tile_rect *rects, size_t count)
{
    uint32_t row = 0;
    const unsigned char *texels = font_texels(atlas, &row);
    // glTexSubImage2D can only overwrite storage that exists, hence the need for an earlier whole
    // upload.
    if (!gl->texture_sized || !texels)
        return false;
    glBindTexture(GL_TEXTURE_2D, gl->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Lets GL step from one row of a tile to the next across the whole buffer instead of by the
    // tile's width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)row);  // rows of the whole buffer
    for (size_t i = 0; i < count; i++) {
        // The source starts at the tile's first texel, 3 bytes each: x 64, y 32 in rows of 1024 is
        // byte 3 * (32 * 1024 + 64) = 98496. Rectangles must lie inside the uploaded texture.
        const font_tile_rect &r = rects[i];
        glTexSubImage2D(GL_TEXTURE_2D, 0, (GLint)r.x, (GLint)r.y, (GLsizei)r.w, (GLsizei)r.h, GL_RGB,
                        GL_UNSIGNED_BYTE, texels + 3 * ((size_t)r.y * row + r.x));
    }
    // Pixel store settings belong to the context and would carry over to later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR;
}

// --- Draw ----------------------------------------------------------------

// Six vertices per quad, each x, y, s, t.
static std::vector<float> quad_vertices(const font_quad *quads, size_t count)
{
    std::vector<float> v;
    // Six vertices of four floats make 24 per quad.
    v.reserve(count * 24);
    for (size_t i = 0; i < count; i++) {
        const font_quad &q = quads[i];
        // Corners 0 and 1 share y0, corners 2 and 3 share y1; the even ones lie at x0.
        const float corners[4][4] = {{q.x0, q.y0, q.s0, q.t0}, {q.x1, q.y0, q.s1, q.t0},
                                     {q.x0, q.y1, q.s0, q.t1}, {q.x1, q.y1, q.s1, q.t1}};
        // The triangles 0 1 2 and 2 1 3 share the diagonal from 1 to 2 and turn the same way.
        for (int k : {0, 1, 2, 2, 1, 3})
            v.insert(v.end(), corners[k], corners[k] + 4);
    }
    return v;
}

static void set_uniforms(const gl_text *gl, const font_shader_params &p)
{
    // glUniform calls act on the program in use, so this has to come first.
    glUseProgram(gl->program);
    // Texture unit 0, the one gl_text_draw makes active before it binds the atlas.
    glUniform1i(glGetUniformLocation(gl->program, "u_atlas"), 0);
    glUniform2f(glGetUniformLocation(gl->program, "u_target_size"), (float)gl->width, (float)gl->height);
    glUniform1f(glGetUniformLocation(gl->program, "u_range_texels"), p.range_texels);
    glUniform1f(glGetUniformLocation(gl->program, "u_edge_value"), p.edge_value);
    glUniform1f(glGetUniformLocation(gl->program, "u_min_screen_range"), p.min_screen_range);
    glUniform4f(glGetUniformLocation(gl->program, "u_colour"), 1.0f, 1.0f, 1.0f, 1.0f);
}

bool gl_text_draw(gl_text *gl, const font_atlas *atlas, const font_quad *quads, size_t count,
                  std::vector<unsigned char> *coverage)
{
    font_shader_params p;
    // On this early return the caller's coverage vector is left untouched.
    if (!gl->texture_sized || font_get_shader_params(atlas, &p) != 0)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer);
    glViewport(0, 0, gl->width, gl->height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // The source colour is already multiplied by its alpha, so it is added unscaled: white at
    // alpha 0.5 over a stored 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    set_uniforms(gl, p);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl->texture);

    // With a count of 0 nothing is drawn, and the result is an all-black picture rather than a
    // failure.
    std::vector<float> v = quad_vertices(quads, count);
    glBindVertexArray(gl->vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, gl->vertex_buffer);
    // Replaces the buffer's whole contents, so nothing is kept from an earlier draw.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // The last argument is a byte offset into the buffer bound above, so the binding must come
    // first. A vertex takes 16 bytes, with the texture coordinates at byte 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), (const void *)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), (const void *)(2 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(count * 6));

    std::vector<unsigned char> rgba(4 * (size_t)gl->width * (size_t)gl->height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Waits until the drawing is finished. RGBA bytes are a format that OpenGL ES accepts for
    // reading this kind of target, so the single channel is picked out afterwards.
    glReadPixels(0, 0, gl->width, gl->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    coverage->assign((size_t)gl->width * (size_t)gl->height, 0);
    for (int y = 0; y < gl->height; y++) {  // GL's first row is the bottom one
        // Flips the picture: at height 3, output row 0 comes from GL row 2.
        const unsigned char *from = &rgba[4 * (size_t)(gl->height - 1 - y) * (size_t)gl->width];
        for (int x = 0; x < gl->width; x++)
            (*coverage)[(size_t)y * (size_t)gl->width + (size_t)x] = from[4 * (size_t)x];
    }
    return glGetError() == GL_NO_ERROR;
}
