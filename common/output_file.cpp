#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace pixhdr {

namespace {

// The temporary file's name for the signal handler, which may only make async-signal-safe
// calls: a fixed buffer, valid while `temporary_set` is 1.
std::array<char, 4096> temporary_name{};
volatile std::sig_atomic_t temporary_set = 0;

void on_fatal_signal(int signal)
{
    if (temporary_set != 0)
        ::unlink(temporary_name.data());
    static_cast<void>(std::signal(signal, SIG_DFL));
    static_cast<void>(std::raise(signal));
}

void announce_temporary(const std::string& name)
{
    temporary_set = 0;
    if (name.size() < temporary_name.size()) {
        std::memcpy(temporary_name.data(), name.c_str(), name.size() + 1);
        temporary_set = 1;
    }
}

// The file a chain of symbolic links ends at, whether or not that file exists yet.
fs::path link_target(fs::path path)
{
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

mode_t creation_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(const char* path)
{
    struct stat status {};
    const bool exists = ::stat(path, &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        return nullptr;
    const auto direct = [&]() -> std::unique_ptr<OutputFile> {
        std::FILE* opened = std::fopen(path, "wb");
        if (opened == nullptr)
            return nullptr;
        return std::unique_ptr<OutputFile>(new OutputFile(opened, {}, path));
    };
    if (exists && !S_ISREG(status.st_mode))
        return direct();
    if (exists && ::access(path, W_OK) != 0)
        return nullptr;

    const fs::path target = link_target(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        return direct();  // nothing can be made beside it: the output itself, as it is
    announce_temporary(name);
    std::FILE* opened = nullptr;
    if (::fchmod(descriptor, exists ? (status.st_mode & 07777) : creation_mode()) == 0)
        opened = ::fdopen(descriptor, "wb");
    if (opened == nullptr) {
        ::close(descriptor);
        ::unlink(name.c_str());
        temporary_set = 0;
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(opened, name, target.string()));
}

OutputFile::OutputFile(std::FILE* stream, std::string temporary, std::string target)
    : stream_(stream), temporary_(std::move(temporary)), target_(std::move(target))
{
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::commit()
{
    if (stream_ == nullptr)
        return false;
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        discard();
        return false;
    }
    if (temporary_.empty())
        return true;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_set = 0;
    temporary_.clear();
    return true;
}

void OutputFile::discard()
{
    if (stream_ != nullptr)
        static_cast<void>(std::fclose(stream_));  // the file goes anyway
    stream_ = nullptr;
    if (!temporary_.empty()) {
        temporary_set = 0;
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void remove_output_on_fatal_signals()
{
    // Every signal whose default action ends the process.
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
                             SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                             SIGIO, SIGPWR, SIGSYS}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        static_cast<void>(std::signal(signal, on_fatal_signal));
    }
}

void fill_closed_standard_descriptors()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free number: this one.
            if (::open("/dev/null", O_RDWR) < 0)
                ::_exit(125);
        }
    }
}

}  // namespace pixhdr
