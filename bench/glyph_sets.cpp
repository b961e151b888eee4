/*
 * Loads each font once, checks it, and hands out pointers to static sets that stay valid until the
 * program ends. A request goes through glyph_set_sized, which fills an entry on first use: size 0
 * reads the file, and other sizes copy that entry and change its scale.
 */
#include "glyph_sets.h"

#include <err.h>

#include "check/font_check.h"
#include "util.h"

// The order must follow the enum in the header, since a set's id is the index here.
static const struct {
    const char *name;
    const char *path;
} set_fonts[set_count] = {
    {"DejaVuSansMono", DEJAVU_MONO},
    {"FreeSans", FREESANS_OTF},
};

static glyph_set sets[set_count][set_size_count];
static int loaded[set_count][set_size_count];

const char *glyph_set_name(int id)
{
    return set_fonts[id].name;
}

static int outline_has_cubics(stbtt_fontinfo *font, int glyph)
{
    stbtt_vertex *verts = NULL;
    int n = stbtt_GetGlyphShape(font, glyph, &verts);
    int found = 0;
    for (int i = 0; i < n; i++)
        if (verts[i].type == STBTT_vcubic)
            found = 1;
    stbtt_FreeShape(font, verts);
    return found;
}

static void load_set(glyph_set *s, int id)
{
    s->id = id;
    s->name = set_fonts[id].name;
    s->path = set_fonts[id].path;
    dump_file(s->path, &s->file, &s->file_size);
    // The same checks as the atlas's, so that no run hands the reader a
    // font or glyph it cannot read safely.
    font_check_info check;
    // The checks come first, and || stops there on a refusal, so stbtt_InitFont only sees a file
    // they accepted.
    if (!font_check_file(&check, s->file, s->file_size) || !stbtt_InitFont(&s->stb, s->file, 0))
        errx(1, "%s is not a font stb_truetype reads", s->path);
    s->size = 0;
    s->scale = stbtt_ScaleForPixelHeight(&s->stb, set_pixel_height);
    s->has_cubics = 0;
    for (int i = 0; i < set_glyph_count; i++) {
        s->glyphs[i] = stbtt_FindGlyphIndex(&s->stb, set_first_code + i);
        // Index 0 is the font's missing-glyph entry, so it means the code is not mapped.
        if (s->glyphs[i] == 0)
            errx(1, "%s has no glyph for code %d", s->path, set_first_code + i);
        if (!font_check_glyph(&check, s->glyphs[i]))
            errx(1, "%s: glyph of code %d refused by the font checks", s->path, set_first_code + i);
        if (outline_has_cubics(&s->stb, s->glyphs[i]))
            s->has_cubics = 1;
    }
}

glyph_set *glyph_set_get(int id)
{
    return glyph_set_sized(id, 0);
}

// A larger size shares the file and the reader of the set's own.
glyph_set *glyph_set_sized(int id, int size)
{
    if (!loaded[id][size]) {
        if (size == 0) {
            load_set(&sets[id][0], id);
        } else {
            // The copy shares the file pointer. Glyph indices and has_cubics do not depend on
            // size, so only size and scale are replaced.
            sets[id][size] = *glyph_set_get(id);
            sets[id][size].size = size;
            sets[id][size].scale =
                stbtt_ScaleForPixelHeight(&sets[id][size].stb, set_pixel_heights[size]);
        }
        loaded[id][size] = 1;
    }
    return &sets[id][size];
}
