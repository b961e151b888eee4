// stb_truetype and stb_image_write compiled into the fuzz target from the
// Debian headers, with assertions on as in Debian's prebuilt library, so the
// sanitizers see inside the reader.
#undef NDEBUG
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>
