/*
 * The constructor moves the whole process into a new folder and the destructor moves it back, so
 * relative paths lead there in between.
 */
#include "tests/support/WorkingDirectory.h"

#include "drawing/DrawPointFile.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testing_support {

WorkingDirectory::WorkingDirectory()
    : previous(std::filesystem::current_path())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "segdraw-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so `pattern` then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
    std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory()
{
    std::filesystem::current_path(previous);
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
}

void WorkingDirectory::WritePointFile(std::string_view bytes) const
{
    // The temporary stream closes as the statement ends, which flushes the bytes before the
    // return.
    std::ofstream(path / drawing::kPointFileName, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace testing_support
