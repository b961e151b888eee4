// The gl_draw example program: a picture of the text through GL, and one
// line of error for bad input.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <stb_image.h>

#include "gl_text.h"
#include "temp_folder.h"

namespace {

// Runs the gl_draw program as a child process inside the test's temporary folder and judges it by
// exit status, stderr and the picture it leaves.
class GlDraw : public TempFolderTest {
protected:
    GlDraw() : TempFolderTest("gl_draw_tool_test") {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        gl_text_error error;
        // This small context only probes for a display and is destroyed at once; the program runs
        // in its own process and cannot share it.
        gl_text *gl = gl_text_create(8, 8, &error);
        if (!gl && error.kind == gl_text_no_display)
            GTEST_SKIP() << "no EGL display can be created here: " << error.what;
        ASSERT_NE(gl, nullptr) << error.what;
        gl_text_destroy(gl);
    }

    // Runs the tool in the folder; arguments are quoted for the shell.
    int run(const std::vector<std::string> &args, std::string *err)
    {
        // Single quotes keep spaces and the newline of a two-line text within one argument, so no
        // argument may itself contain a single quote.
        std::string cmd = "cd '" + dir + "' && '" GL_DRAW_EXE "'";
        for (const std::string &a : args)
            cmd += " '" + a + "'";
        cmd += " 2> err.txt";
        int raw = system(cmd.c_str());
        *err = slurp(dir + "/err.txt");
        // The exit status has meaning only after a normal exit; -1 keeps any other ending from
        // passing as success.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

TEST_F(GlDraw, WritesThePicture)
{
    std::string err;
    ASSERT_EQ(run({DEJAVU_SANS, "AVA WAVE Tot\nHamburgefonstiv", "-s", "40", "-o", "out.png"}, &err), 0) << err;
    EXPECT_EQ(err, "");
    int w = 0, h = 0, n = 0;
    // The final 1 asks for one channel, so px holds w * h bytes whatever the file stores, which
    // the count below relies on.
    unsigned char *px = stbi_load((dir + "/out.png").c_str(), &w, &h, &n, 1);
    ASSERT_NE(px, nullptr);
    EXPECT_GT(w, 300);            // two lines of 40 px text, 16 px of margins
    EXPECT_GT(h, 2 * 40);
    EXPECT_LT(h, 2 * 40 * 2);
    long lit = std::count_if(px, px + (size_t)w * h, [](unsigned char v) { return v > 127; });
    EXPECT_GT(lit, 2000);
    stbi_image_free(px);
}

TEST_F(GlDraw, BadInputGivesOneLine)
{
    // Heights fail in three ways: 12px is no number and gets the usage line, 0, -3, nan and 20000
    // are refused by name, and 9000 passes as a height but makes the picture too large.
    const struct {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{DEJAVU_SANS}, "usage"},
        {{DEJAVU_SANS, "a", "-s"}, "usage"},
        {{DEJAVU_SANS, "a", "-s", "12px"}, "usage"},
        {{"/no/such/font.ttf", "a"}, "cannot read"},
        {{"/tmp", "a"}, "cannot read"},
        {{TESTS_DIR "/fixtures/not-a-font.ttf", "a"}, "not a font"},
        {{DEJAVU_SANS, "a", "-s", "0"}, "HEIGHT"},
        {{DEJAVU_SANS, "a", "-s", "-3"}, "HEIGHT"},
        {{DEJAVU_SANS, "a", "-s", "nan"}, "HEIGHT"},
        {{DEJAVU_SANS, "a", "-s", "20000"}, "HEIGHT"},
        {{DEJAVU_SANS, "AVA WAVE", "-s", "9000"}, "too large"},
        {{DEJAVU_SANS, "a", "-o", "no/such/folder.png"}, "cannot write"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        std::string err;
        EXPECT_NE(run(c.args, &err), 0);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // One check after the loop covers every case, since nothing in between removes the file.
    EXPECT_NE(access((dir + "/gl_draw.png").c_str(), F_OK), 0);
}

}  // namespace
