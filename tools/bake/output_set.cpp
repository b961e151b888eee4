/*
 * Writes a group of files in two passes, first temporaries, then renames. output_set_write keeps a
 * list for each pass, and these tell it what to remove when a step fails. Failures below it travel
 * through errno, so the helpers preserve that value until the message is built.
 */
#include "output_set.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const mode_t file_mode = 0666;  // less the umask, as a plain create

// "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string output_folder_of(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool output_folder_exists(const std::string &prefix, std::string *error)
{
    std::string folder = output_folder_of(prefix);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "output folder " + folder + " does not exist";
        return false;
    }
    return true;
}

// write may take only part of the bytes or be interrupted by a signal, so it is repeated from
// where it stopped.
static bool write_all(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// A new temporary beside path holding bytes: its name, or empty on failure
// (errno set, nothing left behind).
static std::string write_temporary(const std::string &path, const std::string &bytes)
{
    std::string name = path + ".tmp-XXXXXX";
    // mkstemp replaces the XXXXXX in place, so name then holds the real path.
    int fd = mkstemp(&name[0]);
    if (fd < 0)
        return "";
    // umask can only be read by setting it, hence the immediate restore. mkstemp creates a private
    // file; with a mask of 022 the fchmod below makes it 0644.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, file_mode & ~mask) == 0 && write_all(fd, bytes);
    // Saved first because close and unlink may change errno.
    int saved = errno;
    // close stands on the left so that it runs even when ok is already false.
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(name.c_str());
        errno = saved ? saved : EIO;
        return "";
    }
    return name;
}

static void remove_all(const std::vector<std::string> &paths)
{
    for (const std::string &p : paths)
        unlink(p.c_str());
}

// A folder in a target's place would fail the rename after others went
// through: refuse it before anything is written.
static bool targets_are_files(const std::vector<output_file> &files, std::string *error)
{
    for (const output_file &f : files) {
        struct stat st;
        if (stat(f.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            *error = "cannot write " + f.path + ": it is a folder";
            return false;
        }
    }
    return true;
}

bool output_set_write(const std::vector<output_file> &files, std::string *error)
{
    if (!targets_are_files(files, error))
        return false;
    std::vector<std::string> temporaries;
    for (const output_file &f : files) {
        std::string t = write_temporary(f.path, f.bytes);
        if (t.empty()) {
            *error = "cannot write " + f.path + ": " + strerror(errno);
            remove_all(temporaries);
            return false;
        }
        temporaries.push_back(t);
    }
    std::vector<std::string> renamed;
    for (size_t i = 0; i < files.size(); i++) {
        if (rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            *error = "cannot write " + files[i].path + ": " + strerror(errno);
            remove_all(renamed);
            // Temporaries before i have already become targets. If the second of three renames
            // fails, the first target and the last two temporaries are removed.
            remove_all(std::vector<std::string>(temporaries.begin() + (long)i, temporaries.end()));
            return false;
        }
        renamed.push_back(files[i].path);
    }
    return true;
}
