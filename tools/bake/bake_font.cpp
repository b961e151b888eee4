#include "bake_font.h"

#include "font_name.h"
#include "input_file.h"

static const uint32_t head_units_per_em = 18;  // byte offset in the head table
static const int min_units_per_em = 16;           // the range the format allows
static const int max_units_per_em = 16384;

static void read_metrics(bake_font *font)
{
    bake_font_metrics *m = &font->metrics;
    stbtt_GetFontVMetrics(&font->stb, &m->ascent, &m->descent, &m->line_gap);
    // unitsPerEm sits 18 bytes into head, which the file check has found
    // whole inside the file.
    const unsigned char *data = font->file.data();
    uint32_t size = (uint32_t)font->file.size();
    uint64_t at = (uint64_t)font->stb.head + head_units_per_em;
    m->units_per_em = at + 2 <= size ? data[at] << 8 | data[at + 1] : 0;
    std::string full = font_name_read(data, size, font_name_full);
    std::string family = font_name_read(data, size, font_name_family);
    m->name = full.empty() ? family : full;
    m->family = family.empty() ? full : family;
}

bool bake_font_open(const std::string &path, bake_font *font, std::string *error)
{
    std::string bytes;
    if (!input_file_read(path, "font", &bytes, error))
        return false;
    font->file.assign(bytes.begin(), bytes.end());
    // The reader trusts every offset in the file: the checks come first.
    if (font->file.empty() ||
        !font_check_file(&font->check, font->file.data(), (int32_t)font->file.size()) ||
        !stbtt_InitFont(&font->stb, font->file.data(), 0)) {
        *error = "font " + path + " is refused: not a font file that can be read safely";
        return false;
    }
    read_metrics(font);
    if (font->metrics.units_per_em < min_units_per_em || font->metrics.units_per_em > max_units_per_em) {
        *error = "font " + path + " is refused: its units per em lie outside 16 to 16384";
        return false;
    }
    return true;
}

int bake_font_glyph(const bake_font *font, uint32_t code)
{
    return stbtt_FindGlyphIndex(&font->stb, (int)code);
}
