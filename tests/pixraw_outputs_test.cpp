// pixraw's outputs, several in one run: all of them new or all as they were, whatever
// names, links, mounts, limits or signals stand in the way.
#include "pixraw_fixture.h"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace {

using namespace pixraw_fixture;

class PixrawOutputs : public Pixraw {
protected:
    void SetUp() override
    {
        write_png(at("a.png"), rgb(3, 1, {{200, 0, 0}, {0, 90, 0}, {0, 0, 40}}));
        write_png(at("b.png"), rgb(1, 2, {{0, 90, 0}, {7, 7, 7}}));
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.work()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Two names that end at one file are refused before anything is written: a link, even one
// whose file is not there yet, a link to a link, a folder's link, ./x, and a folder's ...
TEST_F(PixrawOutputs, TwoNamesOfOneOutputAreRefused)
{
    fs::create_symlink("target.raw", at("dangling"));
    fs::create_symlink("dangling", at("chain"));
    fs::create_symlink(".", at("here"));
    fs::create_directory(at("sub"));
    fixture::write_file(at("old.raw"), {'o', 'l', 'd'});
    fs::create_hard_link(at("old.raw"), at("hard.raw"));
    const std::vector<std::string> before = entries();
    const std::pair<const char*, const char*> cases[] = {
        {"target.raw", "dangling"}, {"dangling", "target.raw"}, {"chain", "target.raw"},
        {"x.raw", "./x.raw"},       {"x.raw", "sub/../x.raw"},  {"x.raw", "here/x.raw"},
        {"old.raw", "hard.raw"},
    };
    for (const auto& [first, second] : cases) {
        const RunResult result = pixraw({"a.png", first, "b.png", second});
        EXPECT_EQ(result.status, 4) << first << " " << second;
        EXPECT_EQ(result.err, std::string("pixraw: ") + second + " is named twice as an output\n");
        EXPECT_EQ(entries(), before) << first << " " << second;
        EXPECT_EQ(fixture::read_file(at("old.raw")), "old");
    }
}

// The second output cannot take its place (a file mounted over it cannot be replaced): the
// first, already in place, goes back to its old bytes.
TEST_F(PixrawOutputs, OneOutputThatCannotBePutInPlaceLeavesThemAllAsTheyWere)
{
    const auto run = run_in_own_mounts(PIXRAW_PATH, {"a.png", "a.raw", "b.png", "b.raw", "a.png", "c.raw"},
                                       "echo old > a.raw && echo old > b.raw && echo cover > cover && "
                                       "mount --bind cover b.raw",
                                       "cat a.raw b.raw > kept.txt; umount b.raw", scratch_.work(), scratch_.root());
    if (!run)
        GTEST_SKIP() << "no user namespaces here to mount a file over an output";
    EXPECT_EQ(run->status, 4);
    EXPECT_EQ(run->err, "pixraw: cannot write b.raw: Device or resource busy\n");
    EXPECT_EQ(fixture::read_file(at("kept.txt")), "old\ncover\n");
    EXPECT_FALSE(fs::exists(at("c.raw")));
    EXPECT_EQ(hidden_files(scratch_.work()), std::vector<std::string>{});
}

// Past the file-size limit (ulimit -f) a write fails like any other: one line, the status,
// and the old output stays.
TEST_F(PixrawOutputs, AFileSizeLimitIsAFailedWrite)
{
    std::vector<Colour> pixels(64 * 64);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 64), 0};
    write_png(at("big.png"), rgb(64, 64, pixels));
    fixture::write_file(at("out.raw"), {'o', 'l', 'd'});
    RunOptions options;
    options.file_size_limit = 1024;
    const RunResult result =
        run_program(PIXRAW_PATH, {"big.png", "out.raw"}, scratch_.work(), scratch_.root(), options);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.err, "pixraw: cannot write out.raw: File too large\n");
    EXPECT_EQ(fixture::read_file(at("out.raw")), "old");
    EXPECT_EQ(hidden_files(scratch_.work()), std::vector<std::string>{});
}

TEST_F(PixrawOutputs, AFolderIsNoOutput)
{
    fs::create_directory(at("folder.raw"));
    const RunResult result = pixraw({"a.png", "folder.raw"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.err, "pixraw: cannot write folder.raw: Is a directory\n");
    EXPECT_TRUE(fs::is_empty(at("folder.raw")));
}

// A signal once 70 outputs have their temporary files: every one of them goes. The last
// output is a pipe, written directly, whose opening waits for a reader that never comes.
TEST_F(PixrawOutputs, ASignalTakesBackEveryTemporaryFileOfManyOutputs)
{
    constexpr int outputs = 70;
    std::vector<std::string> args;
    for (int i = 0; i < outputs; ++i)
        args.insert(args.end(), {"a.png", "out" + std::to_string(i) + ".raw"});
    ASSERT_EQ(::mkfifo(at("pipe.raw").c_str(), 0600), 0);
    args.insert(args.end(), {"b.png", "pipe.raw"});
    const Started started = start_program(PIXRAW_PATH, args, scratch_.work(), scratch_.root());
    for (int wait = 0; wait < 500 && hidden_files(scratch_.work()).size() < outputs; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(hidden_files(scratch_.work()).size(), std::size_t{outputs});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last one written whole
    ::kill(started.pid, SIGTERM);
    EXPECT_EQ(finish_program(started, scratch_.root()).status, 128 + SIGTERM);
    EXPECT_EQ(hidden_files(scratch_.work()), std::vector<std::string>{});
    EXPECT_EQ(entries().size(), std::size_t{3});  // a.png, b.png, pipe.raw
}

}  // namespace
