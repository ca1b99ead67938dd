#pragma once
// A fresh temporary folder made the current working directory for one test, and removed with
// everything in it afterwards.

#include <filesystem>
#include <string_view>

namespace testing_support {

class WorkingDirectory {
public:
    WorkingDirectory();
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // Writes the bytes as they are, as the point file.
    void WritePointFile(std::string_view bytes) const;

private:
    std::filesystem::path previous;
    std::filesystem::path path;
};

} // namespace testing_support
