#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "util.h"

namespace {

std::string temp_file(const std::string &contents)
{
    char path[] = "/tmp/util_test_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, contents.data(), contents.size()), (ssize_t)contents.size());
    close(fd);
    return path;
}

TEST(Allocation, EcallocClearsEveryByte)
{
    unsigned char *p = (unsigned char *)ecalloc(512, 3072);
    std::vector<unsigned char> zeros(1572864, 0);
    EXPECT_EQ(memcmp(p, zeros.data(), zeros.size()), 0);
    efree(p);
    efree(NULL);
}

TEST(AllocationDeathTest, FailuresEndTheProgramWithTheirMessage)
{
    const size_t huge = (size_t)1 << 50;
    EXPECT_EXIT(emalloc(huge), testing::ExitedWithCode(1), "malloc\\(\\) of size 1125899906842624");
    EXPECT_EXIT(ecalloc(3, huge), testing::ExitedWithCode(1),
                "calloc\\(\\) of size 1125899906842624, nmemb 3");
}

TEST(DumpFile, ReadsExactlyTheFile)
{
    std::string contents("\x00\x01zx\xff", 5);
    std::string path = temp_file(contents);
    unsigned char *buf = NULL;
    int len = -7;
    dump_file(path.c_str(), &buf, &len);
    ASSERT_EQ(len, 5);
    EXPECT_EQ(memcmp(buf, contents.data(), 5), 0);
    efree(buf);
    unlink(path.c_str());
}

TEST(DumpFileDeathTest, ArgumentsAreTestedBeforeTheFileIsOpened)
{
    unsigned char *buf;
    int len;
    EXPECT_EXIT(dump_file(NULL, &buf, &len), testing::ExitedWithCode(1), "NULL filename: Invalid argument");
    EXPECT_EXIT(dump_file("/nonexistent/x", NULL, &len), testing::ExitedWithCode(1),
                "No buffer specified: Invalid argument");
    EXPECT_EXIT(dump_file("/nonexistent/x", &buf, NULL), testing::ExitedWithCode(1),
                "Nowhere to store buffer size: Invalid argument");
    EXPECT_EXIT(dump_file("/nonexistent/x", &buf, &len), testing::ExitedWithCode(1),
                "Cannot open file /nonexistent/x: No such file or directory");
}

TEST(MapFile, MapsTheWholeFile)
{
    std::string path = temp_file("mapped bytes");
    const unsigned char *str = NULL;
    int size = 0;
    map_file(&str, &size, path.c_str());
    ASSERT_EQ(size, 12);
    EXPECT_EQ(memcmp(str, "mapped bytes", 12), 0);
    unlink(path.c_str());
}

TEST(MapFileDeathTest, EmptyOrMissingFilesEndTheProgram)
{
    std::string path = temp_file("");
    const unsigned char *str;
    int size;
    EXPECT_EXIT(map_file(&str, &size, path.c_str()), testing::ExitedWithCode(1), "mmap\\(\\) failed");
    EXPECT_EXIT(map_file(&str, &size, NULL), testing::ExitedWithCode(1), "NULL filename");
    EXPECT_EXIT(map_file(&str, &size, "/nonexistent/y"), testing::ExitedWithCode(1), "Cannot open file /nonexistent/y");
    unlink(path.c_str());
}

TEST(PrintByte, WritesEightDigitsMostSignificantFirst)
{
    const struct {
        unsigned char byte;
        const char *digits;
    } cases[] = {{165, "10100101"}, {0, "00000000"}, {255, "11111111"}, {1, "00000001"}, {128, "10000000"}};
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        print_byte(c.byte);
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.digits) << int(c.byte);
    }
}

}  // namespace
