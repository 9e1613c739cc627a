// An output file that is replaced whole or left as it was.
//
// A regular output (or the file a symbolic link names) is written to a temporary file
// beside it, which takes its place by rename() only once it is complete, flushed and
// closed: until then an existing output keeps its bytes, and runs writing one output at
// the same time leave one of their files whole. A failure, or a signal that ends the
// program, removes the temporary file. An output that is not a regular file (a terminal, a
// pipe, /dev/null) is written directly, and so is one in a folder where no file can be
// created beside it while the output itself may be written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace pixhdr {

class OutputFile {
public:
    // Nothing when the output cannot be written: a folder, a file the user may not write
    // (a rename would replace it all the same), or a place where no file can be made.
    static std::unique_ptr<OutputFile> open(const char* path);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&&) = delete;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();  // not committed: the temporary file goes

    std::FILE* stream() const { return stream_; }

    // Flushes and closes the file; false when that failed. A program writing several
    // outputs finishes them all before it commits any.
    bool finish();

    // Finishes the file (unless done) and puts it in the output's place; false when any of
    // that failed, and then the output is as it was before.
    bool commit();

private:
    OutputFile(std::FILE* stream, std::string temporary, std::string target, std::size_t slot);
    void discard();

    std::FILE* stream_;
    std::string temporary_;  // empty for a direct write
    std::string target_;
    std::size_t slot_;  // where the signal handler finds the temporary file's name
    bool finished_ = false;
};

// Makes every signal that would end the program remove the temporary file of an open
// OutputFile first; signals that the caller's parent set to be ignored stay ignored.
void remove_output_on_fatal_signals();

// Gives a closed standard descriptor (0, 1 or 2) /dev/null, so that no file this program
// opens takes its place and receives its messages.
void fill_closed_standard_descriptors();

}  // namespace pixhdr
