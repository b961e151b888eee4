// The median of a list of figures; 0 for an empty list.
#ifndef MEDIAN_H
#define MEDIAN_H

#include <algorithm>
#include <vector>

static inline double median_of(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

#endif
