/*
 * Runs one glyph set through three generators and adds up the texels of the bitmaps they produce.
 * The run functions share one signature, so the tables at the end can name them and
 * run_generator_job can call any of them through a pointer. FreeType needs a library and a face
 * per set and size, which ft_face creates on first use and keeps. The size check calls all three
 * runs and compares their bitmaps glyph by glyph.
 */
#include "glyph_runs.h"

#include <err.h>
#include <math.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "msdf/msdf.h"
#include "texel.h"

static const float atlas_tile = 32.0f;
static const float font_units_per_shape_unit = 64.0f;
static const int size_tolerance = 1;  // texels; box rounding differs by one

// --- The module ------------------------------------------------------------

long run_msdf_set(glyph_set *s, glyph_size *sizes)
{
    long texels = 0;
    for (int i = 0; i < set_glyph_count; i++) {
        msdf_Result r;
        glyph_size size = {0, 0};
        // When generation returns false the size stays 0 x 0: the glyph adds no texels and r.rgb
        // is not read.
        if (msdf_genGlyph(&r, &s->stb, s->glyphs[i], set_border, s->scale, set_range, NULL)) {
            size.w = r.width;
            size.h = r.height;
            msdf__free(r.rgb, NULL);
        }
        texels += (long)size.w * size.h;
        if (sizes)
            sizes[i] = size;
    }
    return texels;
}

// --- stb_truetype ----------------------------------------------------------

// The atlas turns field values into bytes along a ramp of channel values
// (texel.h); one unit of field value is set_range shape units.
float atlas_ramp_pixels(const glyph_set *s)
{
    // The ramp is taken for a 32-pixel tile whatever the set's size, so its width in pixels grows
    // with s->scale alone. k.ts * 2s - s maps 0..1 onto -s..s: 0 gives -s, 0.5 gives 0 and 1 gives
    // s. A ramp one field unit wide is 2/32 * 64 = 4 font units, which the scale turns into
    // pixels.
    texel_ramp k = texel_ramp_for_tile(atlas_tile);
    float ramp_start = k.ts * (k.s + k.s) - k.s;
    float ramp_end = k.te * (k.s + k.s) - k.s;
    float shape_units = (ramp_end - ramp_start) * set_range;
    return shape_units * font_units_per_shape_unit * s->scale;
}

float stb_pixel_dist_scale(const glyph_set *s)
{
    // All 255 byte steps are spread over the ramp: a ramp 5.1 pixels wide would give 50 per pixel.
    return 255.0f / atlas_ramp_pixels(s);
}

long run_stb_sdf_set(glyph_set *s, glyph_size *sizes)
{
    float dist_scale = stb_pixel_dist_scale(s);
    long texels = 0;
    for (int i = 0; i < set_glyph_count; i++) {
        glyph_size size = {0, 0};
        int xoff, yoff;
        unsigned char *b = stbtt_GetGlyphSDF(&s->stb, s->scale, s->glyphs[i], (int)set_border,
                                             stb_onedge_value, dist_scale, &size.w, &size.h,
                                             &xoff, &yoff);
        // A glyph without outline gives a null bitmap; its size is then forced to zero so that the
        // total and the sizes agree with the module's.
        if (b)
            stbtt_FreeSDF(b, s->stb.userdata);
        else
            size.w = size.h = 0;
        texels += (long)size.w * size.h;
        if (sizes)
            sizes[i] = size;
    }
    return texels;
}

// --- FreeType --------------------------------------------------------------

static FT_Library ft_library;
// A size request changes the face itself, so each set and size has a face of its own.
static FT_Face ft_faces[set_count][set_size_count];

static void ft_check(FT_Error e, const char *what, const glyph_set *s)
{
    if (e)
        errx(1, "FreeType: %s failed on %s (error %d)", what, s->path, e);
}

// The SDF renderer pads by its spread, as stb_truetype pads by its
// padding. The size request gives the scale itself (16.16 fixed point of
// 26.6 pixels per font unit) rather than a character size, which would be
// rounded to 1/64 point, so FreeType's scale equals stb_truetype's.
static FT_Face ft_face(const glyph_set *s)
{
    FT_Face *cached = &ft_faces[s->id][s->size];
    if (*cached)
        return *cached;
    // All faces share one library, so it is created and given its spread once, before the first
    // face.
    if (!ft_library) {
        ft_check(FT_Init_FreeType(&ft_library), "FT_Init_FreeType", s);
        FT_UInt spread = set_border;
        ft_check(FT_Property_Set(ft_library, "sdf", "spread", &spread), "spread", s);
    }
    FT_Face face;
    // FreeType reads from s->file without copying it, so the file's bytes must outlive the cached
    // face.
    ft_check(FT_New_Memory_Face(ft_library, s->file, s->file_size, 0, &face), "FT_New_Memory_Face", s);
    // A scale of 1/64 gives 1/64 * 64 * 65536 = 65536, which is 1.0 in 16.16.
    FT_Long fixed_scale = (FT_Long)lroundf(s->scale * 64.0f * 65536.0f);
    FT_Size_RequestRec req = {FT_SIZE_REQUEST_TYPE_SCALES, fixed_scale, fixed_scale, 0, 0};
    ft_check(FT_Request_Size(face, &req), "FT_Request_Size", s);
    *cached = face;
    return face;
}

// The module neither hints nor uses embedded bitmaps; neither does this.
// The slot owns the bitmap and releases it on the next load.
long run_freetype_sdf_set(glyph_set *s, glyph_size *sizes)
{
    FT_Face face = ft_face(s);
    long texels = 0;
    for (int i = 0; i < set_glyph_count; i++) {
        ft_check(FT_Load_Glyph(face, (FT_UInt)s->glyphs[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
                 "FT_Load_Glyph", s);
        ft_check(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF), "FT_Render_Glyph", s);
        // Read before the next load, which reuses the slot.
        glyph_size size = {(int)face->glyph->bitmap.width, (int)face->glyph->bitmap.rows};
        texels += (long)size.w * size.h;
        if (sizes)
            sizes[i] = size;
    }
    return texels;
}

// --- Comparability ---------------------------------------------------------

static void check_peer(const glyph_set *s, const glyph_size *module, const glyph_size *peer,
                       const char *peer_name)
{
    // A difference of one texel passes and two ends the program. Index i stands for code 33 + i,
    // so entry 32 is reported as 'A'.
    for (int i = 0; i < set_glyph_count; i++)
        if (abs(module[i].w - peer[i].w) > size_tolerance ||
            abs(module[i].h - peer[i].h) > size_tolerance)
            errx(1, "%s: %s's bitmap of '%c' is %dx%d, the module's %dx%d: not comparable",
                 s->name, peer_name, set_first_code + i, peer[i].w, peer[i].h, module[i].w,
                 module[i].h);
}

void check_comparable_sizes(glyph_set *s)
{
    glyph_size module[set_glyph_count], stb[set_glyph_count], ft[set_glyph_count];
    // The three runs fill their arrays in the same glyph order, which lets check_peer compare them
    // by index.
    run_msdf_set(s, module);
    run_stb_sdf_set(s, stb);
    run_freetype_sdf_set(s, ft);
    check_peer(s, module, stb, "stb_truetype");
    check_peer(s, module, ft, "FreeType");
}

// --- Generators by name ----------------------------------------------------

const generator module_generator = {"msdf", run_msdf_set};
const generator peer_generators[peer_count] = {
    {"stb_sdf", run_stb_sdf_set},
    {"freetype_sdf", run_freetype_sdf_set},
};

int is_peer_on(const generator *g, const glyph_set *s)
{
    // The generator is told apart by its function, not its name. Every other generator counts as a
    // peer on every set.
    return !(g->run == run_stb_sdf_set && s->has_cubics);
}

void run_generator_job(void *arg)
{
    const generator_job *job = (const generator_job *)arg;
    const long texels = job->g->run(job->s, NULL);
    benchmark::DoNotOptimize(texels);
}
