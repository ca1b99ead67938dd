#include "platform/threading/Cgroups.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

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
    std::string root; // the cgroup that the mount shows as its root
    std::string point;
};

// The mounts of the hierarchy: cgroup v2's when `controller` is empty, else the v1 hierarchy's
// that has it.
std::vector<Mount> MountsOf(std::string_view root, std::string_view controller)
{
    std::vector<Mount> mounts;
    std::ifstream mountinfo(Joined(root, "/proc/self/mountinfo"));
    std::string line;
    while (std::getline(mountinfo, line)) {
        // id parent device root point options [optional...] - type source super-options
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream before(line.substr(0, dash));
        std::istringstream after(line.substr(dash + 3));
        std::string id, parent, device, mountRoot, point, type, source, options;
        before >> id >> parent >> device >> mountRoot >> point;
        after >> type >> source >> options;
        const bool wanted = controller.empty() ? type == "cgroup2"
                                               : type == "cgroup" && ListHas(options, controller);
        if (wanted) mounts.push_back({ mountRoot, point });
    }
    return mounts;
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
    {
        std::ifstream cgroups(Joined(root, "/proc/self/cgroup"));
        std::string line;
        while (std::getline(cgroups, line)) {
            // hierarchy-id:controllers:path; cgroup v2's has id 0 and no controllers.
            const std::size_t first = line.find(':');
            const std::size_t second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos) continue;
            const std::string_view controllers
                = std::string_view(line).substr(first + 1, second - first - 1);
            const std::string_view cgroup = std::string_view(line).substr(second + 1);
            const bool unified = line.compare(0, first, "0") == 0 && controllers.empty();
            if (!unified && !ListHas(controllers, controller)) continue;
            for (const Mount& mount : MountsOf(root, unified ? "" : controller))
                AddDirectories(root, mount, cgroup, directories);
        }
    }
    return directories;
}

std::optional<std::uint64_t> ReadCgroupNumber(const std::string& path, int word)
{
    std::ifstream file(path);
    std::string text;
    for (int i = 0; i <= word; ++i)
        if (!(file >> text)) return std::nullopt;
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

} // namespace platform::Threading
