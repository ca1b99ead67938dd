#include "render/Output.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

// The temporary file of the moment, for a signal to remove: its folder and name in places of
// their own, as an async-signal-safe unlinkat needs them.
int temporaryFolder = -1;
char temporaryName[NAME_MAX + 1];
volatile std::sig_atomic_t temporaryExists = 0;

extern "C" void RemoveTemporaryAndEnd(int signal)
{
    if (temporaryExists) ::unlinkat(temporaryFolder, temporaryName, 0);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// While it lives, an interrupting signal removes the temporary file before it ends the program.
// A signal the caller ignored (nohup's SIGHUP, a script's background job's SIGINT) is left
// ignored: taking it now would end a render its caller meant to outlive the signal.
class RemovedOnSignals {
public:
    RemovedOnSignals()
    {
        for (int i = 0; i < kSignals; ++i) {
            sigaction(kHandled[i], nullptr, &previous[i]);
            installed[i] = previous[i].sa_handler != SIG_IGN;
            if (!installed[i]) continue;
            struct sigaction action { };
            action.sa_handler = RemoveTemporaryAndEnd;
            sigemptyset(&action.sa_mask);
            sigaction(kHandled[i], &action, nullptr);
        }
    }
    ~RemovedOnSignals()
    {
        for (int i = 0; i < kSignals; ++i)
            if (installed[i]) sigaction(kHandled[i], &previous[i], nullptr);
    }
    RemovedOnSignals(const RemovedOnSignals&) = delete;
    RemovedOnSignals& operator=(const RemovedOnSignals&) = delete;

private:
    static constexpr int kSignals = 4;
    static constexpr int kHandled[kSignals] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
    struct sigaction previous[kSignals];
    bool installed[kSignals];
};

// Files are made as a new file would be: 0666 less the umask, not the 0600 of a temporary.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A name in the folder that no one takes for the picture, ".NAME.XXXXXX", as long as the
// folder's file system takes: NAME cut short where the output's own name leaves no room, so
// that the temporary fits wherever the picture's name does.
void NameTemporary(const std::string& folder, const std::string& name)
{
    static constexpr char kLetters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr std::size_t kMarks = 8; // the leading dot, and ".XXXXXX"
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t longest = limit > 0 && limit <= NAME_MAX ? std::size_t(limit) : NAME_MAX;
    const std::size_t kept = longest > kMarks ? std::min(name.size(), longest - kMarks) : 0;
    unsigned char random[6];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        // Without the kernel's randomness: the process, the moment, and a count of the names
        // tried, so that no two tries give one name.
        static unsigned long tried = 0;
        const unsigned long mixed = (unsigned long)::getpid() * 2654435761UL
            ^ (unsigned long)std::time(nullptr) ^ (unsigned long)std::clock()
            ^ ++tried * 0x9E3779B97F4A7C15UL;
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = (unsigned char)(mixed >> (8 * i));
    }
    char* out = temporaryName;
    *out++ = '.';
    std::memcpy(out, name.data(), kept);
    out += kept;
    *out++ = '.';
    for (const unsigned char byte : random)
        *out++ = kLetters[byte % (sizeof kLetters - 1)];
    *out = '\0';
}

// The picture into a descriptor opened for it, closed after.
std::string WriteAndClose(int descriptor, const std::function<std::string(int)>& write)
{
    std::string reason = write(descriptor);
    if (::close(descriptor) != 0 && reason.empty()) reason = Reason(errno);
    return reason;
}

// The picture into a temporary file in the folder, renamed to `name` there once whole.
// `replaced`: the file there now, whose permission bits, owner and group the picture takes.
std::string Replace(const std::string& path, const struct stat* replaced,
    const std::function<std::string(int)>& write)
{
    const std::size_t slash = path.find_last_of('/');
    std::string folder = ".";
    if (slash == 0)
        folder = "/";
    else if (slash != std::string::npos)
        folder = path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int folderDescriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) return Reason(errno);
    struct FolderClosed {
        int descriptor;
        ~FolderClosed() { ::close(descriptor); }
    } folderClosed { folderDescriptor };

    const RemovedOnSignals removed;
    temporaryFolder = folderDescriptor;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        NameTemporary(folder, name);
        descriptor = ::openat(
            folderDescriptor, temporaryName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) return Reason(errno);
    }
    if (descriptor < 0) return Reason(EEXIST);
    temporaryExists = 1;
    // However this ends, an error or an exception, the temporary file goes unless it took the
    // picture's place.
    struct RemovedUnlessRenamed {
        int folder;
        bool renamed = false;
        ~RemovedUnlessRenamed()
        {
            if (!renamed) ::unlinkat(folder, temporaryName, 0);
            temporaryExists = 0;
        }
    } removedUnlessRenamed { folderDescriptor };

    mode_t mode = NewFileMode();
    if (replaced) {
        // Owner and group first, as a change of owner may clear mode bits. Where the process may
        // not give the file to its owner, it may still give it to its group.
        if ((replaced->st_uid != ::geteuid() || replaced->st_gid != ::getegid())
            && ::fchown(descriptor, replaced->st_uid, replaced->st_gid) != 0) {
            [[maybe_unused]] const int given = ::fchown(descriptor, uid_t(-1), replaced->st_gid);
        }
        mode = replaced->st_mode & 0777;
    }
    std::string reason;
    if (::fchmod(descriptor, mode) != 0) reason = Reason(errno);
    if (reason.empty())
        reason = WriteAndClose(descriptor, write);
    else
        ::close(descriptor);
    if (!reason.empty()) return reason;
    if (::renameat(folderDescriptor, temporaryName, folderDescriptor, name.c_str()) != 0)
        return Reason(errno);
    temporaryExists = 0; // the name is the picture's now, for no signal to remove
    removedUnlessRenamed.renamed = true;
    return {};
}

} // namespace

bool IsStandardOutputOnTerminal(const std::string& output)
{
    return output == kStandardOutput && ::isatty(STDOUT_FILENO);
}

std::string WriteOutput(const std::string& output, const std::function<std::string(int)>& write)
{
    if (output == kStandardOutput) return write(STDOUT_FILENO);
    struct stat found { };
    if (::stat(output.c_str(), &found) != 0) {
        const int error = errno;
        if (error != ENOENT) return Reason(error);
        // Nothing there, unless a link that leads nowhere, whose target is not ours to make.
        if (::lstat(output.c_str(), &found) == 0) return Reason(ENOENT);
        return Replace(output, nullptr, write);
    }
    if (S_ISDIR(found.st_mode)) return Reason(EISDIR);
    if (!S_ISREG(found.st_mode)) {
        const int descriptor = ::open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0) return Reason(errno);
        return WriteAndClose(descriptor, write);
    }
    struct stat named { };
    if (::lstat(output.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        char* const target = ::realpath(output.c_str(), nullptr);
        if (!target) return Reason(errno);
        const std::string resolved = target;
        std::free(target);
        return Replace(resolved, &found, write);
    }
    return Replace(output, &found, write);
}

} // namespace render
