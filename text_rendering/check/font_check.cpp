// The two checks the module calls: the file at load, kerning included, and
// a glyph at request.
#include "font_check.h"

#include <string.h>

#include "charstring.h"
#include "cff.h"
#include "glyf.h"
#include "kerning.h"
#include "check_limits.h"
#include "sfnt.h"

bool font_check_file(font_check_info *info, const unsigned char *data, int32_t size)
{
    if (!data || size < 0 || (uint32_t)size > check_max_file_size)
        return false;
    memset(info, 0, sizeof *info);
    info->data = data;
    info->size = (uint32_t)size;
    if (!check_directory(data, info->size))
        return false;
    sfnt_tables t = find_tables(data);
    if (!check_metrics(info, &t) || !check_cmap(data, t.cmap))
        return false;
    info->kerning_safe = check_kerning(data, &t);

    // The reader takes glyf outlines whenever the table is there.
    if (t.glyf.off)
        return t.loca.off && check_loca(info, t.head, t.loca, t.glyf);
    info->is_cff = 1;
    return t.cff.off && check_cff_file(info, t.cff.off, t.cff.len);
}

bool font_check_glyph(const font_check_info *info, int glyph)
{
    if (glyph < 0 || (uint32_t)glyph >= info->num_glyphs)
        return false;
    return info->is_cff ? check_cff_glyph(info, glyph) : check_glyf_glyph(info, glyph);
}
