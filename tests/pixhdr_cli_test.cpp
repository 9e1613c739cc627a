// Runs the real pixhdr binary: exit statuses, messages, banner and what happens to files.
#include "picture_fixture.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using fixture::Picture;

namespace {

const std::string ascii_banner =
    "\nPIXHDR -- Converts HSI Raw format to C Array\n"
    "     By the pixhdr authors\n" +
    std::string(45, '-') +
    "\n"
    "Usage: pixhdr <input file> <output file>\n"
    "Example: pixhdr vellum.raw vellum.h\n";

class PixhdrCli : public testing::Test {
protected:

    // Paths inside the test's working folder.
    fs::path at(const std::string& name) const { return scratch_.work() / name; }
    std::vector<std::string> work_entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.work()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    RunResult run(const std::vector<std::string>& args, const RunOptions& options = {}) const
    {
        return run_program(PIXHDR_PATH, args, scratch_.work(), scratch_.root(), options);
    }

    ScratchFolder scratch_{"pixhdr-cli"};
};

void expect_failure(const RunResult& run, int status, const std::string& message)
{
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, ascii_banner);
}

Picture sample_picture() { return fixture::patterned(40, 3, 16); }

TEST_F(PixhdrCli, ConvertsAndPrintsOnlyTheProgressText)
{
    const Picture picture = sample_picture();
    fixture::write_file(at("in.raw"), fixture::raw_file(picture));

    const RunResult result = run({"in.raw", "out.h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\n\nConverting... ");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(fixture::read_file(at("out.h")), fixture::expected_header(picture));
}

TEST_F(PixhdrCli, ReplacesAnExistingOutputAndIgnoresAThirdName)
{
    const Picture picture = sample_picture();
    fixture::write_file(at("in.raw"), fixture::raw_file(picture));
    fixture::write_file(at("out.h"), std::vector<std::uint8_t>(100000, 'x'));

    EXPECT_EQ(run({"in.raw", "out.h", "third.h", "fourth"}).status, 0);
    EXPECT_EQ(fixture::read_file(at("out.h")), fixture::expected_header(picture));
    EXPECT_EQ(work_entries(), (std::vector<std::string>{"in.raw", "out.h"}));
}

TEST_F(PixhdrCli, AcceptsBytesAfterTheLastRow)
{
    const Picture picture = sample_picture();
    std::vector<std::uint8_t> raw = fixture::raw_file(picture);
    raw.insert(raw.end(), {1, 2, 3});
    fixture::write_file(at("in.raw"), raw);

    EXPECT_EQ(run({"in.raw", "out.h"}).status, 0);
    EXPECT_EQ(fixture::read_file(at("out.h")), fixture::expected_header(picture));
}

TEST_F(PixhdrCli, NoFileNamePrintsOnlyTheBanner)
{
    const RunResult result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, ascii_banner);
    EXPECT_TRUE(work_entries().empty());
}

TEST_F(PixhdrCli, RuleLineFollowsTheTerminalsEncoding)
{
    std::string utf8_rule;
    for (int i = 0; i < 45; ++i)
        utf8_rule += "\u2500";
    const RunResult utf8 = run({}, with_environment({"LANG=C.UTF-8"}));
    EXPECT_NE(utf8.out.find("\n" + utf8_rule + "\n"), std::string::npos) << utf8.out;

    const RunResult cp437 = run({}, with_environment({"LANG=C.UTF-8", "LC_ALL=en_US.CP437"}));
    EXPECT_NE(cp437.out.find("\n" + std::string(45, '\xC4') + "\n"), std::string::npos);

    EXPECT_EQ(run({}, with_environment({})).out, ascii_banner);
}

// Input refused before the output is opened: an existing output keeps its bytes,
// and a missing one is not created.
TEST_F(PixhdrCli, RefusedInputLeavesTheOutputAlone)
{
    const Picture picture = sample_picture();
    const std::vector<std::uint8_t> valid = fixture::raw_file(picture);
    const auto with_header = [&](int width, int height, int colors) {
        Picture shape = picture;
        shape.width = width;
        shape.height = height;
        std::vector<std::uint8_t> raw = fixture::raw_header(shape, colors);
        raw.resize(raw.size() + 4096, 0);
        return raw;
    };
    struct Case {
        std::string name;
        std::vector<std::uint8_t> input;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"five bytes", {'m', 'h', 'w', 'a', 'n'}},
        {"magic in upper case", fixture::raw_file(picture, "MHWANH")},
        {"one letter's case", fixture::raw_file(picture, "mhwanH")},
        {"magic only", {'m', 'h', 'w', 'a', 'n', 'h'}},
        {"ends inside the palette", {valid.begin(), valid.begin() + 32 + 20}},
        {"ends inside the pixels", {valid.begin(), valid.end() - 1}},
        {"claims 32767 x 32767", with_header(32767, 32767, 16)},
        {"zero width", with_header(0, 2, 16)},
        {"zero height", with_header(2, 0, 16)},
        {"no colours", with_header(2, 2, 0)},
        {"negative width", with_header(0xFFF0, 2, 16)},
        {"negative colours", with_header(2, 2, 0x8000)},
        {"palette over 32767 bytes", with_header(2, 2, 10923)},
    };
    const std::string previous(5000, 'p');
    for (const Case& c : cases) {
        fixture::write_file(at("in.raw"), c.input);
        fixture::write_file(at("old.h"), {previous.begin(), previous.end()});
        fs::remove(at("new.h"));

        expect_failure(run({"in.raw", "old.h"}), 3, "Invalid HSI-RAW file.\n");
        EXPECT_EQ(fixture::read_file(at("old.h")), previous) << c.name;
        expect_failure(run({"in.raw", "new.h"}), 3, "Invalid HSI-RAW file.\n");
        EXPECT_FALSE(fs::exists(at("new.h"))) << c.name;
        EXPECT_EQ(fixture::read_file(at("in.raw")), std::string(c.input.begin(), c.input.end())) << c.name;
    }
}

// Every prefix of a small picture, from empty to one byte short, is refused before an
// output exists; the whole file converts.
TEST_F(PixhdrCli, EveryPrefixOfAPictureIsRefused)
{
    const Picture picture = fixture::patterned(5, 3, 4);
    const std::vector<std::uint8_t> raw = fixture::raw_file(picture);
    for (std::size_t length = 0; length < raw.size(); ++length) {
        fixture::write_file(at("in.raw"), {raw.begin(), raw.begin() + static_cast<long>(length)});
        const RunResult result = run({"in.raw", "out.h"});
        EXPECT_EQ(result.status, 3) << length << " bytes";
        EXPECT_EQ(result.err, "Invalid HSI-RAW file.\n") << length << " bytes";
        EXPECT_FALSE(fs::exists(at("out.h"))) << length << " bytes";
    }
    fixture::write_file(at("in.raw"), raw);
    EXPECT_EQ(run({"in.raw", "out.h"}).status, 0);
    EXPECT_EQ(fixture::read_file(at("out.h")), fixture::expected_header(picture));
}

TEST_F(PixhdrCli, InputThatCannotBeOpened)
{
    fs::create_directory(at("folder.raw"));
    for (const char* input : {"missing.raw", "folder.raw"}) {
        expect_failure(run({input, "out.h"}), 2, "Cannot open input file.\n");
        EXPECT_FALSE(fs::exists(at("out.h"))) << input;
        fixture::write_file(at("old.h"), {'k', 'e', 'e', 'p'});
        expect_failure(run({input, "old.h"}), 2, "Cannot open input file.\n");
        EXPECT_EQ(fixture::read_file(at("old.h")), "keep") << input;
        fs::remove(at("old.h"));
    }
    // Only the input name given: the input is still checked first.
    expect_failure(run({"missing.raw"}), 2, "Cannot open input file.\n");
}

TEST_F(PixhdrCli, OutputThatCannotBeOpened)
{
    const std::vector<std::uint8_t> raw = fixture::raw_file(sample_picture());
    fixture::write_file(at("in.raw"), raw);
    fs::create_directory(at("folder.h"));
    fs::create_symlink("in.raw", at("link.raw"));
    fs::create_hard_link(at("in.raw"), at("hard.raw"));
    // A name of 258 bytes, longer than a file system's 255, which no file can have.
    const std::string too_long = std::string(256, 'a') + ".h";
    fs::create_symlink(too_long, at("long-link.h"));

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"in.raw"}, {"in.raw", "no/such/folder/out.h"}, {"in.raw", "folder.h"},
             {"in.raw", "in.raw"}, {"in.raw", "./in.raw"}, {"in.raw", "link.raw"},
             {"link.raw", "in.raw"}, {"in.raw", "hard.raw"}, {"in.raw", too_long},
             {"in.raw", "long-link.h"}}) {
        SCOPED_TRACE(args.back().substr(0, 40));
        expect_failure(run(args), 4, "Cannot open output file.\n");
        EXPECT_EQ(fixture::read_file(at("in.raw")), std::string(raw.begin(), raw.end()));
    }
    EXPECT_EQ(work_entries(),
              (std::vector<std::string>{"folder.h", "hard.raw", "in.raw", "link.raw", "long-link.h"}));
    EXPECT_TRUE(fs::is_empty(at("folder.h")));
}

TEST_F(PixhdrCli, FailedWritesAreReported)
{
    fixture::write_file(at("in.raw"), fixture::raw_file(fixture::patterned(300, 300, 256)));

    // A full device: reported, and the device is not removed.
    const RunResult full = run({"in.raw", "/dev/full"});
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err, "Cannot write output file.\n");
    EXPECT_EQ(full.out, "\n\nConverting... " + ascii_banner);
    EXPECT_TRUE(fs::exists("/dev/full"));

    // A regular file that cannot grow past 64 KiB: the partial header is removed.
    const RunResult limited = run({"in.raw", "out.h"}, with_file_size_limit(65536));
    EXPECT_EQ(limited.status, 4);
    EXPECT_EQ(limited.err, "Cannot write output file.\n");
    EXPECT_FALSE(fs::exists(at("out.h")));
}

// A pipe cannot be measured in advance: a short read stops the run and takes back the output.
TEST_F(PixhdrCli, PipeInput)
{
    const Picture picture = sample_picture();
    const std::vector<std::uint8_t> raw = fixture::raw_file(picture);
    ASSERT_EQ(::mkfifo(at("pipe.raw").c_str(), 0600), 0);

    const auto feed = [&](std::size_t bytes) {
        return std::thread([this, &raw, bytes] {
            fixture::write_file(at("pipe.raw"), {raw.begin(), raw.begin() + static_cast<long>(bytes)});
        });
    };

    std::thread whole = feed(raw.size());
    const RunResult complete = run({"pipe.raw", "out.h"});
    whole.join();
    EXPECT_EQ(complete.status, 0);
    EXPECT_EQ(fixture::read_file(at("out.h")), fixture::expected_header(picture));

    for (const std::size_t cut : {std::size_t{10}, std::size_t{32 + 30}, raw.size() - 41, raw.size() - 1}) {
        fs::remove(at("out.h"));
        std::thread part = feed(cut);
        const RunResult result = run({"pipe.raw", "out.h"});
        part.join();
        EXPECT_EQ(result.status, 3) << cut;
        EXPECT_EQ(result.err, "Invalid HSI-RAW file.\n") << cut;
        EXPECT_FALSE(fs::exists(at("out.h"))) << cut;
    }
}


// ---------------------------------------------------------------- whole or nothing

// The longest name a folder holds: the temporary file's name must fit beside it too.
const std::string longest_name = std::string(253, 'n') + ".h";

// A signal in the middle of a conversion: the previous header stays, no temporary file.
TEST_F(PixhdrCli, ASignalMidConversionLeavesThePreviousOutput)
{
    const std::vector<std::uint8_t> raw = fixture::raw_file(fixture::patterned(300, 300, 256));
    // (SIGXFSZ is ignored: it stands for a write past the file-size limit, which then fails.)
    for (const std::string& name : {std::string("out.h"), longest_name}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM}) {
            fixture::write_file(at(name), {'o', 'l', 'd'});
            Feed feed(at("pipe.raw"));
            const Started pixhdr = start_program(PIXHDR_PATH, {"pipe.raw", name}, scratch_.work(), scratch_.root());
            feed.write(raw, 0, raw.size() / 2);
            // Its temporary file is there once the header's first part is written.
            for (int wait = 0; wait < 500 && hidden_files(scratch_.work()).empty(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_FALSE(hidden_files(scratch_.work()).empty()) << strsignal(signal) << ", " << name.size();
            ::kill(pixhdr.pid, signal);
            feed.close();
            EXPECT_EQ(finish_program(pixhdr, scratch_.root()).status, 128 + signal) << strsignal(signal);
            EXPECT_EQ(fixture::read_file(at(name)), "old") << strsignal(signal) << ", " << name.size();
            EXPECT_TRUE(hidden_files(scratch_.work()).empty()) << strsignal(signal);
            fs::remove(at("pipe.raw"));
        }
    }
}

// Two runs writing one output at the same time: the output is the whole header of the run
// that finished last, never a mix.
TEST_F(PixhdrCli, ConcurrentRunsLeaveOneWholeHeader)
{
    const Picture first = fixture::patterned(200, 100, 16);
    const Picture second = fixture::patterned(100, 200, 32);
    const auto raw_first = fixture::raw_file(first);
    const auto raw_second = fixture::raw_file(second);
    Feed feed_first(at("first.raw"));
    Feed feed_second(at("second.raw"));
    const Started a = start_program(PIXHDR_PATH, {"first.raw", "out.h"}, scratch_.work(), scratch_.root());
    feed_first.write(raw_first, 0, raw_first.size() / 2);
    const fs::path other_scratch = scratch_.root() / "second";
    fs::create_directory(other_scratch);
    const Started b = start_program(PIXHDR_PATH, {"second.raw", "out.h"}, scratch_.work(), other_scratch);
    feed_second.write(raw_second, 0, raw_second.size());
    feed_second.close();
    EXPECT_EQ(finish_program(b, other_scratch).status, 0);
    EXPECT_EQ(fixture::read_file(at("out.h")), fixture::expected_header(second));
    feed_first.write(raw_first, raw_first.size() / 2, raw_first.size());
    feed_first.close();
    EXPECT_EQ(finish_program(a, scratch_.root()).status, 0);
    EXPECT_EQ(fixture::read_file(at("out.h")), fixture::expected_header(first));
    EXPECT_TRUE(hidden_files(scratch_.work()).empty());
}

TEST_F(PixhdrCli, InputEndingEarlyLeavesThePreviousOutput)
{
    const std::vector<std::uint8_t> raw = fixture::raw_file(sample_picture());
    for (const std::string& name : {std::string("out.h"), longest_name}) {
        fixture::write_file(at(name), {'o', 'l', 'd'});
        Feed feed(at("pipe.raw"));
        const Started pixhdr = start_program(PIXHDR_PATH, {"pipe.raw", name}, scratch_.work(), scratch_.root());
        feed.write(raw, 0, raw.size() - 1);
        feed.close();
        EXPECT_EQ(finish_program(pixhdr, scratch_.root()).status, 3) << name.size();
        EXPECT_EQ(fixture::read_file(at(name)), "old") << name.size();
        EXPECT_TRUE(hidden_files(scratch_.work()).empty());
        fs::remove(at("pipe.raw"));
    }
}

// A folder where no file can be made for want of space or of inodes: the output is
// refused, not written in place, and keeps its old bytes.
TEST_F(PixhdrCli, NoRoomForATemporaryFileLeavesTheOutputAlone)
{
    fixture::write_file(at("in.raw"), fixture::raw_file(fixture::patterned(300, 300, 256)));
    fs::create_directory(at("full"));
    // Two inodes: the folder and the old output. 64 KiB: less than the header.
    const auto run = run_in_own_mounts(PIXHDR_PATH, {"in.raw", "full/out.h"},
                                       "mount -t tmpfs -o size=64k,nr_inodes=2 tmpfs full && echo old > full/out.h",
                                       "cat full/out.h > kept.txt; ls -A full > listing.txt", scratch_.work(),
                                       scratch_.root());
    if (!run)
        GTEST_SKIP() << "no user namespaces here to mount a full folder in";
    expect_failure(*run, 4, "Cannot open output file.\n");
    EXPECT_EQ(fixture::read_file(at("kept.txt")), "old\n");
    EXPECT_EQ(fixture::read_file(at("listing.txt")), "out.h\n");
}

// Through a symbolic link the file it names is replaced and the link stays; its permission
// bits carry over; a failed write leaves it as it was.
TEST_F(PixhdrCli, OutputThroughALinkKeepsTheLinkAndThePermissions)
{
    const Picture picture = sample_picture();
    fixture::write_file(at("in.raw"), fixture::raw_file(picture));
    fs::create_directory(at("headers"));
    fixture::write_file(at("headers/real.h"), {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(at("headers/real.h").c_str(), 0640), 0);
    fs::create_symlink("headers/real.h", at("link.h"));

    const RunResult failed = run({"in.raw", "link.h"}, with_file_size_limit(100));
    EXPECT_EQ(failed.status, 4);
    EXPECT_EQ(fixture::read_file(at("headers/real.h")), "old");
    EXPECT_TRUE(hidden_files(at("headers")).empty());

    EXPECT_EQ(run({"in.raw", "link.h"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(at("link.h")));
    EXPECT_EQ(fixture::read_file(at("headers/real.h")), fixture::expected_header(picture));
    EXPECT_EQ(fs::status(at("headers/real.h")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(hidden_files(at("headers")).empty());
    EXPECT_TRUE(hidden_files(scratch_.work()).empty());
}

// With standard input and output closed, the output file must not become descriptor 1 and
// receive the progress text.
TEST_F(PixhdrCli, ClosedStandardDescriptorsAreNotTheOutput)
{
    const Picture picture = sample_picture();
    fixture::write_file(at("in.raw"), fixture::raw_file(picture));
    RunOptions options;
    options.closed_descriptors = {0, 1};
    EXPECT_EQ(run({"in.raw", "out.h"}, options).status, 0);
    EXPECT_EQ(fixture::read_file(at("out.h")), fixture::expected_header(picture));
}

// Even where a rename could replace it, a file the user may not write is not replaced.
// In a folder where the user may create files, so that a rename could replace it. Root
// may write any file: a test run by root runs pixhdr as nobody.
TEST_F(PixhdrCli, AnOutputTheUserMayNotWriteIsRefused)
{
    fixture::write_file(at("in.raw"), fixture::raw_file(sample_picture()));
    fixture::write_file(at("out.h"), {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(at("out.h").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(at("in.raw").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(scratch_.work().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(scratch_.root().c_str(), 0777), 0);
    RunOptions options;
    options.as_nobody = true;
    expect_failure(run({"in.raw", "out.h"}, options), 4, "Cannot open output file.\n");
    EXPECT_EQ(fixture::read_file(at("out.h")), "old");
    EXPECT_TRUE(hidden_files(scratch_.work()).empty());
}

}  // namespace
