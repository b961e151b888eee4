/*
 * Copies the loader's buffer into a string, then frees it, so callers have nothing to release.
 */
#include "input_file.h"

#include <errno.h>
#include <string.h>

#include "util.h"

bool input_file_read(const std::string &path, const char *what, std::string *bytes, std::string *error)
{
    unsigned char *data = nullptr;
    int size = 0;
    // Cleared so that the message cannot quote an errno left by an earlier call.
    errno = 0;
    file_status status = read_file(path.c_str(), &data, &size);
    if (status != file_ok) {
        *error = std::string("cannot read ") + what + " " + path + ": " + file_status_text(status) +
                 (errno ? std::string(" (") + strerror(errno) + ")" : "");
        return false;
    }
    bytes->assign((const char *)data, (size_t)size);
    efree(data);
    return true;
}
