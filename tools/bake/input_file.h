// Reading an input file whole through the module's loader, with one line
// saying why it could not be read.
#ifndef INPUT_FILE_H
#define INPUT_FILE_H

#include <string>

// true with *bytes the whole file, or false with *error naming what (e.g.
// "font") and path.
bool input_file_read(const std::string &path, const char *what, std::string *bytes, std::string *error);

#endif
