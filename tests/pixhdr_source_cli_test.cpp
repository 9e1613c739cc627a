// pixhdr-source run as the CMake functions run it: the declarations header (and a sheet's file
// of frames) kept when their text does not change, a packed picture's packed bytes declared,
// and a failure that leaves the outputs as they were.
#include "picture_fixture.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PixhdrSource : public testing::Test {
protected:
    void write_raw(const fixture::Picture& picture, std::size_t cut = 0) const
    {
        const std::vector<std::uint8_t> whole = fixture::raw_file(picture);
        fixture::write_file(scratch_.work() / "hero.raw",
                            {whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut)});
    }
    RunResult make_sources() const
    {
        return run_program(PIXHDR_SOURCE_PATH, {"source", "hero.raw", "hero", "hero.c", "--"}, scratch_.work(),
                           scratch_.root());
    }
    fs::path path(const char* name) const { return scratch_.work() / name; }

    ScratchFolder scratch_{"pixhdr-source"};
};

TEST_F(PixhdrSource, DeclarationsRewrittenOnlyWhenTheirTextChanges)
{
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    write_raw(fixture::patterned(4, 2, 3));
    ASSERT_EQ(make_sources().status, 0);
    const std::string first_data = fixture::read_file(path("hero.c"));
    fs::last_write_time(path("hero.h"), long_ago);

    fixture::Picture repainted = fixture::patterned(4, 2, 3);
    repainted.pixels = {2, 1, 0, 2, 1, 0, 2, 1};
    write_raw(repainted);
    ASSERT_EQ(make_sources().status, 0);
    EXPECT_NE(fixture::read_file(path("hero.c")), first_data);
    EXPECT_EQ(fs::last_write_time(path("hero.h")), long_ago) << "new pixels alone must not touch hero.h";

    write_raw(fixture::patterned(5, 2, 3));
    ASSERT_EQ(make_sources().status, 0);
    EXPECT_NE(fs::last_write_time(path("hero.h")), long_ago);
    EXPECT_NE(fixture::read_file(path("hero.h")).find("#define HERO_WIDTH 5\n"), std::string::npos);
}

// A sheet in C keeps its frames for other compilers in hero_frames.inc, which, like the
// declarations, is rewritten only when its text changes, and is left as it was by a failure.
TEST_F(PixhdrSource, SheetsFramesFileRewrittenOnlyWhenItsTextChanges)
{
    const auto run = [&] {
        return run_program(PIXHDR_SOURCE_PATH, {"source", "hero.raw", "hero", "hero.c", "frames", "2", "2", "0", "--"},
                           scratch_.work(), scratch_.root());
    };
    write_raw(fixture::patterned(4, 2, 3));
    ASSERT_EQ(make_sources().status, 0);
    EXPECT_FALSE(fs::exists(path("hero_frames.inc"))) << "a picture that is no sheet has one form";

    ASSERT_EQ(run().status, 0);
    EXPECT_NE(fixture::read_file(path("hero.c")).find("#include \"hero_frames.inc\""), std::string::npos);
    const std::string frames = fixture::read_file(path("hero_frames.inc"));
    EXPECT_NE(frames.find("hero_picture[HERO_FRAMES]"), std::string::npos);
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path("hero_frames.inc"), long_ago);
    ASSERT_EQ(run().status, 0);
    EXPECT_EQ(fs::last_write_time(path("hero_frames.inc")), long_ago) << "the same frames must not touch it";

    fixture::Picture repainted = fixture::patterned(4, 2, 3);
    repainted.pixels = {2, 1, 0, 2, 1, 0, 2, 1};
    write_raw(repainted);
    ASSERT_EQ(run().status, 0);
    EXPECT_NE(fs::last_write_time(path("hero_frames.inc")), long_ago);
    const std::string repainted_frames = fixture::read_file(path("hero_frames.inc"));
    EXPECT_NE(repainted_frames, frames);

    write_raw(fixture::patterned(4, 4, 3), 1);  // more frames, one pixel short
    const RunResult refused = run();
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(fixture::read_file(path("hero_frames.inc")), repainted_frames);
    EXPECT_TRUE(hidden_files(scratch_.work()).empty());
}

TEST_F(PixhdrSource, PictureEndingEarlyLeavesTheOutputsAsTheyWere)
{
    write_raw(fixture::patterned(4, 2, 3));
    ASSERT_EQ(make_sources().status, 0);
    const std::string data = fixture::read_file(path("hero.c"));
    const std::string declarations = fixture::read_file(path("hero.h"));

    write_raw(fixture::patterned(6, 2, 3), 1);  // new size and text, one pixel short
    const RunResult run = make_sources();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pixhdr: cannot make hero.c from hero.raw: it is not a whole HSI Raw picture\n");
    EXPECT_EQ(fixture::read_file(path("hero.c")), data);
    EXPECT_EQ(fixture::read_file(path("hero.h")), declarations);
    EXPECT_TRUE(hidden_files(scratch_.work()).empty());
}

// `packed` stores the pixels packed: the declarations give their count, so new pixels that
// pack to another count rewrite them; `packed` twice, or for a palette, is a wrong command.
TEST_F(PixhdrSource, PackedPicturesDeclareTheirPackedBytes)
{
    const auto run = [&](std::vector<std::string> words) {
        words.insert(words.begin(), {"source", "hero.raw", "hero", "hero.c"});
        words.emplace_back("--");
        return run_program(PIXHDR_SOURCE_PATH, words, scratch_.work(), scratch_.root());
    };
    write_raw(fixture::patterned(64, 4, 3));
    ASSERT_EQ(run({"packed"}).status, 0);
    const std::string declarations = fixture::read_file(path("hero.h"));
    EXPECT_NE(declarations.find("#define HERO_PACKED_BYTES "), std::string::npos);
    EXPECT_EQ(declarations.find("hero_PICDATA"), std::string::npos);
    EXPECT_NE(fixture::read_file(path("hero.c")).find("hero_PACKED[HERO_PACKED_BYTES]"), std::string::npos);

    fixture::Picture flat = fixture::patterned(64, 4, 3);
    std::fill(flat.pixels.begin(), flat.pixels.end(), 1);  // packs to fewer bytes
    write_raw(flat);
    ASSERT_EQ(run({"packed"}).status, 0);
    EXPECT_NE(fixture::read_file(path("hero.h")), declarations);

    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"packed", "packed"},
                                                  std::vector<std::string>{"palette", "packed"}}) {
        const RunResult refused = run(wrong);
        EXPECT_EQ(refused.status, 1) << wrong[0] << " " << wrong[1];
        EXPECT_EQ(refused.err.rfind("usage: pixhdr-source", 0), 0U) << refused.err;
    }
}

}  // namespace
