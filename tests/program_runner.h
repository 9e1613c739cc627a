// Runs one of the project's programs as a user would and collects what it did.
#pragma once

#include "picture_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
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

// What a run did. A program that could not be started has no exit status: `not_started`
// says why, and the runner reports it as a failure of the test's setup, not of the program.
struct RunResult {
    int status = -1;  // the exit status, 128 + the signal's number when a signal ended it, or -1
    std::string out;
    std::string err;
    std::string not_started;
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

// A program that start_program() started: finish_program() waits for it.
struct Started {
    pid_t pid = -1;
    std::string program;
    std::string failure;  // why it could not be started, when it was not
};

namespace program_runner_detail {

// The steps between fork and the program's own first instruction, in the order they come.
enum class Step : int { working_folder, output_files, file_size_limit, memory_limit, open_program, drop_to_nobody, run };

inline const char* step_name(Step step)
{
    switch (step) {
    case Step::working_folder: return "cannot enter its working folder";
    case Step::output_files: return "cannot create the files for its standard output and error";
    case Step::file_size_limit: return "cannot set its file size limit";
    case Step::memory_limit: return "cannot set its memory limit";
    case Step::open_program: return "cannot open the program file";
    case Step::drop_to_nobody: return "cannot become the user nobody";
    case Step::run: return "cannot run the program file";
    }
    return "";
}

struct ChildFailure {
    Step step;
    int error;
};

// In the child between fork and exec only async-signal-safe calls: the step and errno go
// back to the test through the pipe, and the child ends.
[[noreturn]] inline void report_and_exit(int report, Step step)
{
    const ChildFailure failure{step, errno};
    static_cast<void>(::write(report, &failure, sizeof failure));
    ::_exit(127);
}

}  // namespace program_runner_detail

// Starts `program` with `args` in `folder`; its standard output and error go to files in
// `scratch`. Returns once the program runs, or once it is known that it cannot.
//
// The program file is opened while the test still has root's rights and is run from that
// descriptor (fexecve): the build may lie in a folder that only root may enter (root's home,
// a mktemp -d folder), and the user nobody, who could not reach it by its path, still runs it.
// The working folder is entered before the rights are dropped too.
inline Started start_program(const char* program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder, const std::filesystem::path& scratch,
                             const RunOptions& options = {})
{
    using program_runner_detail::report_and_exit;
    using program_runner_detail::Step;
    const std::string out_path = (scratch / "stdout").string();
    const std::string err_path = (scratch / "stderr").string();
    // Everything the child needs is made before fork: it then allocates nothing.
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : options.environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    // Closed on exec: the test reads end of file once the program runs, a ChildFailure if
    // it could not be started.
    int report[2];
    Started started;
    started.program = program;
    if (::pipe2(report, O_CLOEXEC) != 0) {
        started.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return started;
    }
    started.pid = ::fork();
    if (started.pid == 0) {
        ::close(report[0]);
        if (::chdir(folder.c_str()) != 0)
            report_and_exit(report[1], Step::working_folder);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            report_and_exit(report[1], Step::output_files);
        if (options.file_size_limit) {
            // SIGXFSZ keeps its default action, which ends a program that does not see to it,
            // as under a shell's ulimit -f.
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                report_and_exit(report[1], Step::file_size_limit);
        }
        if (options.memory_limit) {
            const rlimit limit{*options.memory_limit, *options.memory_limit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                report_and_exit(report[1], Step::memory_limit);
        }
        const int executable = ::open(program, O_PATH | O_CLOEXEC);
        if (executable < 0)
            report_and_exit(report[1], Step::open_program);
        if (options.as_nobody && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            report_and_exit(report[1], Step::drop_to_nobody);
        for (const int descriptor : options.closed_descriptors)
            ::close(descriptor);
        ::fexecve(executable, argv.data(), envp.data());
        report_and_exit(report[1], Step::run);
    }
    ::close(report[1]);
    if (started.pid < 0) {
        started.failure = std::string("cannot fork: ") + std::strerror(errno);
        ::close(report[0]);
        return started;
    }
    program_runner_detail::ChildFailure failure{};
    ssize_t got = 0;
    do
        got = ::read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure))
        started.failure = std::string(program_runner_detail::step_name(failure.step)) + ": " +
                          std::strerror(failure.error);
    else if (got != 0)
        started.failure = "a broken report from the child process";
    return started;
}

// Waits for the program. One that could not be started fails the test, saying why.
inline RunResult finish_program(const Started& started, const std::filesystem::path& scratch)
{
    RunResult result;
    int wait_status = 0;
    if (started.pid > 0)
        ::waitpid(started.pid, &wait_status, 0);
    if (!started.failure.empty()) {
        result.not_started = started.failure;
        ADD_FAILURE() << "could not start the program " << started.program << ": " << started.failure;
        return result;
    }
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

// Mounts of the test's own: `program` runs in a user and mount namespace of its own, after
// the shell commands `setup` have run there as its root (mounting a small tmpfs, binding a
// file over another), and `after` once it has ended (to look at what those mounts hold
// before they go). The run's status is the program's. Nothing where this machine allows no
// user namespaces to an unprivileged process: the caller skips its test.
inline std::optional<RunResult> run_in_own_mounts(const char* program, const std::vector<std::string>& args,
                                                  const std::string& setup, const std::string& after,
                                                  const std::filesystem::path& folder,
                                                  const std::filesystem::path& scratch)
{
    const std::vector<std::string> unshare = {"--user", "--map-root-user", "--mount", "sh", "-c"};
    std::vector<std::string> probe = unshare;
    probe.insert(probe.end(), {"mount -t tmpfs tmpfs \"$0\"", folder.string()});
    if (!std::filesystem::exists("/usr/bin/unshare") ||
        run_program("/usr/bin/unshare", probe, folder, scratch).status != 0)
        return std::nullopt;
    std::vector<std::string> full = unshare;
    full.push_back(setup + " || exit 125\n\"$0\" \"$@\"\nstatus=$?\n" + after + "\nexit $status");
    full.push_back(program);
    full.insert(full.end(), args.begin(), args.end());
    return run_program("/usr/bin/unshare", full, folder, scratch);
}
