// The point file's reading rules, as a table of file contents and the reads they give.
#include "drawing/PointFileStream.h"
#include "models/PointFileModel.h"
#include "tests/drawing/DecodePaths.h"
#include "tests/support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using drawing::DecodePath;
using drawing::PointFileStream;
using platform::Threading::WorkerPool;
using testing_support::kDecodePaths;
using testing_support::UsingDecodePath;
using Reads = std::vector<std::optional<std::int32_t>>;
constexpr auto Fails = std::nullopt;

// A marker that no case reads, to show a failed read left its target alone.
constexpr std::int32_t kUntouched = 777777;

constexpr std::size_t k64KiB = 64 * 1024;

struct Case {
    const char* name;
    std::string bytes;
    Reads reads;
};

std::string At(std::size_t offset, const std::string& text)
{
    return std::string(offset, ' ') + text;
}

// The cases near `edge`, where the stream's first block ends, put their tokens across it, so
// that the path that joins blocks takes them.
std::vector<Case> Cases(std::size_t edge)
{
    using namespace std::string_literals;
    return {
        { "Empty", "", { Fails } },
        { "OnlyWhitespace", " \t\n\v\f\r", { Fails } },
        { "LastNumberWithoutLineEnd", "42", { 42, Fails } },
        { "TokensSplitOverLinesAnyhow", "2\n10 20 30 40\t50\n\n60   70 80\n",
            { 2, 10, 20, 30, 40, 50, 60, 70, 80, Fails } },
        { "CrLfLineEnds", "1\r\n2\r\n", { 1, 2, Fails } },
        { "SignsAndLeadingZeros", "+7 -0 007 010 08", { 7, 0, 7, 10, 8, Fails } },
        { "Limits", "2147483647 -2147483648", { 2147483647, -2147483648, Fails } },
        { "JustAboveMaximumFailsAndStaysFailed", "2147483648 5", { Fails, Fails } },
        { "JustBelowMinimum", "-2147483649", { Fails } },
        { "FarTooManyDigits", "99999999999999999999", { Fails } },
        { "ManyLeadingZeros", "000000000000000000000000002147483647", { 2147483647 } },
        { "SignStartsTheNextRead", "5-3+4", { 5, -3, 4, Fails } },
        { "CommaStopsReading", "5,3", { 5, Fails, Fails } },
        { "NoBasePrefix", "0x1F", { 0, Fails } },
        { "LetterAfterDigits", "12a 4", { 12, Fails, Fails } },
        { "LetterFirst", "a 1", { Fails, Fails } },
        { "SignNotDirectlyFollowedByDigit", "- 5", { Fails, Fails } },
        { "TwoSigns", "+-5", { Fails } },
        { "LoneSignAtEnd", "-", { Fails } },
        { "ByteOrderMark", "\xEF\xBB\xBF"s + "5", { Fails } },
        { "HighByteIsNoWhitespace", "7\x80 8", { 7, Fails } },
        { "NulIsNoWhitespace", "7\0 8"s, { 7, Fails } },
        { "CtrlZEndsTheData", "1 2\x1A 3", { 1, 2, Fails } },
        { "CtrlZInsideANumber",
            "12\x1A"
            "34",
            { 12, Fails } },
        { "CtrlZFirst",
            "\x1A"
            "5",
            { Fails } },
        { "NumberAcrossBlocks", At(edge - 3, "123456 7"), { 123456, 7, Fails } },
        { "SignAtEndOfBlock", At(edge - 1, "-5 6"), { -5, 6, Fails } },
        { "DigitsEndExactlyAtBlockEnd", At(edge - 3, "123 4"), { 123, 4, Fails } },
        { "OverflowAcrossBlocks", At(edge - 5, "2147483648"), { Fails } },
        { "NegativeLimitAcrossBlocks", At(edge - 4, "-2147483648 1"), { -2147483648, 1 } },
        { "ZerosLongerThanABlock", std::string(3 * edge, '0') + "17 -" + std::string(edge, '0'),
            { 17, 0, Fails } },
        { "WhitespaceLongerThanABlock", At(3 * edge, "9"), { 9, Fails } },
        { "CtrlZInALaterBlock", At(edge + 10, "1 \x1A 2"), { 1, Fails } },
    };
}

// Block and slice sizes, from the stream's own down to a byte, so that every token falls
// across every kind of cut; and with workers decoding the slices or none.
struct Buffering {
    const char* name;
    PointFileStream::Sizes sizes;
    unsigned workers;
};

const Buffering kBufferings[] = {
    { "Default", {}, 4 },
    { "BlocksOf64KiB", { k64KiB, 4096 }, 4 },
    { "SmallSlices", { k64KiB, 5 }, 3 },
    { "SevenByteBlocks", { 7, 3 }, 2 },
    { "OneByteAtATime", { 1, 1 }, 2 },
    { "NoWorkers", { k64KiB, 64 }, 0 },
};

void PrintTo(const Buffering& buffering, std::ostream* out)
{
    *out << buffering.name;
}

// Where the stream's first block ends; smaller blocks end at 64 KiB too.
std::size_t FirstBlockEdge(const Buffering& buffering)
{
    return std::max(buffering.sizes.block, k64KiB);
}

// Each case by its place in the table, since its bytes depend on the buffering; on each loop
// that decodes the slices.
using RulesParam = std::tuple<std::size_t, Buffering, DecodePath>;
class ReadingRules : public testing::TestWithParam<RulesParam> { };

TEST_P(ReadingRules, GiveTheseReads)
{
    const auto& [index, buffering, path] = GetParam();
    const Case c = Cases(FirstBlockEdge(buffering))[index];
    const testing_support::WorkingDirectory folder;
    folder.WritePointFile(c.bytes);
    const UsingDecodePath decoding(path);
    WorkerPool workers(buffering.workers);
    PointFileStream stream("body.txt", buffering.sizes, workers);
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        std::int32_t target = kUntouched;
        stream >> target;
        const std::optional<std::int32_t>& expected = c.reads[i];
        EXPECT_EQ(target, expected.value_or(kUntouched)) << "read " << i;
        EXPECT_EQ(stream.Failed(), !expected.has_value()) << "read " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(PointFile, ReadingRules,
    testing::Combine(testing::Range<std::size_t>(0, Cases(k64KiB).size()),
        testing::ValuesIn(kBufferings), testing::ValuesIn(kDecodePaths)),
    [](const testing::TestParamInfo<RulesParam>& info) {
        static const std::vector<Case> table = Cases(k64KiB);
        return std::string(table[std::get<0>(info.param)].name) + "_" + std::get<1>(info.param).name
            + "_" + testing_support::NameOf(std::get<2>(info.param));
    });

// The model that the fuzzer holds the reader to, held to the same table.
TEST(PointFileModel, GivesTheReadsOfTheTable)
{
    for (const Case& c : Cases(k64KiB)) {
        models::PointFileModel model(c.bytes);
        for (std::size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(model.Read(), c.reads[i]) << c.name << ", read " << i;
    }
}

TEST(PointFileStream, ThatCannotBeOpenedFailsEveryRead)
{
    const testing_support::WorkingDirectory folder;
    std::filesystem::create_directory("a folder");
    for (const char* path : { "missing.txt", "a folder" }) {
        PointFileStream stream(path);
        EXPECT_TRUE(stream.Failed()) << path;
        std::int32_t target = kUntouched;
        stream >> target;
        EXPECT_EQ(target, kUntouched) << path;
    }
    EXPECT_FALSE(std::filesystem::exists("missing.txt")) << "opening must not create the file";
}

// The file offset of the descriptor open on `name`, as the kernel reports it.
std::optional<long long> OffsetOfDescriptorOn(const std::filesystem::path& name)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) != name) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string field;
        long long offset = 0;
        while (info >> field >> offset)
            if (field == "pos:") return offset;
    }
    return std::nullopt;
}

// Records taken in runs, between reads one at a time, give the values that reads one at a time
// give, and fail where they fail: on random files of numbers and bad tokens, cut into blocks
// and slices of every size.
TEST(PointFileStream, TakesRecordsAsFourReadsEachWould)
{
    std::mt19937 random(5);
    const char* const tokens[] = { "0", "7", "-12", "+3", "2147483647", "-2147483648", "0042" };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(tokens) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    const PointFileStream::Sizes sizes[] = { {}, { 4096, 64 }, { 61, 7 }, { 5, 3 } };
    WorkerPool workers(3);
    for (int file = 0; file < 60; ++file) {
        std::string bytes;
        const int length = 1 + file * 40;
        for (int t = 0; t < length; ++t) {
            bytes += tokens[pick(random)];
            const int separator = percent(random);
            bytes += separator < 2 ? "x " : separator < 4 ? "\n\n  " : " ";
        }
        const testing_support::WorkingDirectory folder;
        folder.WritePointFile(bytes);
        for (const DecodePath path : kDecodePaths)
            for (const PointFileStream::Sizes& size : sizes) {
                const UsingDecodePath decoding(path);
                models::PointFileModel model(bytes);
                PointFileStream stream("body.txt", size, workers);
                for (std::size_t read = 0; !stream.Failed(); ++read) {
                    std::int32_t value = kUntouched;
                    if (percent(random) < 70) {
                        const auto records = 1 + std::size_t(percent(random));
                        for (std::int32_t taken : stream.TakeRecords(records)) {
                            ASSERT_EQ(std::optional(taken), model.Read())
                                << "file " << file << ", read " << read;
                            ++read;
                        }
                    }
                    stream >> value;
                    const std::optional<std::int32_t> expected = model.Read();
                    ASSERT_EQ(stream.Failed(), !expected) << "file " << file << ", read " << read;
                    if (expected) {
                        ASSERT_EQ(value, *expected) << "file " << file << ", read " << read;
                    }
                }
            }
    }
}

// A regular file is read at offsets, in parts that the workers read side by side, which leaves
// the descriptor's own offset where it was.
TEST(PointFileStream, ReadsARegularFileAtOffsetsOnEveryCore)
{
    const testing_support::WorkingDirectory folder;
    std::string records;
    for (int i = 0; i < 100000; ++i)
        records += "1 2 3 4\n";
    folder.WritePointFile(records);
    WorkerPool workers(3);
    PointFileStream stream("body.txt", { 1 << 20, 4 << 10 }, workers); // four parts a block
    std::int32_t value = 0;
    for (int i = 0; i < 200000; ++i)
        stream >> value;
    ASSERT_FALSE(stream.Failed());
    EXPECT_EQ(OffsetOfDescriptorOn(folder.Path() / "body.txt"), 0);
}

// A press on a file of one segment ends after a few reads, while the workers still decode the
// slices of the block after them into the stream's memory: they must be done with it before it
// goes (AddressSanitizer sees it if not).
TEST(PointFileStream, EndsAfterTheSlicesBeingDecoded)
{
    const testing_support::WorkingDirectory folder;
    std::string file = "1";
    while (file.size() < 1'600'000)
        file += " 100 200 300 400";
    folder.WritePointFile(file);
    WorkerPool workers(4);
    for (int press = 0; press < 20; ++press) {
        PointFileStream stream("body.txt", { 1 << 20, 4 << 10 }, workers);
        std::int32_t value = 0;
        for (int i = 0; i < 9; ++i)
            stream >> value;
        EXPECT_EQ(value, 400);
    }
}

} // namespace
