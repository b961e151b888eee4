// PREFIX.fnt in the BMFont text format. Its numbers are whole pixels of the
// baked size: offsets, advances and kerning are rounded to the nearest
// pixel (halves up), so a glyph may sit up to half a pixel off the place the
// JSON's exact plane bounds give.
#include <math.h>
#include <stdio.h>

#include "bake_formats.h"

namespace {

long nearest(double v)
{
    return (long)floor(v + 0.5);
}

// BMFont strings are quoted without escapes: quotes and control bytes go.
std::string fnt_string(const std::string &s)
{
    std::string out;
    for (unsigned char c : s)
        out += c == '"' || c < 0x20 ? '\'' : (char)c;
    return "\"" + out + "\"";
}

std::string field(const char *key, long value)
{
    return std::string(" ") + key + "=" + std::to_string(value);
}

}  // namespace

std::string bake_fnt(const bake_set &set, const std::string &page_file)
{
    const bake_font_metrics &m = set.metrics;
    double s = set.scale;
    long base = nearest(m.ascent * s);
    std::string o = "info face=" + fnt_string(m.family) + field("size", nearest(m.units_per_em * s)) +
                    " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=0,0\n";
    o += "common" + field("lineHeight", nearest((m.ascent - m.descent + m.line_gap) * s)) + field("base", base) +
         field("scaleW", set.atlas_width) + field("scaleH", set.atlas_height) +
         " pages=1 packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n";
    o += "page id=0 file=" + fnt_string(page_file) + "\n";
    o += "chars" + field("count", (long)set.glyphs.size()) + "\n";
    for (const bake_glyph &g : set.glyphs) {
        bool has_box = g.width > 0 && g.height > 0;
        bake_plane_box p = bake_plane_of(g);
        o += "char" + field("id", g.codepoint) + field("x", has_box ? g.atlas_x : 0) +
             field("y", has_box ? g.atlas_y : 0) + field("width", g.width) + field("height", g.height) +
             field("xoffset", has_box ? nearest(p.left) : 0) + field("yoffset", has_box ? base - nearest(p.top) : 0) +
             field("xadvance", nearest(g.advance * s)) + " page=0 chnl=15\n";
    }
    o += "kernings" + field("count", (long)set.kerning.size()) + "\n";
    for (const bake_kerning_pair &k : set.kerning)
        o += "kerning" + field("first", k.first) + field("second", k.second) + field("amount", nearest(k.amount * s)) +
             "\n";
    char range[64];
    snprintf(range, sizeof range, "%g", set.options.range_px);
    o += std::string("distanceField fieldType=msdf distanceRange=") + range + "\n";
    return o;
}
