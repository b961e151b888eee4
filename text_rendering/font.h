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
// 32 x 32 RGB texels, one tile per slot of the atlas's own glyph cache.
//
// Several atlases (a regular, a bold and an icon font, say) may be loaded at
// once and loaded and freed in any order; each holds its own font, texels
// and glyph cache. One atlas is used by one thread at a time; different
// atlases may be used on different threads at the same time.
// font_fallback_atlas picks, from an ordered list of atlases, the one that
// draws a code point.
//
// States: an atlas from font_init is unloaded until a load succeeds. Every
// entry point accepts an unloaded atlas, and a null one, and gives its empty
// answer: null, 0, nothing written. font_free accepts every state.
//
// Failures: font_load ends the program with status 1 and a message on
// standard error when the font file cannot be opened or read;
// font_load_file and font_load_memory return an error code instead.
// Running out of memory ends the program the same way, from every call.
#ifndef FONT_H
#define FONT_H

#include <stddef.h>
#include <stdint.h>

// What this header declares is the library's whole exported surface; the
// library is built with every other name hidden.
#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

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
// A bitmap larger than a tile (tall glyphs such as '|': 32 pixels plus the
// 4-texel border) is cut to its own tile: its top-left 32 x 32 texels are
// written and w, h say what was written. No glyph reaches another's texels.

typedef struct font_atlas font_atlas;

// A new, unloaded atlas, every field cleared; never null.
font_atlas *font_init(void);
// Reads the font file at path and sets up the atlas: 0 on success, -1 when
// atlas or path is null, the atlas is loaded already (it is left as it
// was) or the file is not a font that can be read safely. A file that
// cannot be opened or read ends the program (see font_load_file). After -1
// for a file that is not a font, the file stays held by the atlas until
// font_free or the next load; the atlas may be loaded again.
int font_load(font_atlas *atlas, const char *path);
// The placement of code's glyph, generated on first request and answered
// from the cache afterwards; null when the cache refuses the slot, or for
// an unloaded atlas.
const font_glyph *font_get_glyph_texture(font_atlas *atlas, unsigned int code);
// Writes the top-left 128 x 128 texels of the atlas as an RGB PNG. Rows 64
// to 127 lie below the atlas's 64 rows and are written black. A failed
// write is not reported; an unloaded atlas or a null path writes nothing.
void font_dump(const font_atlas *atlas, const char *path);
// Releases the atlas in any state, its font and its glyph cache; returns 0,
// for a null atlas too. Records handed out stay readable for the life of
// the process (a later atlas may reuse their memory). The pointer is
// invalid afterwards: a second font_free of it is a double free, undefined
// as free() twice is.
int font_free(font_atlas *atlas);

// Requests codes[0] to codes[count - 1] in order, as many calls of
// font_get_glyph_texture would, and stores what each returns in records[i]
// (records may be null). The fields of glyphs not in the cache are generated
// on up to `threads` threads (0: one per core): the calling thread and
// helpers from a pool of threads that the process starts on the first call
// asking for more than one and keeps, idle, until it ends (one thread per
// processor of the process's affinity at that call, each kept to its
// processor; the caller's own is left out). Conversion and
// placement run in list order, one thread at a time, as the fields come in,
// so the atlas, the cache and the records are exactly those of the
// one-by-one requests; the call returns once all are placed. An unloaded
// atlas or null codes generate nothing; records, when given, are all null
// then.
void font_warm_up(font_atlas *atlas, const unsigned int *codes, size_t count, unsigned int threads,
                  const font_glyph **records);

// --- Read access, for drawing text from the atlas -------------------------
// An unloaded atlas has no texels (null, width 0), offset (0, 0) and
// advance 0; a null output pointer is not written. Positions are in pixels
// of the atlas's 32-pixel size, y up, relative to the glyph origin on the
// baseline.

// The texel buffer: RGB bytes, *width texels per row (8192), 64 rows, the
// tile of a glyph record g at column g->u, row g->v. Valid until font_free;
// a tile holds its glyph until the cache gives the slot to another one.
const unsigned char *font_texels(const font_atlas *atlas, uint32_t *width);
// Where the top-left texel of code's tile samples the glyph: column 0 of
// the texture lies at *x, its top row at *y; texel (i, j) of the tile, j
// counted downwards, samples the point (*x + i, *y - j). The outline lies
// at 133.19 on the byte scale (font_shader_params.edge_value times 255):
// bytes of 134 and more lie inside it, 133 and less outside or on it.
void font_glyph_offset(const font_atlas *atlas, unsigned int code, int32_t *x, int32_t *y);
// The horizontal advance of code's glyph, from the font's own metrics; 0
// for a glyph too damaged to read (its texture is empty as well).
float font_glyph_advance(const font_atlas *atlas, unsigned int code);


// --- Drawing text: metrics, kerning and the shader contract ---------------
// The atlas's tiles are generated for one text height, the atlas size (32
// pixels: ascent minus descent of the font). Text of height H pixels draws
// them scaled by H / atlas size. Text heights are accepted in (0, 10000]
// pixels; 0, negatives, NaN, infinities and larger values are refused. Every
// call here needs a loaded atlas and refuses a null one.

// Vertical metrics of the font at one text height, in pixels (y up from the
// baseline), as the font's hhea table gives them in font units.
typedef struct font_metrics {
    float ascent;        // top of the tallest glyphs above the baseline
    float descent;       // bottom of the lowest glyphs, negative below it
    float line_gap;      // spacing the font asks for between lines, >= 0 usually
    float line_height;   // ascent - descent + line_gap: baseline to baseline
    float units_per_em;  // font units per em (head table), e.g. 2048 or 1000
    float scale;         // pixels per font unit at this height
} font_metrics;

// Fills *metrics for a text height of text_height pixels (the atlas size,
// font_shader_params.atlas_text_height, gives the atlas's own): 0, or -1
// for a null or unloaded atlas, a null metrics or a refused height.
int font_get_metrics(const font_atlas *atlas, float text_height, font_metrics *metrics);

// 1 when the font maps code to a glyph of its own that can be read, 0 when
// code falls back to the font's .notdef glyph (or its glyph is too damaged
// to read), and for a null or unloaded atlas.
int font_has_glyph(const font_atlas *atlas, unsigned int code);

// The change of advance, in pixels at text_height, between the glyphs of
// left and right when right follows left on a line: negative moves right
// closer. From the font's GPOS pair adjustments, or its kern table when it
// has no GPOS table. 0 when the font has no kerning for the pair, when its
// kerning tables failed the font checks, and for any refused argument.
float font_kerning(const font_atlas *atlas, unsigned int left, unsigned int right,
                   float text_height);

// What a shader needs to draw the atlas, as in effect for this atlas. The
// stored bytes ramp linearly with the signed distance to the outline over
// range_texels: byte 0 lies edge_value * range_texels outside the outline,
// 255 lies (1 - edge_value) * range_texels inside, edge_value * 255 on it.
typedef struct font_shader_params {
    uint32_t texels_width;     // columns of the texel buffer (8192)
    uint32_t texels_height;    // rows of the texel buffer (64): normalise by these
    uint32_t tile_size;        // texels per tile side (32)
    uint32_t border;           // texels around each glyph's box in its tile (4)
    float atlas_text_height;   // the atlas size: text height of the tiles, pixels (32)
    float units_to_texels;     // atlas texels per font unit
    float range_units;         // distance that bytes 0 to 255 span, font units (89.6)
    float range_texels;        // the same in texels, i.e. pixels at the atlas size
    float edge_value;          // normalised texel value (byte / 255) of the outline
    float min_screen_range;    // least screen range a shader uses, pixels: see below
} font_shader_params;

// Fills *params: 0, or -1 for a null or unloaded atlas or a null params.
//
// The reference shaders (shaders/msdf_text.vert, .frag) and the CPU drawing
// compute, per pixel: sd = median of the three bilinearly sampled channels
// (normalised 0 to 1); screen_range = range_texels times the screen pixels
// per texel (from the texture coordinates' screen derivatives, the mean of
// x and y), at least min_screen_range; coverage = clamp((sd - edge_value) *
// screen_range + 0.5, 0, 1). min_screen_range is 0.5 / min(edge_value, 1 -
// edge_value), the least range at which bytes 0 and 255 still give coverage
// 0 and 1: small text shows no grey box around its glyphs and keeps solid
// strokes. The stored bytes truncate, so a texel reads on average half a
// byte step below its field value: 0.002 pixels at the atlas size here,
// left uncorrected.
int font_get_shader_params(const font_atlas *atlas, font_shader_params *params);


// --- Drawing text: layout -------------------------------------------------
// Text goes in as UTF-8 with a text height in pixels and an origin: the left
// end of the first line's baseline, in screen pixels with y growing
// downwards. Each further line starts one line height lower ('\n' starts
// one); other control characters below U+0020 are skipped. Invalid UTF-8
// decodes as U+FFFD, one byte at a time. Kerning is applied between
// neighbours on a line. Glyphs without an outline (the space) advance but
// give no quad; a code point the font does not map draws its .notdef glyph.

enum font_align { FONT_ALIGN_LEFT = 0, FONT_ALIGN_CENTRE = 1, FONT_ALIGN_RIGHT = 2 };

typedef struct font_layout_options {
    float line_spacing;  // baseline to baseline, in line heights (1: the font's own); in (0, 100]
    int align;           // font_align: where each line lies against the origin's x
} font_layout_options;

// Results that are not a count of quads.
enum font_layout_error {
    FONT_LAYOUT_BAD_ARGUMENT = -1,   // null, unloaded, refused height or options
    FONT_LAYOUT_TOO_SMALL = -2,      // capacity below box.quads: nothing written
    FONT_LAYOUT_TOO_MANY_GLYPHS = -3 // more distinct glyphs than the cache keeps at once
};

// One glyph to draw: a screen rectangle and the atlas texels it shows. The
// rectangle's corners take the texel rectangle's corners; it spans the
// centres of the texture's outermost texels, so bilinear sampling never
// reaches the neighbouring tiles.
typedef struct font_quad {
    float x0, y0, x1, y1;      // screen pixels, y down: (x0, y0) top left
    float tx0, ty0, tx1, ty1;  // atlas texels, column and row from the top left
    float s0, t0, s1, t1;      // the same normalised by texels_width, texels_height
    uint32_t codepoint;
    uint32_t tile;             // the glyph's tile: column u / tile_size + 256 * row
    uint32_t atlas;            // whose tile: index in font_layout_fonts's list, 0 for font_layout
} font_quad;

// Where a laid-out text lies, in the pixels of the call.
typedef struct font_text_box {
    float x0, y0, x1, y1;  // bounds: line starts and ends; first ascent to last descent
    float pen_x, pen_y;    // origin of the glyph that would follow the text
    uint32_t lines;        // lines of text: 1 + the count of '\n'
    size_t quads;          // quads the text gives: the capacity it needs
    size_t glyphs;         // distinct code points it requests from the atlas
} font_text_box;

// Lays text[0] to text[length - 1] out at text_height pixels from (x, y)
// with options (null: line spacing 1, left), requests its glyphs and writes
// its quads, in text order, to quads[0 .. box->quads - 1]; fills *box.
// Returns 0, or a font_layout_error. Every quad names a tile that holds its
// glyph when the call returns; the tiles stay so until the atlas gives them
// to other glyphs (a later request of a glyph not in the cache). A call
// needing at most font_layout_glyph_limit() distinct code points always
// succeeds; more may give FONT_LAYOUT_TOO_MANY_GLYPHS (box->glyphs says how
// many were needed), never a quad of the wrong glyph.
int font_layout(font_atlas *atlas, const char *text, size_t length, float text_height, float x,
                float y, const font_layout_options *options, font_quad *quads, size_t capacity,
                font_text_box *box);

// As font_layout from (0, 0), but fills *box only: no request, no quad.
// box->glyphs is what a layout would need; box->quads counts the code
// points placed, glyphs without outline included, so it is a capacity that
// always suffices for font_layout of the same text.
int font_measure(const font_atlas *atlas, const char *text, size_t length, float text_height,
                 const font_layout_options *options, font_text_box *box);

// Distinct code points one font_layout call is sure to place: 128.
size_t font_layout_glyph_limit(void);

// Text set in several fonts: as font_layout and font_measure, but each code
// point is drawn from the first of atlases[0 .. count - 1] whose font maps
// it (font_fallback_atlas), from atlases[0]'s .notdef when none does. Line
// metrics are atlases[0]'s, which must be loaded; null and unloaded atlases
// later in the list are passed over. Kerning applies between neighbours
// from the same font. Each quad's atlas field names the atlas whose tile
// it shows; the glyph limit holds for each atlas's share of the text.
int font_layout_fonts(font_atlas *const *atlases, size_t count, const char *text, size_t length,
                      float text_height, float x, float y, const font_layout_options *options, font_quad *quads,
                      size_t capacity, font_text_box *box);
int font_measure_fonts(const font_atlas *const *atlases, size_t count, const char *text, size_t length,
                       float text_height, const font_layout_options *options, font_text_box *box);

// --- Drawing text: on the CPU ---------------------------------------------

// Draws quads[0 .. count - 1] (from font_layout, in that order) the way the
// reference shaders draw them, into a coverage image: width x height bytes
// of 0 (uncovered) to 255, row after row, stride bytes apart (>= width), y
// down. A pixel whose centre lies in a quad's rectangle (left and top edges
// included) takes coverage c of the quad over what it holds: d becomes
// c * 255 + d * (1 - c), rounded, as a GPU blends white text premultiplied
// onto its target. Pixels outside the image are skipped. Returns 0, or -1
// for a null or unloaded atlas, null quads with a count, null pixels, a
// zero size or a stride below width; nothing is drawn then.
int font_draw_quads(const font_atlas *atlas, const font_quad *quads, size_t count, unsigned char *pixels,
                    uint32_t width, uint32_t height, size_t stride);

// --- Drawing text: texture updates -----------------------------------------
// A renderer keeps a copy of the texel buffer as a texture: uploaded whole
// once after font_load (the buffer is then all zero), then only the tiles
// that changed. A tile changes when a request not answered from the cache
// writes a glyph with an outline into it; a request answered from the
// cache, or a glyph without outline, changes nothing.

// One changed tile: a rectangle of the texel buffer, in texels.
typedef struct font_tile_rect {
    uint32_t x, y;  // top-left texel: column, row
    uint32_t w, h;  // tile_size each, the whole tile
    uint32_t tile;  // its number, as in font_quad
} font_tile_rect;

// Writes the tiles changed since the previous call (or since font_load) to
// rects[0 .. min(changed, capacity) - 1], lowest tile first, and forgets
// them; tiles that did not fit stay for the next call. Returns the count
// of changed tiles, those that did not fit included: 0 for a null or
// unloaded atlas, or null rects with a capacity.
size_t font_take_changed_tiles(font_atlas *atlas, font_tile_rect *rects, size_t capacity);

// --- Loading without ending the program -----------------------------------
// Both loads go through font_load's checks and return FONT_OK or one of the
// codes below. A refused load leaves the atlas as font_init made it, holding
// nothing; it may be loaded again. Only running out of memory still ends
// the program.
enum {
    FONT_OK = 0,
    FONT_ERROR_ARGUMENT = -1,    // null atlas, path or bytes
    FONT_ERROR_NOT_A_FONT = -2,  // refused by the checks or the reader
    FONT_ERROR_OPEN = -3,        // the file cannot be opened (errno says why)
    FONT_ERROR_FOLDER = -4,      // the path names a folder
    FONT_ERROR_READ = -5,        // not a regular file, no length, or a short read
    FONT_ERROR_LOADED = -6,      // the atlas holds a font already; left as it was
};

// font_load of the file at path, answering every failure with its code.
// A FIFO or a device is refused without being waited on; a file over 1 GiB
// (which the checks refuse) without being read.
int font_load_file(font_atlas *atlas, const char *path);
// Loads the font from size bytes at bytes. The atlas copies them: the
// caller keeps ownership and may release them as soon as this returns.
// A size of more than 1 GiB (2^30 bytes) is not a font, refused before any
// byte is read.
int font_load_memory(font_atlas *atlas, const void *bytes, size_t size);

// --- Several fonts -----------------------------------------------------------
// Text set in a list of fonts (a regular, then an icon font, say) draws each
// code point from the first font that maps it. This is the index in
// atlases[0 .. count - 1] of the first atlas whose font has a glyph of its
// own for code (font_has_glyph); count when none has, when count is 0 or
// atlases is null: the caller then draws the first atlas's .notdef. Null
// and unloaded atlases in the list are passed over.
size_t font_fallback_atlas(const font_atlas *const *atlases, size_t count, unsigned int code);

// --- Atlas options (font_options.cpp) --------------------------------------
// How the atlas stores glyphs. The defaults (font_options_specified) give the
// atlas described above, byte for byte; font_options_quality gives the
// values recommended for drawing text. Options are set between font_init and
// font_load and hold for the atlas's whole life: after a successful
// font_load they can no longer change.
typedef struct font_options {
    // 0: the bytes 0 to 255 span 89.6 font units of distance, so a range of
    // 1.2 to 2.6 pixels depending on the font's units per em, and the outline
    // lies at byte 133.2. 1: they span range_px pixels of the atlas's 32-pixel
    // size whatever the font, and the outline lies at byte 127.5.
    int range_in_pixels;
    // With range_in_pixels 1: the distance, in pixels of the atlas size,
    // from byte 0 to byte 255; above 0 and at most 64. Ignored otherwise.
    float range_px;
    // Texels added on each side of a glyph's box: 1 to 16 (4 by default).
    uint32_t border;
    // 1: a glyph whose bitmap would not fit its 32 x 32 tile with that
    // border gets the largest border, down to 1 texel, with which it fits;
    // only a glyph that does not fit even then is cut. 0: every glyph gets
    // the border and a larger bitmap is cut to the tile (its top-left part).
    int fit_tile;
    // 0: channels that clash with a neighbour's are all set to their median.
    // 1: only the channels that would draw a false edge between texels, away
    // from the outline's corners, are repaired (fewer holes and notches where
    // strokes meet). 0 or 1.
    int junction_correction;
} font_options;

// The defaults: range_in_pixels 0, range_px 4 (unused), border 4,
// fit_tile 0, junction_correction 0.
void font_options_specified(font_options *options);
// Recommended for drawing: a range of 4 pixels, border 2, fit_tile 1,
// junction_correction 1.
void font_options_quality(font_options *options);
// Sets the options of an atlas that font_init made and font_load has not yet
// loaded: 0, or -1 and nothing changes when atlas or options is null, the
// atlas is loaded, or a value is out of range (NaN, 0, negative or above
// the bounds stated in the record).
int font_set_options(font_atlas *atlas, const font_options *options);
// The options of the atlas (those in effect once it is loaded) into
// *options; nothing happens when either is null. A refused load keeps them.
void font_get_options(const font_atlas *atlas, font_options *options);

#ifdef __cplusplus
}
#endif

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#endif
