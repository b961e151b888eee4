// For tests that run a program as a child process in a folder of its own.
#ifndef TEMP_FOLDER_H
#define TEMP_FOLDER_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

// The whole file at path; empty when it cannot be read.
inline std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A fresh folder under /tmp for each test, removed afterwards.
class TempFolderTest : public testing::Test {
protected:
    explicit TempFolderTest(const char *prefix) : prefix_(prefix) {}
    std::string dir;

    void SetUp() override
    {
        std::string tmpl = std::string("/tmp/") + prefix_ + "_XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

private:
    const char *prefix_;
};

#endif
