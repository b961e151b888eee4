// PREFIX.json. Lengths are in ems (font units / units per em) unless named
// otherwise; numbers are written in their shortest form that reads back as
// the same double.
#include <stdio.h>

#include <charconv>

#include "bake_formats.h"

namespace {

// The result does not depend on the locale, so the decimal point is always a dot. The value must
// be finite: infinity and NaN would come out as words that JSON has no number for.
std::string number(double v)
{
    // The longest shortest form of a double takes 24 characters, as in -2.2250738585072014e-308,
    // so the call cannot run out of room and its error code needs no test.
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars writes no terminating zero; r.ptr marks the end of the text.
    return std::string(buffer, r.ptr);
}

// Bytes from 0x80 up are copied as they are, so UTF-8 input stays UTF-8 and must already be valid.
std::string quoted(const std::string &s)
{
    std::string out = "\"";
    // The unsigned type matters: as a negative char, a byte such as 0xC3 would pass the test for
    // control characters below.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

struct json_units {
    double em_per_unit;  // ems per font unit
    double em_per_px;
};

void write_atlas(std::string *o, const bake_set &set, const json_units &u, const std::string &page_file)
{
    *o += "  \"atlas\": {\n";
    *o += "    \"type\": \"msdf\",\n";
    *o += "    \"image\": " + quoted(page_file) + ",\n";
    *o += "    \"width\": " + std::to_string(set.atlas_width) + ",\n";
    *o += "    \"height\": " + std::to_string(set.atlas_height) + ",\n";
    *o += "    \"yOrigin\": \"top\",\n";
    *o += "    \"size\": " + number(set.size_px) + ",\n";
    *o += "    \"pixelsPerEm\": " + number(1.0 / u.em_per_px) + ",\n";
    *o += "    \"distanceRangeTexels\": " + number(set.range_texels) + ",\n";
    *o += "    \"distanceRangePixels\": " + number(set.options.range_px) + ",\n";
    *o += "    \"edgeValue\": " + number(set.edge_value) + ",\n";
    *o += "    \"border\": " + std::to_string(set.options.border) + ",\n";
    *o += std::string("    \"correction\": \"") + (set.options.junction_correction ? "junction" : "clash") + "\"\n";
    *o += "  },\n";
}

// The line height subtracts the descent, which is therefore expected to be negative below the
// baseline: ascent 800, descent -200 and gap 90 give 1090 units, or 1.09 at 1000 units per em.
void write_font(std::string *o, const bake_set &set, const json_units &u)
{
    const bake_font_metrics &m = set.metrics;
    *o += "  \"font\": {\n";
    *o += "    \"name\": " + quoted(m.name) + ",\n";
    *o += "    \"family\": " + quoted(m.family) + ",\n";
    *o += "    \"unitsPerEm\": " + std::to_string(m.units_per_em) + ",\n";
    *o += "    \"ascent\": " + number(m.ascent * u.em_per_unit) + ",\n";
    *o += "    \"descent\": " + number(m.descent * u.em_per_unit) + ",\n";
    *o += "    \"lineGap\": " + number(m.line_gap * u.em_per_unit) + ",\n";
    *o += "    \"lineHeight\": " + number((m.ascent - m.descent + m.line_gap) * u.em_per_unit) + "\n";
    *o += "  },\n";
}

void write_glyph(std::string *o, const bake_glyph &g, const json_units &u, bool last)
{
    *o += "    {\"codepoint\": " + std::to_string(g.codepoint) + ", \"index\": " + std::to_string(g.index) +
          ", \"advance\": " + number(g.advance * u.em_per_unit);
    // A glyph without a bitmap gets its advance but neither box, so readers must treat both as
    // optional.
    if (g.width > 0 && g.height > 0) {
        // The plane box is in pixels and is scaled to ems, while the atlas box stays in whole
        // texels. Its right and bottom are exclusive: x 10 with width 20 gives right 30.
        bake_plane_box p = bake_plane_of(g);
        *o += ",\n     \"planeBounds\": {\"left\": " + number(p.left * u.em_per_px) +
              ", \"bottom\": " + number(p.bottom * u.em_per_px) + ", \"right\": " + number(p.right * u.em_per_px) +
              ", \"top\": " + number(p.top * u.em_per_px) + "}";
        *o += ",\n     \"atlasBounds\": {\"left\": " + std::to_string(g.atlas_x) + ", \"top\": " +
              std::to_string(g.atlas_y) + ", \"right\": " + std::to_string(g.atlas_x + (uint32_t)g.width) +
              ", \"bottom\": " + std::to_string(g.atlas_y + (uint32_t)g.height) + "}";
    }
    *o += last ? "}\n" : "},\n";
}

}  // namespace

std::string bake_json(const bake_set &set, const std::string &page_file)
{
    json_units u;
    u.em_per_unit = 1.0 / set.metrics.units_per_em;
    // With 1000 units per em and a scale of 0.048 pixels per unit, this is 0.001 / 0.048, about
    // 0.0208, and write_atlas turns it back into 48 pixels per em. Both divisors must be nonzero.
    u.em_per_px = u.em_per_unit / set.scale;
    std::string o = "{\n";
    // Both sections end in a comma, so something must follow them in the object.
    write_atlas(&o, set, u, page_file);
    write_font(&o, set, u);
    o += "  \"glyphs\": [\n";
    // JSON allows no trailing comma, hence the flag for the last glyph. An empty list skips the
    // loop and leaves a valid empty array.
    for (size_t i = 0; i < set.glyphs.size(); i++)
        write_glyph(&o, set.glyphs[i], u, i + 1 == set.glyphs.size());
    o += "  ],\n  \"kerning\": [\n";
    for (size_t i = 0; i < set.kerning.size(); i++) {
        const bake_kerning_pair &k = set.kerning[i];
        o += "    {\"first\": " + std::to_string(k.first) + ", \"second\": " + std::to_string(k.second) +
             ", \"advance\": " + number(k.amount * u.em_per_unit) + (i + 1 == set.kerning.size() ? "}\n" : "},\n");
    }
    o += "  ]\n}\n";
    return o;
}
