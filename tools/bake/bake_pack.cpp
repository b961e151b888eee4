#include "bake_pack.h"

#include <algorithm>

namespace {

struct box {
    uint32_t w, h;
    size_t glyph;  // index into the glyph list
};

// A run of the skyline: from x, w texels wide, free from row y down.
struct skyline_run {
    uint32_t x, y, w;
};

struct place {
    bool found;
    size_t run;
    uint32_t y;
};

// The lowest place for a w x h box starting at one of the runs.
place find_place(const std::vector<skyline_run> &sky, uint32_t width, uint32_t height, uint32_t w,
                 uint32_t h)
{
    place best = {false, 0, 0};
    uint64_t best_bottom = UINT64_MAX;
    for (size_t i = 0; i < sky.size(); i++) {
        if ((uint64_t)sky[i].x + w > width)
            break;
        uint32_t y = 0;
        uint64_t reach = 0;
        for (size_t j = i; reach < w; j++) {
            y = std::max(y, sky[j].y);
            reach = (uint64_t)sky[j].x + sky[j].w - sky[i].x;
        }
        uint64_t bottom = (uint64_t)y + h;
        if (bottom <= height && bottom < best_bottom) {
            best = {true, i, y};
            best_bottom = bottom;
        }
    }
    return best;
}

// Raises the skyline under a box placed at run p.run.
void raise(std::vector<skyline_run> *sky, const place &p, uint32_t w, uint32_t h)
{
    uint32_t x = (*sky)[p.run].x;
    uint32_t end = x + w;
    size_t i = p.run;
    // Drop or shorten the runs the box covers.
    while (i < sky->size() && (*sky)[i].x < end) {
        skyline_run &r = (*sky)[i];
        uint32_t r_end = r.x + r.w;
        if (r_end <= end) {
            sky->erase(sky->begin() + (long)i);
        } else {
            r.w = r_end - end;
            r.x = end;
            break;
        }
    }
    sky->insert(sky->begin() + (long)p.run, skyline_run{x, p.y + h, w});
    // Merge neighbours of equal height.
    for (size_t j = 0; j + 1 < sky->size();) {
        if ((*sky)[j].y == (*sky)[j + 1].y) {
            (*sky)[j].w += (*sky)[j + 1].w;
            sky->erase(sky->begin() + (long)j + 1);
        } else {
            j++;
        }
    }
}

// Places the boxes in order into width x height; the number placed, with
// their positions in xy (UINT32_MAX for a box that did not fit).
size_t pack_into(const std::vector<box> &boxes, uint32_t width, uint32_t height,
                 std::vector<std::pair<uint32_t, uint32_t>> *xy)
{
    std::vector<skyline_run> sky = {{0, 0, width}};
    xy->assign(boxes.size(), {UINT32_MAX, UINT32_MAX});
    size_t placed = 0;
    for (size_t b = 0; b < boxes.size(); b++) {
        place p = find_place(sky, width, height, boxes[b].w, boxes[b].h);
        if (!p.found)
            continue;
        (*xy)[b] = {sky[p.run].x, p.y};
        raise(&sky, p, boxes[b].w, boxes[b].h);
        placed++;
    }
    return placed;
}

// Power-of-two squares and 2:1 rectangles up to max_side, smallest first.
std::vector<std::pair<uint32_t, uint32_t>> candidate_sizes(uint32_t max_side)
{
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (uint32_t side = 1; side <= max_side; side *= 2) {
        sizes.push_back({side, side});
        if (side * 2 <= max_side)
            sizes.push_back({side * 2, side});
    }
    return sizes;
}

}  // namespace

bake_packing bake_pack(std::vector<bake_glyph> *glyphs, uint32_t max_side)
{
    std::vector<box> boxes;
    uint64_t area = 0;
    for (size_t i = 0; i < glyphs->size(); i++) {
        const bake_glyph &g = (*glyphs)[i];
        if (g.width > 0 && g.height > 0) {
            boxes.push_back(box{(uint32_t)g.width + bake_gutter, (uint32_t)g.height + bake_gutter, i});
            area += (uint64_t)g.width * g.height;
        }
    }
    // Tallest first, then widest; code point order settles the rest.
    std::stable_sort(boxes.begin(), boxes.end(), [](const box &a, const box &b) {
        return a.h != b.h ? a.h > b.h : a.w > b.w;
    });
    bake_packing result = {false, 0, 0, 0, boxes.size()};
    std::vector<std::pair<uint32_t, uint32_t>> xy;
    for (const auto &size : candidate_sizes(max_side)) {
        if ((uint64_t)size.first * size.second < area)
            continue;
        // The gutters of the last column and row may lie past the texture.
        result.fitting = pack_into(boxes, size.first + bake_gutter, size.second + bake_gutter, &xy);
        if (result.fitting < boxes.size())
            continue;
        for (size_t b = 0; b < boxes.size(); b++) {
            (*glyphs)[boxes[b].glyph].atlas_x = xy[b].first;
            (*glyphs)[boxes[b].glyph].atlas_y = xy[b].second;
        }
        result.fits = true;
        result.width = size.first;
        result.height = size.second;
        return result;
    }
    // The count that fits the largest texture (tried above unless the area
    // alone ruled it out).
    result.fitting = pack_into(boxes, max_side + bake_gutter, max_side + bake_gutter, &xy);
    return result;
}
