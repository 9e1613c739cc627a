#include "output_file.h"

#include "ending_signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pixhdr {

namespace {

// The names of the temporary files, for the signal handler, which may only make
// async-signal-safe calls: it reads them and unlinks each. The list changes only while the
// ending signals are blocked, so the handler never sees it half changed.
std::vector<std::string>* temporaries = nullptr;

// The ending signals wait while an object of this lives: for the list of temporary files to
// change, or for several outputs to be put in place together.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : ending_signals)
            sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~EndingSignalsBlocked()
    {
        const int saved = errno;
        sigprocmask(SIG_SETMASK, &previous_, nullptr);
        errno = saved;
    }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked(EndingSignalsBlocked&&) = delete;
    EndingSignalsBlocked& operator=(EndingSignalsBlocked&&) = delete;

private:
    sigset_t previous_{};
};

void on_fatal_signal(int signal)
{
    if (temporaries != nullptr)
        for (const std::string& name : *temporaries)
            ::unlink(name.c_str());
    static_cast<void>(std::signal(signal, SIG_DFL));
    static_cast<void>(std::raise(signal));
}

// Called with the ending signals blocked.
void remember_temporary(const std::string& name)
{
    if (temporaries == nullptr)
        temporaries = new std::vector<std::string>;  // lives as long as the program
    temporaries->push_back(name);
}

void forget_temporary(const std::string& name)
{
    const EndingSignalsBlocked blocked;
    if (temporaries != nullptr)
        std::erase(*temporaries, name);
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

fs::path folder_of(const fs::path& file)
{
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// A hidden name of its own in `folder`: short, so that it fits wherever the output's name
// fits.
std::string hidden_name(const fs::path& folder)
{
    return (folder / ".pixhdr-XXXXXX").string();
}

mode_t creation_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A hidden hard link to the old file at `target`, so that it can be put back; empty where
// there is none, or the file system makes no hard links. mkstemp() finds a free name, which
// link() then takes.
std::string keep_old_file(const std::string& target)
{
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hidden_name(folder_of(target));
        const int descriptor = ::mkstemp(name.data());
        if (descriptor < 0)
            return {};
        ::close(descriptor);
        ::unlink(name.c_str());
        if (::link(target.c_str(), name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(const char* path)
{
    struct stat status {};
    const bool exists = ::stat(path, &status) == 0;
    // A name longer than the file system takes (or a link to one) can never be made: the
    // short temporary name would be made, and the output refused only when it took that name.
    if (!exists && errno == ENAMETOOLONG)
        return nullptr;
    if (exists && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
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
    std::string name = hidden_name(folder_of(target));
    int descriptor = -1;
    {
        // A signal between making the file and noting its name would leave it behind.
        const EndingSignalsBlocked blocked;
        descriptor = ::mkstemp(name.data());
        if (descriptor >= 0)
            remember_temporary(name);
    }
    if (descriptor < 0) {
        // A folder that takes no new files may hold an output that may be written: that one
        // is written in place. Any other failure (no space, no inode left) leaves it alone.
        if (exists && (errno == EACCES || errno == EPERM))
            return direct();
        return nullptr;
    }
    std::FILE* opened = nullptr;
    if (::fchmod(descriptor, exists ? (status.st_mode & 07777) : creation_mode()) == 0)
        opened = ::fdopen(descriptor, "wb");
    if (opened == nullptr) {
        const int saved = errno;
        ::close(descriptor);
        ::unlink(name.c_str());
        forget_temporary(name);
        errno = saved;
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

bool OutputFile::finish()
{
    if (finished_)
        return true;
    if (stream_ == nullptr)
        return false;
    errno = 0;
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const int flush_error = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        const int saved = flushed ? errno : flush_error;
        discard();
        errno = saved;
        return false;
    }
    finished_ = true;
    return true;
}

bool OutputFile::commit()
{
    OutputFile* const self = this;
    std::size_t failed = 0;
    return commit_all(std::span(&self, 1), failed);
}

bool OutputFile::commit_all(std::span<OutputFile* const> outputs, std::size_t& failed)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!outputs[i]->finish()) {
            failed = i;
            return false;
        }
    }
    const EndingSignalsBlocked blocked;
    std::vector<Placing> placing;
    placing.reserve(outputs.size());
    for (OutputFile* output : outputs) {
        Placing step{output, {}, false};
        struct stat status {};
        step.existed = !output->temporary_.empty() && ::lstat(output->target_.c_str(), &status) == 0;
        if (step.existed && outputs.size() > 1)  // one output alone has nothing to go back with
            step.old_file = keep_old_file(output->target_);
        placing.push_back(std::move(step));
    }
    for (std::size_t i = 0; i < placing.size(); ++i) {
        if (!placing[i].output->put_in_place()) {
            const int saved = errno;
            go_back(std::span(placing).first(i));
            for (Placing& rest : std::span(placing).subspan(i))
                rest.output->discard();
            drop_old_files(placing);
            failed = i;
            errno = saved;
            return false;
        }
    }
    drop_old_files(placing);
    return true;
}

bool OutputFile::put_in_place()
{
    if (temporary_.empty())
        return true;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return false;
    forget_temporary(temporary_);
    temporary_.clear();
    placed_ = true;
    return true;
}

// Outputs already in place go back to their old files, or away where there was none; one
// whose old file could not be kept stays new.
void OutputFile::go_back(std::span<Placing> placed)
{
    for (Placing& step : placed) {
        if (!step.output->placed_)
            continue;
        if (!step.old_file.empty() && std::rename(step.old_file.c_str(), step.output->target_.c_str()) == 0)
            step.old_file.clear();
        else if (!step.existed)
            ::unlink(step.output->target_.c_str());
    }
}

void OutputFile::drop_old_files(std::span<Placing> placing)
{
    for (Placing& step : placing)
        if (!step.old_file.empty())
            ::unlink(step.old_file.c_str());
}

void OutputFile::discard()
{
    if (stream_ != nullptr)
        static_cast<void>(std::fclose(stream_));  // the file goes anyway
    stream_ = nullptr;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        forget_temporary(temporary_);
        temporary_.clear();
    }
}

fs::path output_target(const char* path)
{
    std::error_code error;
    const fs::path target = fs::absolute(link_target(path), error);
    const fs::path folder = fs::weakly_canonical(folder_of(target), error);
    return folder / target.filename();
}

void remove_output_on_fatal_signals()
{
    for (const int signal : ending_signals) {
        if (signal == SIGXFSZ) {
            // Past the file-size limit, write() then fails with EFBIG: one more failed write,
            // with its message, instead of a silent end.
            static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
            continue;
        }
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
