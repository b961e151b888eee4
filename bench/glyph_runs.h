// One glyph set through one generator: the module's MSDF generator,
// stb_truetype's single-channel SDF, FreeType's SDF renderer. Each run
// generates every glyph of the set at the set's scale with a 4-texel
// padding, releases each bitmap and returns the texels generated.
//
// When sizes is not null it receives each glyph's bitmap size, in the
// set's glyph order, so that the generators' outputs can be compared.
#ifndef GLYPH_RUNS_H
#define GLYPH_RUNS_H

#include "glyph_sets.h"

typedef struct glyph_size {
    int w, h;  // 0 x 0 for a glyph without outline
} glyph_size;

// stb_truetype's value on the outline.
static const unsigned char stb_onedge_value = 128;

long run_msdf_set(glyph_set *s, glyph_size *sizes);
long run_stb_sdf_set(glyph_set *s, glyph_size *sizes);
long run_freetype_sdf_set(glyph_set *s, glyph_size *sizes);

// A generator by the name its benchmarks and counters use.
typedef struct generator {
    const char *name;
    long (*run)(glyph_set *s, glyph_size *sizes);
} generator;

extern const generator module_generator;  // "msdf"
enum { peer_count = 2 };
extern const generator peer_generators[peer_count];  // "stb_sdf", "freetype_sdf"

// stb_truetype's SDF skips cubic curves: on a CFF font it measures the
// lines alone and has no part in a comparison.
int is_peer_on(const generator *g, const glyph_set *s);

// One generator over one set, as a paired run's argument: run_generator_job
// generates the set and releases every bitmap.
typedef struct generator_job {
    const generator *g;
    glyph_set *s;
} generator_job;

void run_generator_job(void *arg);

// stb_truetype's value change per pixel that spreads its bytes over the
// distances the atlas's texel bytes span for this set; and that span, in
// pixels on either side of the outline.
float stb_pixel_dist_scale(const glyph_set *s);
float atlas_ramp_pixels(const glyph_set *s);

// Ends the program with a message unless every peer's bitmap of every glyph
// is within one texel of the module's in each direction.
void check_comparable_sizes(glyph_set *s);

#endif
