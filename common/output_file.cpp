#include "output_file.h"

#include "ending_signals.h"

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

// The temporary files' names for the signal handler, which may only make async-signal-safe
// calls: fixed buffers, each valid while its flag is 1. A program writes a few outputs at
// most; past this many, a signal leaves the extra temporary files behind.
constexpr std::size_t most_temporaries = 64;
std::array<std::array<char, 4096>, most_temporaries> temporary_names{};
std::array<volatile std::sig_atomic_t, most_temporaries> temporary_set{};

void on_fatal_signal(int signal)
{
    for (std::size_t slot = 0; slot < most_temporaries; ++slot)
        if (temporary_set[slot] != 0)
            ::unlink(temporary_names[slot].data());
    static_cast<void>(std::signal(signal, SIG_DFL));
    static_cast<void>(std::raise(signal));
}

// The slot that now holds `name`, or most_temporaries when none is free.
std::size_t announce_temporary(const std::string& name)
{
    for (std::size_t slot = 0; slot < most_temporaries; ++slot) {
        if (temporary_set[slot] == 0 && name.size() < temporary_names[slot].size()) {
            std::memcpy(temporary_names[slot].data(), name.c_str(), name.size() + 1);
            temporary_set[slot] = 1;
            return slot;
        }
    }
    return most_temporaries;
}

void forget_temporary(std::size_t slot)
{
    if (slot < most_temporaries)
        temporary_set[slot] = 0;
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
        return std::unique_ptr<OutputFile>(new OutputFile(opened, {}, path, most_temporaries));
    };
    if (exists && !S_ISREG(status.st_mode))
        return direct();
    if (exists && ::access(path, W_OK) != 0)
        return nullptr;

    const fs::path target = link_target(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // Appended piece by piece: GCC 12 sees an impossible overlap in "." + name + ".XXXXXX"
    // (a -Wrestrict false positive).
    fs::path hidden = ".";
    hidden += target.filename();
    hidden += ".XXXXXX";
    std::string name = (folder / hidden).string();
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        return direct();  // nothing can be made beside it: the output itself, as it is
    const std::size_t slot = announce_temporary(name);
    std::FILE* opened = nullptr;
    if (::fchmod(descriptor, exists ? (status.st_mode & 07777) : creation_mode()) == 0)
        opened = ::fdopen(descriptor, "wb");
    if (opened == nullptr) {
        ::close(descriptor);
        ::unlink(name.c_str());
        forget_temporary(slot);
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(opened, name, target.string(), slot));
}

OutputFile::OutputFile(std::FILE* stream, std::string temporary, std::string target, std::size_t slot)
    : stream_(stream), temporary_(std::move(temporary)), target_(std::move(target)), slot_(slot)
{
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::finish()
{
    if (finished_)
        return true;
    if (stream_ == nullptr)
        return false;
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        discard();
        return false;
    }
    finished_ = true;
    return true;
}

bool OutputFile::commit()
{
    if (!finish())
        return false;
    if (temporary_.empty())
        return true;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    forget_temporary(slot_);
    temporary_.clear();
    return true;
}

void OutputFile::discard()
{
    if (stream_ != nullptr)
        static_cast<void>(std::fclose(stream_));  // the file goes anyway
    stream_ = nullptr;
    if (!temporary_.empty()) {
        forget_temporary(slot_);
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void remove_output_on_fatal_signals()
{
    for (const int signal : ending_signals) {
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
