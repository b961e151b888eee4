#include <stb_image_write.h>

#include "bake_formats.h"

static void append_bytes(void *context, void *data, int size)
{
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), (size_t)size);
}

// The encoder tries every row filter by default; the Paeth filter alone
// halves its time on large atlases for a file about 0.5 % larger. The
// setting is the encoder's global: it is put back afterwards, so another
// PNG written in the same process (the runtime atlas's) keeps its bytes.
static const int png_filter_paeth = 4;

std::string bake_png(const bake_set &set)
{
    const int channels = 3;
    int previous_filter = stbi_write_force_png_filter;
    stbi_write_force_png_filter = png_filter_paeth;
    std::string bytes;
    int ok = stbi_write_png_to_func(append_bytes, &bytes, (int)set.atlas_width, (int)set.atlas_height,
                                    channels, set.atlas.data(), (int)set.atlas_width * channels);
    stbi_write_force_png_filter = previous_filter;
    return ok ? bytes : std::string();
}
