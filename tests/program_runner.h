// Runs one of the project's programs as a user would and collects what it did.
#pragma once

#include "picture_fixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A folder of the test's own, `work/` inside it for the program to run in, removed after
// the test. Named after the test, so that one failing test's leftovers are easy to find.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& program)
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                (program + "-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "work");
    }
    ~ScratchFolder() { std::filesystem::remove_all(root_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path work() const { return root_ / "work"; }

private:
    std::filesystem::path root_;
};

// A pipe that the test feeds by hand, so that a run can be caught in the middle.
class Feed {
public:
    explicit Feed(const std::filesystem::path& path) : path_(path) { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); }
    ~Feed() { close(); }
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    void write(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
    {
        if (descriptor_ < 0)
            descriptor_ = ::open(path_.c_str(), O_WRONLY);  // waits for the reader
        ASSERT_EQ(::write(descriptor_, bytes.data() + from, to - from), static_cast<ssize_t>(to - from));
    }
    void close()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
};

// The files of the folder whose names start with a dot: temporary files left behind.
inline std::vector<std::string> hidden_files(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            names.push_back(entry.path().filename().string());
    return names;
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

struct RunOptions {
    std::vector<std::string> environment = {"LANG=C"};
    std::optional<rlim_t> file_size_limit;
    std::vector<int> closed_descriptors;  // of 0, 1, 2: closed before the program starts
    std::optional<rlim_t> memory_limit;   // RLIMIT_AS, bytes
    bool as_nobody = false;               // when run by root: as the unprivileged user nobody
};

inline RunOptions with_environment(std::vector<std::string> environment)
{
    RunOptions options;
    options.environment = std::move(environment);
    return options;
}

inline RunOptions with_file_size_limit(rlim_t bytes)
{
    RunOptions options;
    options.file_size_limit = bytes;
    return options;
}

// Starts `program` with `args` in `folder`; its standard output and error go to files in
// `scratch`. finish_program() waits for it.
inline pid_t start_program(const char* program, const std::vector<std::string>& args,
                           const std::filesystem::path& folder, const std::filesystem::path& scratch,
                           const RunOptions& options = {})
{
    const std::filesystem::path out_path = scratch / "stdout";
    const std::filesystem::path err_path = scratch / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (options.file_size_limit) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.memory_limit) {
            const rlimit limit{*options.memory_limit, *options.memory_limit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (options.as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(125);
        for (const int descriptor : options.closed_descriptors)
            ::close(descriptor);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& variable : options.environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        ::execve(program, argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// The status is 128 + the signal's number when a signal ended the program.
inline RunResult finish_program(pid_t pid, const std::filesystem::path& scratch)
{
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    RunResult result;
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.out = fixture::read_file(scratch / "stdout");
    result.err = fixture::read_file(scratch / "stderr");
    return result;
}

inline RunResult run_program(const char* program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder, const std::filesystem::path& scratch,
                             const RunOptions& options = {})
{
    return finish_program(start_program(program, args, folder, scratch, options), scratch);
}
