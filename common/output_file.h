// An output file that is replaced whole or left as it was.
//
// A regular output (or the file a symbolic link names) is written to a temporary file
// beside it, ".pixhdr-XXXXXX", which takes its place by rename() only once it is complete,
// flushed and closed: until then an existing output keeps its bytes, and runs writing one
// output at the same time leave one of their files whole. A failure, or a signal that ends
// the program, removes the temporary file.
//
// Only two kinds of output are written directly, in place: one that is not a regular file
// (a terminal, a pipe, /dev/null), and an existing file in a folder that refuses new files
// (EACCES or EPERM) while the file itself may be written. Any other failure to make the
// temporary file refuses the output and leaves it as it was.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace pixhdr {

class OutputFile {
public:
    // Nothing when the output cannot be written, with errno saying why: a folder (EISDIR), a
    // file the user may not write (a rename would replace it all the same), a name too long
    // for the file system (ENAMETOOLONG), a place where no file can be made.
    static std::unique_ptr<OutputFile> open(const char* path);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&&) = delete;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();  // not committed: the temporary file goes

    std::FILE* stream() const { return stream_; }

    // Flushes and closes the file; false when that failed, with errno saying why. A program
    // writing several outputs finishes them all before it commits any.
    bool finish();

    // Finishes the file (unless done) and puts it in the output's place; false when any of
    // that failed, and then the output is as it was before.
    bool commit();

    // Puts every output in its place, all of them or, as far as the file system allows, none:
    // each old output is kept under a hidden name (a hard link) until all are in place, an
    // output that cannot be put in place makes those before it go back to their old files,
    // and the signals that end the program wait until the step is over. False when it failed:
    // `failed` is then the index of the output that could not be put in place, with errno.
    static bool commit_all(std::span<OutputFile* const> outputs, std::size_t& failed);

private:
    // One output on its way into place, with what it takes to put the old file back.
    struct Placing {
        OutputFile* output;
        std::string old_file;  // a hidden hard link to the old file, where one was made
        bool existed;          // an old file was there
    };

    OutputFile(std::FILE* stream, std::string temporary, std::string target);
    void discard();
    bool put_in_place();
    static void go_back(std::span<Placing> placed);
    static void drop_old_files(std::span<Placing> placing);

    std::FILE* stream_;
    std::string temporary_;  // empty for a direct write, or once it is in place
    std::string target_;
    bool finished_ = false;
    bool placed_ = false;  // the temporary file took the output's place
};

// The file that writing `path` replaces: the end of its chain of symbolic links (which need
// not exist yet), absolute, with the links and dot-dots of its folders resolved. Two names
// of one output give the same path.
std::filesystem::path output_target(const char* path);

// Makes every signal that would end the program remove the temporary files of the open
// OutputFiles first; signals that the caller's parent set to be ignored stay ignored.
// SIGXFSZ is ignored, so that a write past the file-size limit fails like any other.
void remove_output_on_fatal_signals();

// Gives a closed standard descriptor (0, 1 or 2) /dev/null, so that no file this program
// opens takes its place and receives its messages.
void fill_closed_standard_descriptors();

}  // namespace pixhdr
