#include "font.h"

#include <stddef.h>
#include <string.h>
#include <sys/stat.h>

#include <stb_image_write.h>
#include <stb_truetype.h>

#include "cache.h"
#include "check/check_limits.h"
#include "font_options.h"
#include "font_private.h"
#include "util.h"

static const int dump_side = 128;


static_assert(sizeof(font_glyph) == 5 * sizeof(uint32_t), "font_glyph is five 32-bit fields");
static_assert(offsetof(font_glyph, h) == 16, "font_glyph fields in order");
static_assert(offsetof(font_atlas, atlas) > offsetof(font_atlas, height), "atlas fields in order");
static_assert(offsetof(font_atlas, file) > offsetof(font_atlas, file_size), "atlas fields in order");
static_assert((size_t)cache_slots * glyph_w * glyph_h == (size_t)atlas_width * atlas_rows,
              "the texel buffer holds one tile per slot");

static void *_emalloc(size_t x, void *_)
{
    (void)_;
    return emalloc(x);
}

static void _efree(void *x, void *_)
{
    (void)_;
    efree(x);
}

font_atlas *font_init(void)
{
    return (font_atlas *)ecalloc(1, sizeof(font_atlas));
}

int font_load(font_atlas *atlas, const char *path)
{
    if (!atlas || !path || font_is_loaded(atlas))
        return -1;
    unsigned char *file;
    int size;
    dump_file(path, &file, &size);
    return font_load_bytes(atlas, file, size);
}

int font_load_bytes(font_atlas *atlas, unsigned char *file, int32_t size)
{
    efree(atlas->file);
    atlas->file = file;
    atlas->file_size = size;
    // The reader trusts every offset in the file: check them all first.
    if (!font_check_file(&atlas->check, atlas->file, atlas->file_size) ||
        !stbtt_InitFont(&atlas->priv.stb, atlas->file, 0))
        return -1;
    atlas->priv.scale = stbtt_ScaleForPixelHeight(&atlas->priv.stb, (float)glyph_h);
    atlas->atlas = (unsigned char *)ecalloc(cache_slots, glyph_w * glyph_h * texel_bytes);
    atlas->width = atlas_width;
    atlas->height = atlas_width;
    atlas->priv.ctx = (msdf_AllocCtx){_emalloc, _efree, NULL};
    atlas->cache = cache_init();
    font_options_fix(atlas);
    return 0;
}

// The new loads answer every failure by leaving the atlas as font_init
// made it, a file held from an earlier refused font_load released too.
static int refuse(font_atlas *atlas, int code)
{
    efree(atlas->file);
    font_options options = atlas->options;  // set for this atlas: kept for its next load
    int options_set = atlas->options_set;
    memset(atlas, 0, sizeof *atlas);
    atlas->options = options;
    atlas->options_set = options_set;
    return code;
}

static int load_error_of(file_status status)
{
    switch (status) {
    case file_not_opened: return FONT_ERROR_OPEN;
    case file_is_folder: return FONT_ERROR_FOLDER;
    default: return FONT_ERROR_READ;
    }
}

// A regular file longer than the checks accept is refused before it is
// read: reading it first would hold up to 2 GiB only to refuse it.
static bool longer_than_accepted(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && (uint64_t)st.st_size > check_max_file_size;
}

int font_load_file(font_atlas *atlas, const char *path)
{
    if (!atlas || !path)
        return FONT_ERROR_ARGUMENT;
    if (font_is_loaded(atlas))
        return FONT_ERROR_LOADED;
    if (longer_than_accepted(path))
        return refuse(atlas, FONT_ERROR_NOT_A_FONT);
    unsigned char *file;
    int size;
    file_status status = read_file(path, &file, &size);
    if (status != file_ok)
        return refuse(atlas, load_error_of(status));
    return font_load_bytes(atlas, file, size) == 0 ? FONT_OK : refuse(atlas, FONT_ERROR_NOT_A_FONT);
}

int font_load_memory(font_atlas *atlas, const void *bytes, size_t size)
{
    if (!atlas || !bytes)
        return FONT_ERROR_ARGUMENT;
    if (font_is_loaded(atlas))
        return FONT_ERROR_LOADED;
    // Refused before the copy, as the checks would refuse it after.
    if (size > check_max_file_size)
        return refuse(atlas, FONT_ERROR_NOT_A_FONT);
    unsigned char *file = (unsigned char *)emalloc(size ? size : 1);
    memcpy(file, bytes, size);
    return font_load_bytes(atlas, file, (int32_t)size) == 0 ? FONT_OK : refuse(atlas, FONT_ERROR_NOT_A_FONT);
}

void font_dump(const font_atlas *atlas, const char *path)
{
    if (!font_is_loaded(atlas) || !path)
        return;
    // The image is taller than the atlas: copy the rows that exist and leave
    // the rest black rather than read past the buffer.
    size_t row_bytes = (size_t)dump_side * texel_bytes;
    unsigned char *image = (unsigned char *)ecalloc((size_t)dump_side, row_bytes);
    for (uint32_t y = 0; y < atlas_rows && y < (uint32_t)dump_side; y++)
        memcpy(image + y * row_bytes, atlas->atlas + (size_t)y * atlas->width * texel_bytes, row_bytes);
    stbi_write_png(path, dump_side, dump_side, (int)texel_bytes, image, (int)row_bytes);
    efree(image);
}

int font_free(font_atlas *atlas)
{
    if (!atlas)
        return 0;
    glyph_cache *cache = atlas->cache;
    efree(atlas->atlas);
    efree(atlas->file);
    efree(atlas);
    cache_destroy(cache);
    return 0;
}
