// The three files of a bake, each made in memory from the finished set:
//
//   PREFIX.png   the texture, RGB, 8 bits a channel
//   PREFIX.json  metrics and placement as floats (schema in the README)
//   PREFIX.fnt   the same in the BMFont text format, whole pixels, with a
//                distanceField line for loaders of distance-field fonts
//
// page_file is the texture's file name as the other two refer to it (the
// PNG's base name: the three files sit side by side).
#ifndef BAKE_FORMATS_H
#define BAKE_FORMATS_H

#include <string>

#include "bake.h"

// The PNG bytes of the set's texture; empty when the encoder fails.
std::string bake_png(const bake_set &set);
std::string bake_json(const bake_set &set, const std::string &page_file);
std::string bake_fnt(const bake_set &set, const std::string &page_file);

#endif
