#pragma once
// The reader's tests run on each decoding loop in turn: the plain one and, where the processor
// has its instructions, the vector one.
#include "drawing/DecodePath.h"

#include <ostream>

namespace testing_support {

inline constexpr drawing::DecodePath kDecodePaths[]
    = { drawing::DecodePath::Plain, drawing::DecodePath::Vector };

inline const char* NameOf(drawing::DecodePath path)
{
    return path == drawing::DecodePath::Plain ? "Plain" : "Vector";
}

// Decodes with `path` while it lives, then as before.
class UsingDecodePath {
public:
    explicit UsingDecodePath(drawing::DecodePath path)
        : before(drawing::DecodePathInUse())
    {
        drawing::UseDecodePath(path);
    }
    ~UsingDecodePath() { drawing::UseDecodePath(before); }
    UsingDecodePath(const UsingDecodePath&) = delete;
    UsingDecodePath& operator=(const UsingDecodePath&) = delete;

private:
    drawing::DecodePath before;
};

} // namespace testing_support

namespace drawing {

inline void PrintTo(DecodePath path, std::ostream* out)
{
    *out << testing_support::NameOf(path);
}

} // namespace drawing
