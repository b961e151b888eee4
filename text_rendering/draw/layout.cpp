// Layout: UTF-8 text into pen positions on lines, then into quads over
// the atlas tiles of its glyphs.
//
//   fonts    each distinct code point's atlas: the first in the list whose
//            font maps it (the first atlas's .notdef when none does)
//   pens     decode, skip controls, break lines, advance and kern (between
//            glyphs of one font) in pixels, summed in double
//   request  every distinct code point once; repeated while a clearing of
//            the cache's marks let a later glyph take an earlier one's tile
//   quads    each drawn glyph's tile rectangle, scaled to the text height
//            and placed at its pen on its aligned line
#include "font.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "draw_private.h"
#include "utf8.h"

namespace {

const font_layout_options default_options = {1.0f, FONT_ALIGN_LEFT};
const float max_line_spacing = 100.0f;
const uint_least32_t first_printable = 0x20;

// The cache clears its marks every 256 markings and a request marks once.
// Two passes over n distinct glyphs take 2n markings, so when n <= 128 the
// second pass meets no clearing after the one that disturbed the first:
// every glyph it requests stays marked, so no later miss takes its tile.
// More than 257 distinct glyphs never fit: at most 256 slots are marked, so
// the cache hands out slots 0 to 256 only.
const size_t glyph_limit = 128;
const size_t tiles_ever_held = cache_slots / 2 + 1;
const int request_passes = 2;

// One code point placed on a line.
struct pen_glyph {
    uint32_t code;
    size_t which;  // its place among the text's distinct code points
    double pen;    // from the line's start, pixels
    uint32_t line;
};

// The atlases of a call: the first gives the line metrics.
struct font_list {
    font_atlas *const *atlases;
    size_t count;
};

// The text's glyphs on their lines, and what each distinct code point
// needs, looked up once however often it occurs.
struct pens {
    std::vector<pen_glyph> glyphs;
    std::vector<double> line_width;  // pixels
    std::vector<uint32_t> codes;     // distinct code points, sorted
    std::vector<size_t> font;        // of each: its atlas in the list
    std::vector<int> glyph;          // of each: index, or font_glyph_refused
};

bool options_ok(const font_layout_options *o)
{
    return o->line_spacing > 0.0f && o->line_spacing <= max_line_spacing &&
           (o->align == FONT_ALIGN_LEFT || o->align == FONT_ALIGN_CENTRE || o->align == FONT_ALIGN_RIGHT);
}

bool arguments_ok(const font_list &fonts, const char *text, float text_height, const font_layout_options *o,
                  const font_text_box *box)
{
    return fonts.atlases && fonts.count > 0 && font_is_loaded(fonts.atlases[0]) && text && box &&
           draw_height_ok(text_height) && options_ok(o);
}

int advance_units(const font_atlas *atlas, int glyph)
{
    if (glyph == font_glyph_refused)
        return 0;
    return font_advance_units(&atlas->priv.stb, glyph);
}

// Decodes the text into its glyphs and lines, skipping controls.
void decode_lines(const char *text, size_t length, pens *out)
{
    uint32_t line = 0;
    for (size_t at = 0; at < length;) {
        uint_least32_t code = 0;
        at += utf8_decode(text + at, length - at, &code);
        if (code == '\n')
            line++;
        else if (code >= first_printable)
            out->glyphs.push_back({(uint32_t)code, 0, 0.0, line});
    }
    out->line_width.assign(line + 1, 0.0);
}

// A refused glyph advances and draws as nothing, and kerns with nothing.
void place_pens(const font_list &fonts, const char *text, size_t length, float text_height, pens *out)
{
    decode_lines(text, length, out);
    for (const pen_glyph &g : out->glyphs)
        out->codes.push_back(g.code);
    std::sort(out->codes.begin(), out->codes.end());
    out->codes.erase(std::unique(out->codes.begin(), out->codes.end()), out->codes.end());
    std::vector<double> advance, scale;
    for (uint32_t code : out->codes) {
        // One atlas draws everything itself: no second check of each glyph.
        size_t f = fonts.count > 1 ? font_fallback_atlas(fonts.atlases, fonts.count, code) : 0;
        f = f < fonts.count ? f : 0;
        const font_atlas *atlas = fonts.atlases[f];
        out->font.push_back(f);
        out->glyph.push_back(font_glyph_index(atlas, code));
        scale.push_back((double)draw_scale(atlas, text_height));
        advance.push_back((double)advance_units(atlas, out->glyph.back()) * scale.back());
    }
    double pen = 0.0;
    size_t previous = 0;
    bool first = true;
    uint32_t line = 0;
    for (pen_glyph &g : out->glyphs) {
        if (g.line != line) {
            pen = 0.0;
            first = true;
            line = g.line;
        }
        g.which = (size_t)(std::lower_bound(out->codes.begin(), out->codes.end(), g.code) - out->codes.begin());
        size_t f = out->font[g.which];
        if (!first && out->font[previous] == f)
            pen += (double)draw_kerning_units(fonts.atlases[f], out->glyph[previous], out->glyph[g.which]) *
                   scale[g.which];
        g.pen = pen;
        pen += advance[g.which];
        out->line_width[line] = pen;
        previous = g.which;
        first = false;
    }
}

// Where line l starts, relative to the origin's x, for its alignment.
float line_start(const pens &p, uint32_t l, int align)
{
    float width = (float)p.line_width[l];
    return align == FONT_ALIGN_LEFT ? 0.0f : align == FONT_ALIGN_CENTRE ? -width / 2.0f : -width;
}

// The box of the lines at (x, y), in the first atlas's line metrics;
// quads and glyphs are the caller's.
void fill_box(const font_atlas *atlas, const pens &p, float text_height, const font_layout_options *o, float x,
              float y, font_text_box *box)
{
    font_metrics m;
    font_get_metrics(atlas, text_height, &m);
    float pitch = m.line_height * o->line_spacing;
    uint32_t lines = (uint32_t)p.line_width.size();
    box->x0 = box->x1 = x;
    for (uint32_t l = 0; l < lines; l++) {
        float start = x + line_start(p, l, o->align);
        box->x0 = std::min(box->x0, start);
        box->x1 = std::max(box->x1, start + (float)p.line_width[l]);
    }
    float last_baseline = y + pitch * (float)(lines - 1);
    box->y0 = y - m.ascent;
    box->y1 = last_baseline - m.descent;
    box->pen_x = x + line_start(p, lines - 1, o->align) + (float)p.line_width.back();
    box->pen_y = last_baseline;
    box->lines = lines;
}

// Requests every code and keeps its record; true when, after a pass, every
// record still holds its own code point (a slot given to another glyph
// holds that glyph's).
bool request_all(font_atlas *atlas, const std::vector<uint32_t> &codes, std::vector<const font_glyph *> *records)
{
    records->assign(codes.size(), nullptr);
    if (codes.size() > tiles_ever_held)
        return false;
    for (int pass = 0; pass < request_passes; pass++) {
        for (size_t i = 0; i < codes.size(); i++)
            (*records)[i] = font_get_glyph_texture(atlas, codes[i]);
        bool held = true;
        for (size_t i = 0; i < codes.size(); i++)
            held = held && (*records)[i] && (*records)[i]->codepoint == codes[i];
        if (held)
            return true;
    }
    return false;
}

// The quad of a glyph whose tile is g, its origin at (pen_x, baseline).
// Texel (i, j) of the tile samples the glyph at (ox + i, oy - j) atlas
// pixels, y up; the quad spans the samples of texels 0 to w - 1 and 0 to
// h - 1, whose centres lie half a texel inside the tile's edges.
struct tile_offset {
    int32_t x, y;  // of the tile's top-left texel from the glyph origin, atlas pixels
};

font_quad quad_for(const font_glyph *g, tile_offset o, const font_shader_params &sp, float k, float pen_x,
                   float baseline)
{
    int32_t ox = o.x, oy = o.y;
    font_quad q;
    q.x0 = pen_x + (float)ox * k;
    q.x1 = pen_x + (float)(ox + (int32_t)g->w - 1) * k;
    q.y0 = baseline - (float)oy * k;
    q.y1 = baseline - (float)(oy - (int32_t)g->h + 1) * k;
    q.tx0 = (float)g->u + 0.5f;
    q.tx1 = (float)(g->u + g->w) - 0.5f;
    q.ty0 = (float)g->v + 0.5f;
    q.ty1 = (float)(g->v + g->h) - 0.5f;
    q.s0 = q.tx0 / (float)sp.texels_width;
    q.s1 = q.tx1 / (float)sp.texels_width;
    q.t0 = q.ty0 / (float)sp.texels_height;
    q.t1 = q.ty1 / (float)sp.texels_height;
    q.codepoint = g->codepoint;
    q.tile = g->u / sp.tile_size + (sp.texels_width / sp.tile_size) * (g->v / sp.tile_size);
    return q;
}

// The records of the distinct code points, each from its own atlas; false
// when an atlas cannot hold its share at once.
bool request_fonts(const font_list &fonts, const pens &p, std::vector<const font_glyph *> *records)
{
    records->assign(p.codes.size(), nullptr);
    for (size_t f = 0; f < fonts.count; f++) {
        std::vector<uint32_t> codes;
        std::vector<size_t> places;
        for (size_t i = 0; i < p.codes.size(); i++)
            if (p.font[i] == f) {
                codes.push_back(p.codes[i]);
                places.push_back(i);
            }
        std::vector<const font_glyph *> got;
        if (codes.empty())
            continue;
        if (!request_all(fonts.atlases[f], codes, &got))
            return false;
        for (size_t k = 0; k < places.size(); k++)
            (*records)[places[k]] = got[k];
    }
    return true;
}

int measure_in(const font_list &fonts, const char *text, size_t length, float text_height,
               const font_layout_options *options, font_text_box *box)
{
    const font_layout_options *o = options ? options : &default_options;
    if (!arguments_ok(fonts, text, text_height, o, box))
        return FONT_LAYOUT_BAD_ARGUMENT;
    pens p;
    place_pens(fonts, text, length, text_height, &p);
    fill_box(fonts.atlases[0], p, text_height, o, 0.0f, 0.0f, box);
    box->quads = p.glyphs.size();
    box->glyphs = p.codes.size();
    return 0;
}

int layout_in(const font_list &fonts, const char *text, size_t length, float text_height, float x, float y,
              const font_layout_options *options, font_quad *quads, size_t capacity, font_text_box *box)
{
    const font_layout_options *o = options ? options : &default_options;
    if (!arguments_ok(fonts, text, text_height, o, box) || (!quads && capacity > 0))
        return FONT_LAYOUT_BAD_ARGUMENT;
    pens p;
    place_pens(fonts, text, length, text_height, &p);
    fill_box(fonts.atlases[0], p, text_height, o, x, y, box);
    box->glyphs = p.codes.size();
    box->quads = 0;
    std::vector<const font_glyph *> records;
    if (!request_fonts(fonts, p, &records))
        return FONT_LAYOUT_TOO_MANY_GLYPHS;
    for (const pen_glyph &g : p.glyphs)
        box->quads += records[g.which]->w > 0;
    if (box->quads > capacity)
        return FONT_LAYOUT_TOO_SMALL;
    std::vector<tile_offset> offsets(p.codes.size());
    for (size_t i = 0; i < p.codes.size(); i++)
        font_glyph_offset(fonts.atlases[p.font[i]], p.codes[i], &offsets[i].x, &offsets[i].y);

    font_metrics m;
    font_get_metrics(fonts.atlases[0], text_height, &m);
    float pitch = m.line_height * o->line_spacing;
    std::vector<font_shader_params> contract(fonts.count);
    for (size_t f = 0; f < fonts.count; f++)
        font_get_shader_params(fonts.atlases[f], &contract[f]);  // unused where not loaded
    size_t n = 0;
    for (const pen_glyph &g : p.glyphs) {
        const font_glyph *r = records[g.which];
        if (r->w == 0)
            continue;
        size_t f = p.font[g.which];
        float k = text_height / contract[f].atlas_text_height;  // screen pixels per atlas pixel
        float pen_x = x + line_start(p, g.line, o->align) + (float)g.pen;
        quads[n] = quad_for(r, offsets[g.which], contract[f], k, pen_x, y + pitch * (float)g.line);
        quads[n++].atlas = (uint32_t)f;
    }
    return 0;
}

}  // namespace

size_t font_layout_glyph_limit(void)
{
    return glyph_limit;
}

int font_measure(const font_atlas *atlas, const char *text, size_t length, float text_height,
                 const font_layout_options *options, font_text_box *box)
{
    font_atlas *list[] = {(font_atlas *)atlas};  // measuring requests nothing
    return measure_in({list, 1}, text, length, text_height, options, box);
}

int font_measure_fonts(const font_atlas *const *atlases, size_t count, const char *text, size_t length,
                       float text_height, const font_layout_options *options, font_text_box *box)
{
    return measure_in({(font_atlas *const *)atlases, count}, text, length, text_height, options, box);
}

int font_layout(font_atlas *atlas, const char *text, size_t length, float text_height, float x, float y,
                const font_layout_options *options, font_quad *quads, size_t capacity, font_text_box *box)
{
    font_atlas *list[] = {atlas};
    return layout_in({list, 1}, text, length, text_height, x, y, options, quads, capacity, box);
}

int font_layout_fonts(font_atlas *const *atlases, size_t count, const char *text, size_t length,
                      float text_height, float x, float y, const font_layout_options *options, font_quad *quads,
                      size_t capacity, font_text_box *box)
{
    return layout_in({atlases, count}, text, length, text_height, x, y, options, quads, capacity, box);
}
