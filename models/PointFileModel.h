#pragma once
// The point file's reading rules, written as plainly as they read: one byte at a time over the
// whole file in memory. Slow and obviously right; the real reader must agree with it on every
// read: the value or the failure.

#include <cstdint>
#include <optional>
#include <string_view>

namespace models {

class PointFileModel {
public:
    explicit PointFileModel(std::string_view file)
        : data(file.substr(0, file.find('\x1A'))) // Ctrl-Z ends the data
    {
    }

    std::optional<std::int32_t> Read()
    {
        if (failed) return std::nullopt;
        while (position < data.size() && IsWhitespace(data[position]))
            ++position;
        bool negative = false;
        if (position < data.size() && (data[position] == '+' || data[position] == '-'))
            negative = data[position++] == '-';
        if (position == data.size() || !IsDigit(data[position])) return Fail();
        std::int64_t magnitude = 0;
        for (; position < data.size() && IsDigit(data[position]); ++position) {
            if (magnitude <= 2147483648) magnitude = magnitude * 10 + (data[position] - '0');
        }
        if (magnitude > (negative ? 2147483648 : 2147483647)) return Fail();
        return std::int32_t(negative ? -magnitude : magnitude);
    }

    bool Failed() const { return failed; }

private:
    static bool IsWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    std::nullopt_t Fail()
    {
        failed = true;
        return std::nullopt;
    }

    std::string_view data;
    std::size_t position = 0;
    bool failed = false;
};

} // namespace models
