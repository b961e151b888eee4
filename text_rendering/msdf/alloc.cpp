/*
 * Wraps malloc and free as allocator callbacks that ignore their context.
 */
#include <stdlib.h>

#include "msdf.h"

void *msdf__alloc(size_t size, void *ctx)
{
    (void)ctx;
    return malloc(size);
}

void msdf__free(void *ptr, void *ctx)
{
    (void)ctx;
    free(ptr);
}
