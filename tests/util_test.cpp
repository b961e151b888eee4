/*
 * Checks the allocation, file-reading, mapping and byte-printing helpers of util.h against real
 * files and real process exits. Inputs are mostly temporary files written by one helper, and the
 * test that asks for a file also unlinks it. Two styles of failure are covered: helpers that print
 * a message and exit with code 1, run in a child process by EXPECT_EXIT, and read_file, which
 * returns a status and sets errno so that the caller carries on.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "util.h"

namespace {

// Writes by data and size, so NUL bytes in contents reach the file. The file outlives the call;
// the caller unlinks it.
std::string temp_file(const std::string &contents)
{
    // mkstemp replaces the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char path[] = "/tmp/util_test_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, contents.data(), contents.size()), (ssize_t)contents.size());
    close(fd);
    return path;
}

TEST(Allocation, EcallocAndEmallocClearedClearEveryByte)
{
    // 512 * 3072 = 1572864, so both allocators are asked for the same number of bytes.
    std::vector<unsigned char> zeros(1572864, 0);
    // A block released with bytes set, then asked for again, comes back
    // cleared: the allocator may hand out the same memory.
    for (int round = 0; round < 2; round++) {
        unsigned char *p = (unsigned char *)ecalloc(512, 3072);
        EXPECT_EQ(memcmp(p, zeros.data(), zeros.size()), 0);
        memset(p, 0xA5, zeros.size());
        efree(p);
        unsigned char *q = (unsigned char *)emalloc_cleared(zeros.size());
        EXPECT_EQ(memcmp(q, zeros.data(), zeros.size()), 0);
        memset(q, 0xA5, zeros.size());
        efree(q);
    }
    // Freeing NULL must return normally.
    efree(NULL);
}

TEST(AllocationDeathTest, FailuresEndTheProgramWithTheirMessage)
{
    // 2^50 bytes, the 1125899906842624 of the messages. The patterns are regular expressions,
    // hence the escaped parentheses.
    const size_t huge = (size_t)1 << 50;
    EXPECT_EXIT(emalloc(huge), testing::ExitedWithCode(1), "malloc\\(\\) of size 1125899906842624");
    EXPECT_EXIT(ecalloc(3, huge), testing::ExitedWithCode(1),
                "calloc\\(\\) of size 1125899906842624, nmemb 3");
    EXPECT_EXIT(emalloc_cleared(huge), testing::ExitedWithCode(1), "malloc\\(\\) of size 1125899906842624");
}

TEST(DumpFile, ReadsExactlyTheFile)
{
    // The explicit length keeps the leading NUL, at which a plain C string would end.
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
    // The paths below don't exist, so an "Invalid argument" message shows that the pointer was
    // tested before any open.
    EXPECT_EXIT(dump_file(NULL, &buf, &len), testing::ExitedWithCode(1), "NULL filename: Invalid argument");
    EXPECT_EXIT(dump_file("/nonexistent/x", NULL, &len), testing::ExitedWithCode(1),
                "No buffer specified: Invalid argument");
    EXPECT_EXIT(dump_file("/nonexistent/x", &buf, NULL), testing::ExitedWithCode(1),
                "Nowhere to store buffer size: Invalid argument");
    EXPECT_EXIT(dump_file("/nonexistent/x", &buf, &len), testing::ExitedWithCode(1),
                "Cannot open file /nonexistent/x: No such file or directory");
}

TEST(DumpFileDeathTest, AFolderHasNoLengthThatFits)
{
    // A folder can be opened for reading, so dump_file fails only at finding the length; read_file
    // answers file_is_folder instead.
    unsigned char *buf;
    int len;
    EXPECT_EXIT(dump_file("/tmp", &buf, &len), testing::ExitedWithCode(1), "lseek\\(\\) failed: File too large");
}

TEST(ReadFile, ReadsWhatDumpFileReads)
{
    // The empty file is a success with length 0, not a failure.
    for (const std::string &contents : {std::string(), std::string("\xff", 1), std::string("\x00\x01zx\xff", 5)}) {
        std::string path = temp_file(contents);
        unsigned char *buf = (unsigned char *)&path;  // must be replaced
        int len = -7;
        ASSERT_EQ(read_file(path.c_str(), &buf, &len), file_ok) << contents.size();
        ASSERT_EQ(len, (int)contents.size());
        ASSERT_NE(buf, (unsigned char *)&path);
        EXPECT_EQ(memcmp(buf, contents.data(), contents.size()), 0);
        efree(buf);
        unlink(path.c_str());
    }
}

// Each failure is answered with its status and the errno of its cause;
// nothing stays allocated (the sanitizer run checks for leaks) or open.
TEST(ReadFile, AnswersEveryFailureWithoutStopping)
{
    // mkfifo needs a name not yet taken, so the pipe goes into a fresh folder of its own.
    char fifo[] = "/tmp/util_test_fifo_XXXXXX";
    ASSERT_NE(mkdtemp(fifo), nullptr);
    std::string fifo_path = std::string(fifo) + "/pipe";
    ASSERT_EQ(mkfifo(fifo_path.c_str(), 0600), 0);
    std::string plain = temp_file("x");
    // A path that goes through a regular file as if it were a folder, which gives ENOTDIR rather
    // than ENOENT.
    std::string under_file = plain + "/x";
    const struct {
        const char *path;
        bool buf, len;
        file_status status;
        int why;
    } cases[] = {
        {NULL, true, true, file_no_path, EINVAL},
        {"/nonexistent/x", false, true, file_no_buffer, EINVAL},
        {"/nonexistent/x", true, false, file_no_length_store, EINVAL},
        {"/nonexistent/x", true, true, file_not_opened, ENOENT},
        {under_file.c_str(), true, true, file_not_opened, ENOTDIR},
        {"/tmp", true, true, file_is_folder, EISDIR},
        {fifo_path.c_str(), true, true, file_not_regular, EINVAL},  // no writer: must not wait
        {"/dev/null", true, true, file_not_regular, EINVAL},
        {"/proc/self/mem", true, true, file_no_length, EINVAL},
    };
    // open returns the lowest free descriptor, so getting the same number again after the loop
    // shows that no case kept one.
    int open_before = open("/dev/null", O_RDONLY);
    close(open_before);
    for (const auto &c : cases) {
        unsigned char *buf = (unsigned char *)&c;
        int len = 0;
        // Cleared so that an errno left by the previous case can't satisfy the check.
        errno = 0;
        EXPECT_EQ(read_file(c.path, c.buf ? &buf : NULL, c.len ? &len : NULL), c.status) << (c.path ? c.path : "null");
        EXPECT_EQ(errno, c.why) << (c.path ? c.path : "null");
        // With all three arguments given, a failure must replace the non-null start value of buf
        // with null.
        if (c.buf && c.path && c.len) {
            EXPECT_EQ(buf, nullptr) << c.path;
        }
    }
    int open_after = open("/dev/null", O_RDONLY);
    EXPECT_EQ(open_after, open_before) << "a descriptor was left open";
    close(open_after);
    unlink(fifo_path.c_str());
    rmdir(fifo);
    unlink(plain.c_str());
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
    // mmap refuses a length of zero, so an empty file ends the program too. The file must last
    // until the child has run.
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
        // 165 = 128 + 32 + 4 + 1 reads the same both ways; 1 and 128 are the cases that would
        // expose a reversed bit order.
        const char *digits;
    } cases[] = {{165, "10100101"}, {0, "00000000"}, {255, "11111111"}, {1, "00000001"}, {128, "10000000"}};
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        print_byte(c.byte);
        // Pushes what stdio still buffers into the capture before it is read.
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.digits) << int(c.byte);
    }
}

}  // namespace
