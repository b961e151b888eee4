// Writing a set of files all or nothing.
//
// Each file is written whole to a new temporary file beside its target
// (same folder, so a rename cannot cross file systems), closed and checked;
// only when every one is written are they renamed onto their targets. Any
// failure removes every temporary, and every target already renamed in
// this call, so no mix of old and new files of one set is left behind. An
// interruption (a signal, a crash) before the renames leaves at most
// temporaries named TARGET.tmp-XXXXXX, never a target half written.
#ifndef OUTPUT_SET_H
#define OUTPUT_SET_H

#include <string>
#include <vector>

struct output_file {
    std::string path;
    std::string bytes;
};

// true, or false with *error one line naming the file that failed.
bool output_set_write(const std::vector<output_file> &files, std::string *error);

// The folder a path's file goes into ("." for a bare name).
std::string output_folder_of(const std::string &path);

// true when prefix's folder exists and is a folder, else false with *error
// naming it.
bool output_folder_exists(const std::string &prefix, std::string *error);

#endif
