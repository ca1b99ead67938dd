#include "platform/threading/Cgroups.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace platform::Threading {

namespace {

std::string Joined(std::string_view root, std::string_view path)
{
    std::string joined(root);
    while (!joined.empty() && joined.back() == '/')
        joined.pop_back();
    joined += path;
    return joined;
}

// A small file whole (the kernel makes these files anew at each read, a few microseconds); empty
// where it cannot be read.
std::string ReadSmallFile(const std::string& path)
{
    std::string text;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(buffer, std::size_t(count));
    }
    ::close(file);
    return text;
}

// The next line of `text` from `at`, without its newline; moves `at` past it.
bool NextLine(std::string_view text, std::size_t& at, std::string_view& line)
{
    if (at >= text.size()) return false;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

// The next word of `text` from `at`, words being separated by spaces; moves `at` past it.
std::string_view NextWord(std::string_view text, std::size_t& at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end;
    return word;
}

bool ListHas(std::string_view list, std::string_view name)
{
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (list.substr(start, comma - start) == name) return true;
        start = comma + 1;
    }
    return false;
}

struct Mount {
    bool unified; // cgroup v2's hierarchy; else a v1 hierarchy of the controllers below
    std::string controllers;
    std::string root; // the cgroup that the mount shows as its root
    std::string point;
};

std::vector<Mount> ReadMounts(std::string_view root)
{
    std::vector<Mount> mounts;
    const std::string mountinfo = ReadSmallFile(Joined(root, "/proc/self/mountinfo"));
    std::string_view line;
    for (std::size_t at = 0; NextLine(mountinfo, at, line);) {
        // id parent device root point options [optional...] - type source super-options
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        std::size_t word = 0;
        for (int skipped = 0; skipped < 3; ++skipped)
            NextWord(line, word);
        const std::string_view mountRoot = NextWord(line, word);
        const std::string_view point = NextWord(line, word);
        std::size_t after = dash + 3;
        const std::string_view type = NextWord(line, after);
        NextWord(line, after);
        const std::string_view options = NextWord(line, after);
        if (type == "cgroup2" || type == "cgroup")
            mounts.push_back({ type == "cgroup2", std::string(options), std::string(mountRoot),
                std::string(point) });
    }
    return mounts;
}

// Where the cgroup hierarchies are mounted, read once for each root: they stay as the process
// found them, where the limits in them change.
std::vector<Mount> MountsUnder(std::string_view root)
{
    static std::mutex lock;
    static std::vector<std::pair<std::string, std::vector<Mount>>> read;
    const std::lock_guard held(lock);
    for (const auto& [readRoot, mounts] : read)
        if (readRoot == root) return mounts;
    read.emplace_back(std::string(root), ReadMounts(root));
    return read.back().second;
}

// The cgroup's directory and its ancestors' under one mount, the cgroup's own first.
void AddDirectories(std::string_view root, const Mount& mount, std::string_view cgroup,
    std::vector<std::string>& directories)
{
    // The part of the cgroup's path below the mount's root; a cgroup outside it is not seen.
    std::string_view below = cgroup;
    if (mount.root != "/") {
        if (below.substr(0, mount.root.size()) != mount.root) return;
        below.remove_prefix(mount.root.size());
        if (!below.empty() && below.front() != '/') return;
    }
    std::string path(below);
    for (;;) {
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        directories.push_back(Joined(root, mount.point + path));
        const std::size_t slash = path.rfind('/');
        if (path.empty() || slash == std::string::npos) return;
        path.erase(slash);
    }
}

} // namespace

std::vector<std::string> CgroupDirectories(std::string_view root, std::string_view controller)
{
    std::vector<std::string> directories;
    const std::vector<Mount> mounts = MountsUnder(root);
    const std::string cgroups = ReadSmallFile(Joined(root, "/proc/self/cgroup"));
    std::string_view line;
    for (std::size_t at = 0; NextLine(cgroups, at, line);) {
        // hierarchy-id:controllers:path; cgroup v2's has id 0 and no controllers.
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view cgroup = line.substr(second + 1);
        const bool unified = line.substr(0, first) == "0" && controllers.empty();
        if (!unified && !ListHas(controllers, controller)) continue;
        for (const Mount& mount : mounts)
            if (mount.unified == unified && (unified || ListHas(mount.controllers, controller)))
                AddDirectories(root, mount, cgroup, directories);
    }
    return directories;
}

std::optional<std::uint64_t> ReadCgroupNumber(const std::string& path, int word)
{
    const std::string text = ReadSmallFile(path);
    std::size_t at = 0;
    std::string_view found;
    for (int i = 0; i <= word; ++i) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n'))
            ++at;
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        found = std::string_view(text).substr(at, end - at);
        at = end;
    }
    if (found.empty() || found[0] < '0' || found[0] > '9') return std::nullopt;
    const std::string number(found);
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(number.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

} // namespace platform::Threading
