// The point file misbehaving under the operation: changed by another process while presses
// read it, a FIFO whose writer comes late or is slow, an endless device. No crash, no hang,
// nothing drawn that the bytes read could not give.
#include "drawing/LoadAndDraw.h"
#include "drawing/WrappingArithmetic.h"
#include "platform/threading/LoopTurns.h"
#include "tests/support/Surfaces.h"
#include "tests/support/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using drawing::LoadAndDraw;
using platform::Forms::PictureBox;
using testing_support::Shown;
namespace fs = std::filesystem;

// Red pixels outside the rectangle [0, right) x [0, bottom), and pixels neither red nor
// untouched anywhere.
int StrayPixels(const QImage& image, int right, int bottom)
{
    int stray = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool red = pixel == 0xffff0000;
            stray += (red && (x >= right || y >= bottom)) || (!red && pixel != 0);
        }
    }
    return stray;
}

void PressSurvivingDivisionByZero(PictureBox& area)
{
    try {
        LoadAndDraw(area);
    } catch (const drawing::DivideByZeroError&) {
    }
}

// Rewrites the point file in every way another program might, over and over, on a thread of
// its own until it goes: whole, truncated, appended to, and replaced by another file. Every
// token in every version is a single digit but the counts, whose digits are alike, so any
// bytes a press reads give end points within [0, 9]. A press reads a file in parts and blocks,
// so the bytes on either side of a cut may come from two versions: each version has its count
// in the first seven bytes, then a digit at every odd offset and whitespace at every even one,
// so that no cut joins the digits of two versions into one number.
class Meddler {
public:
    explicit Meddler(const fs::path& folder)
        : thread([this, folder] { Meddle(folder); })
    {
    }
    ~Meddler()
    {
        stop = true;
        thread.join();
    }

private:
    void Meddle(const fs::path& folder)
    {
        const std::string path = (folder / "body.txt").string();
        const std::string replacement = (folder / "next.txt").string();
        std::string records;
        for (int i = 0; i < 20000; ++i)
            records += "1 2 3 4\n5 6 7 8\n";
        std::error_code ignored; // a press may hold the file open: never mind
        for (unsigned round = 0; !stop; ++round) {
            std::ofstream(path, std::ios::trunc) << "999999\n" << records;
            fs::resize_file(path, 7 + round * 7919 % records.size() / 8 * 8, ignored);
            std::ofstream(path, std::ios::app) << "9 9 0 0\n" << records;
            std::ofstream(replacement, std::ios::trunc) << "888888 " << records;
            fs::rename(replacement, path, ignored);
        }
    }

    std::atomic<bool> stop = false;
    std::thread thread;
};

TEST(FileFaults, AFileChangedWhilePressesReadItDrawsOnlyWhatItHeld)
{
    const testing_support::WorkingDirectory folder;
    PictureBox area;
    area.Size({ 656, 416 });
    {
        const Meddler meddler(folder.Path());
        for (int press = 0; press < 200; ++press)
            PressSurvivingDivisionByZero(area);
    }
    EXPECT_EQ(StrayPixels(Shown(area), 10, 10), 0);
}

// The loop's turns while a press waits, counted.
std::atomic<int> turnsTaken = 0;
void CountTurn()
{
    ++turnsTaken;
}

// As a reader of a named pipe waits for its writer: the press waits, giving the loop its turns,
// until one comes, and the data ends when it closes, whether or not it wrote.
TEST(FileFaults, AFifoIsWaitedForUntilAWriterComesAndGoes)
{
    const struct {
        const char* name;
        std::string data;
        std::vector<testing_support::Segment> lines;
    } writers[] = {
        { "a writer that writes", "1\n100 0 300 200\n", { { 100, 0, 300, 200 } } },
        { "a writer that comes and goes", "", {} },
    };
    for (const auto& writer : writers) {
        const testing_support::WorkingDirectory folder;
        ASSERT_EQ(mkfifo("body.txt", 0600), 0);
        std::atomic<bool> pressEnded = false;
        bool endedBeforeTheWriter = false;
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            endedBeforeTheWriter = pressEnded;
            // Without a reader there, the press has ended.
            const int pipe = ::open("body.txt", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (pipe < 0) return;
            [[maybe_unused]] const ssize_t written
                = ::write(pipe, writer.data.data(), writer.data.size());
            ::close(pipe);
        });
        PictureBox area;
        area.Size({ 656, 416 });
        turnsTaken = 0;
        {
            const platform::Threading::LoopTurns turns(CountTurn, std::chrono::milliseconds(1));
            LoadAndDraw(area);
        }
        pressEnded = true;
        late.join();
        EXPECT_FALSE(endedBeforeTheWriter) << writer.name;
        EXPECT_GT(turnsTaken, 0) << writer.name << ": the wait gave no turns";
        EXPECT_EQ(testing_support::DifferingPixels(
                      Shown(area), testing_support::Expected({ 656, 416 }, writer.lines)),
            0)
            << writer.name;
    }
}

// A writer feeds the pipe a piece at a time, each once the press has taken the one before, then
// closes it. The test holds the pipe open for reading and writing from before the press, so
// that it is the pipe's writer from the start.
void FeedPieceByPiece(int pipe, const std::string& data, std::size_t piece)
{
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const std::size_t count = std::min(piece, data.size() - at);
        if (::write(pipe, data.data() + at, count) != ssize_t(count)) break;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int unread = 1; unread > 0 && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (::ioctl(pipe, FIONREAD, &unread) != 0) break;
        }
    }
    ::close(pipe);
}

TEST(FileFaults, AFifoIsReadToItsWritersEnd)
{
    std::string many = "300";
    std::vector<testing_support::Segment> lines;
    for (int i = 0; i < 300; ++i) {
        lines.push_back({ i, 10, i + 50, 400 - i });
        many += " " + std::to_string(i) + " 10 " + std::to_string(i + 50) + " "
            + std::to_string(400 - i);
    }
    const struct {
        const char* name;
        std::string data;
        std::size_t piece;
        std::vector<testing_support::Segment> lines;
    } writers[] = {
        { "a pause in the middle of a number", "1\n100 0 300 200\n", 13, { { 100, 0, 300, 200 } } },
        { "a few bytes at a time", many, 97, lines },
    };
    for (const auto& writer : writers) {
        const testing_support::WorkingDirectory folder;
        ASSERT_EQ(mkfifo("body.txt", 0600), 0);
        const int pipe = ::open("body.txt", O_RDWR | O_CLOEXEC);
        ASSERT_GE(pipe, 0);
        std::thread feeder(FeedPieceByPiece, pipe, writer.data, writer.piece);
        PictureBox area;
        area.Size({ 656, 416 });
        LoadAndDraw(area);
        feeder.join();
        EXPECT_EQ(testing_support::DifferingPixels(
                      Shown(area), testing_support::Expected({ 656, 416 }, writer.lines)),
            0)
            << writer.name;
    }
}

TEST(FileFaults, EndlessDevicesEndTheReadingAtTheirFirstBadByte)
{
    for (const char* device : { "/dev/zero", "/dev/urandom" }) {
        const testing_support::WorkingDirectory folder;
        fs::create_symlink(device, "body.txt");
        PictureBox area;
        area.Size({ 656, 416 });
        PressSurvivingDivisionByZero(area);
        if (std::string(device) == "/dev/zero") {
            EXPECT_EQ(StrayPixels(Shown(area), 0, 0), 0) << "a NUL byte is no number";
        } else {
            // Random bytes may read as numbers, so lines may land anywhere; but only red ones.
            EXPECT_EQ(StrayPixels(Shown(area), 656, 416), 0) << device;
        }
    }
}

} // namespace
