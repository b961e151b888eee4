// Font atlas: MSDF glyph textures of one font in an in-memory texture atlas.
// Units, row order, the field value and the generator's stages: msdf/msdf.h.
//
// Calling order:
//   font_atlas *at = font_init();
//   if (font_load(at, "font.ttf") != 0) ...;     // must succeed before use
//   const font_glyph *g = font_get_glyph_texture(at, code);  // any number
//   font_dump(at, "atlas.png");                   // any time after loading
//   font_free(at);                                // last
//
// The atlas is 8192 texels wide and 64 rows high: two rows of 256 tiles of
// 32 x 32 RGB texels, one tile per glyph cache slot. One atlas at a time may
// be loaded: the glyph cache behind it is process-wide. Not thread-safe.
// Running out of memory or failing to read the font file ends the program
// with status 1 and a message on standard error.
#ifndef FONT_H
#define FONT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Placement of one glyph texture in the atlas. Records live in the glyph
// cache; callers never release them. A record describes the glyph of
// codepoint until its slot goes to another glyph.
typedef struct font_glyph {
    uint32_t codepoint;
    uint32_t u;  // texel column of the tile's left edge
    uint32_t v;  // texel row of the tile's top edge
    uint32_t w;  // texture width in texels, 0 for a glyph without outline
    uint32_t h;  // texture height in texels, 0 for a glyph without outline
} font_glyph;

typedef struct font_atlas font_atlas;

// A new, unloaded atlas; never null.
font_atlas *font_init(void);
// Reads the font file at path and sets up the atlas: 0 on success, -1 when
// atlas or path is null or the file is not a font that can be read.
int font_load(font_atlas *atlas, const char *path);
// The placement of code's glyph, generated on first request and answered
// from the cache afterwards; null when the cache refuses the slot.
const font_glyph *font_get_glyph_texture(font_atlas *atlas, unsigned int code);
// Writes the top-left 128 x 128 texels of the atlas as an RGB PNG. Rows 64
// to 127 lie below the atlas's 64 rows and are written black. A failed
// write is not reported.
void font_dump(const font_atlas *atlas, const char *path);
// Releases the atlas, its font and the glyph cache; returns 0. Records
// handed out stay readable.
int font_free(font_atlas *atlas);

// Requests codes[0] to codes[count - 1] in order, as many calls of
// font_get_glyph_texture would, and stores what each returns in records[i]
// (records may be null). The fields of glyphs not in the cache are generated
// first on up to `threads` threads (0: one per core); conversion and
// placement then run in list order on the calling thread, so the atlas, the
// cache and the records are exactly those of the one-by-one requests.
void font_warm_up(font_atlas *atlas, const unsigned int *codes, size_t count, unsigned int threads,
                  const font_glyph **records);

// --- Read access, for drawing text from the atlas -------------------------
// All three need a loaded atlas. Positions are in pixels of the atlas's
// 32-pixel size, y up, relative to the glyph origin on the baseline.

// The texel buffer: RGB bytes, *width texels per row (8192), 64 rows, the
// tile of a glyph record g at column g->u, row g->v. Valid until font_free;
// a tile holds its glyph until the cache gives the slot to another one.
const unsigned char *font_texels(const font_atlas *atlas, uint32_t *width);
// Where the top-left texel of code's tile samples the glyph: column 0 of
// the texture lies at *x, its top row at *y; texel (i, j) of the tile, j
// counted downwards, samples the point (*x + i, *y - j). Texel values above
// 127 lie inside the outline.
void font_glyph_offset(const font_atlas *atlas, unsigned int code, int32_t *x, int32_t *y);
// The horizontal advance of code's glyph, from the font's own metrics; 0
// for a glyph too damaged to read (its texture is empty as well).
float font_glyph_advance(const font_atlas *atlas, unsigned int code);

#ifdef __cplusplus
}
#endif

#endif
