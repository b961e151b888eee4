// The demonstration's work done with stb_truetype alone, as the peer that
// the whole demonstration process is timed against (scripts/bench-demo):
// reads ./monospace.ttf, generates the glyphs of "ciao mamma" as
// single-channel signed distance fields (stbtt_GetCodepointSDF) at the
// atlas's size and border, each distinct code point once as the glyph cache
// does, into 32 x 32 tiles of an RGB buffer of the atlas's size, prints the
// same ten lines and writes the top-left 128 x 128 texels to ./atlas.png.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

static const int tile = 32;               // texels per tile side, the text height in pixels
static const int tiles_across = 256;
static const int atlas_width = tile * tiles_across;
static const int atlas_rows = 2 * tile;
static const int border = 4;              // texels around each glyph
static const unsigned char on_edge = 128;
// The atlas's byte ramp spans about 1.2 pixels of distance at this size
// (see the README's benchmarks), so 0 to 255 cover the same distances.
static const float ramp_pixels = 1.2f;
static const int image_side = 128;

static unsigned char *read_font(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    rewind(f);
    unsigned char *bytes = size > 0 ? (unsigned char *)malloc((size_t)size) : NULL;
    if (bytes && fread(bytes, 1, (size_t)size, f) != (size_t)size) {
        free(bytes);
        bytes = NULL;
    }
    fclose(f);
    return bytes;
}

// Copies the SDF of code, cut to the tile, into tile n as grey RGB texels.
static void place(const stbtt_fontinfo *font, float scale, int code, int n, unsigned char *atlas)
{
    int w = 0, h = 0, xoff, yoff;
    unsigned char *sdf = stbtt_GetCodepointSDF(font, scale, code, border, on_edge, 255.0f / ramp_pixels,
                                               &w, &h, &xoff, &yoff);
    if (!sdf)
        return;
    int ox = tile * (n % tiles_across), oy = tile * (n / tiles_across);
    for (int y = 0; y < h && y < tile; y++)
        for (int x = 0; x < w && x < tile; x++) {
            unsigned char *t = atlas + 3 * ((size_t)(oy + y) * atlas_width + ox + x);
            t[0] = t[1] = t[2] = sdf[y * w + x];
        }
    stbtt_FreeSDF(sdf, NULL);
}

int main(void)
{
    unsigned char *file = read_font("./monospace.ttf");
    stbtt_fontinfo font;
    if (!file || !stbtt_InitFont(&font, file, 0)) {
        puts("failed to load font");
        return -1;
    }
    float scale = stbtt_ScaleForPixelHeight(&font, (float)tile);
    unsigned char *atlas = (unsigned char *)calloc((size_t)atlas_width * atlas_rows, 3);
    int slot_of[128];
    memset(slot_of, -1, sizeof slot_of);
    int slots = 0;
    for (const char *s = "ciao mamma"; *s; s++) {
        int code = (unsigned char)*s;
        printf("%c (1) -> %d\n", *s, code);
        if (slot_of[code] < 0) {
            slot_of[code] = slots++;
            place(&font, scale, code, slot_of[code], atlas);
        }
    }
    unsigned char *image = (unsigned char *)calloc((size_t)image_side * image_side, 3);
    for (int y = 0; y < atlas_rows; y++)
        memcpy(image + (size_t)y * image_side * 3, atlas + (size_t)y * atlas_width * 3, (size_t)image_side * 3);
    stbi_write_png("./atlas.png", image_side, image_side, 3, image, image_side * 3);
    free(image);
    free(atlas);
    free(file);
    return 0;
}
