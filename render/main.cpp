// segdraw-render: what one press of "nacitaj a kresli" on a fresh drawing area would show, drawn
// in memory with no window and written as a PNG, for scripts and machines without a desktop. The
// same reading, drawing and pixels as the window's press; no display, window system, D-Bus or
// font is opened.
//   segdraw-render [-o OUTPUT.png | -o -] [--scale S] [FILE]
#include "drawing/DrawPointFile.h"
#include "drawing/DrawingArea.h"
#include "drawing/ReaderShare.h"
#include "platform/desktop/Progress.h"
#include "platform/drawing/Graphics.h"
#include "platform/drawing/MemorySurface.h"
#include "platform/startup/AddressSpaceBudget.h"
#include "platform/startup/ProcessDefaults.h"
#include "platform/startup/StandardDescriptors.h"
#include "platform/threading/LoopTurns.h"
#include "platform/threading/PressCores.h"
#include "render/Options.h"
#include "render/Output.h"
#include "render/PngFile.h"
#include "render/TerminalProgress.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <sys/uio.h>
#include <unistd.h>

namespace {

// The window's drawing area, and its background as a screen with no desktop's theme shows it.
namespace drawing_area = drawing::DrawingArea;
constexpr platform::Drawing::Color kBackground = drawing_area::kBackgroundUnderQtsOwnColours;

// What a script can tell from the code alone: 0 and 1 have written a picture, 2 to 4 nothing.
enum Exit {
    kWritten = 0,
    kEndedInAnError = 1, // the picture as drawn until then is written: a read or the press failed
    kUsage = 2,
    kCannotOpen = 3,
    kCannotWrite = 4, // memory that ran out before the picture was out among the reasons
};

constexpr const char* kHelp
    = "usage: segdraw-render [-o OUTPUT.png | -o -] [--scale S] [FILE]\n"
      "Draws what one press of \"nacitaj a kresli\" in segdraw's window shows on a fresh\n"
      "drawing area, for the point file FILE, and writes it as a PNG of the drawing area as\n"
      "a screen of scale S shows it: the area's background, and the lines in pure red.\n"
      "\n"
      "  FILE                  the point file: body.txt if not given, - for standard input\n"
      "  -o, --output OUTPUT   the picture to write: FILE's name with .png in place of its\n"
      "                        extension, in the working directory, if not given; - for\n"
      "                        standard output, unless that is a terminal. A regular file\n"
      "                        is replaced whole, keeping its permissions; anything else\n"
      "                        (a device, a named pipe) is written in place\n"
      "      --scale S         a screen's scale, from 1 to 4: lines max(1, round(S)) device\n"
      "                        pixels wide, as on such a screen (1 if not given)\n"
      "  -h, --help            this text\n"
      "      --version         the version\n"
      "\n"
      "Exit codes: 0 written; 1 written, but the drawing ended in an error, which is named;\n"
      "2 usage, or -o - to a terminal; 3 FILE cannot be opened; 4 OUTPUT cannot be written,\n"
      "or memory ran out before it was. Only 0 and 1 write a picture.\n";

// One line on standard error, in one write so that lines of renders side by side do not mix,
// and with nothing allocated, as memory may be what has run out; lost quietly where it goes
// nowhere.
void Say(std::string_view text)
{
    static constexpr std::string_view kProgram = "segdraw-render: ";
    iovec pieces[3] = { { const_cast<char*>(kProgram.data()), kProgram.size() },
        { const_cast<char*>(text.data()), text.size() }, { const_cast<char*>("\n"), 1 } };
    [[maybe_unused]] const ssize_t written = ::writev(STDERR_FILENO, pieces, 3);
}

// All of `text` on standard output, or the reason it is not.
int WriteAll(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        text.remove_prefix(std::size_t(written));
    }
    return 0;
}

// --help's and --version's text, said to be lost where it cannot be written.
int Print(std::string_view text)
{
    if (const int error = WriteAll(text)) {
        Say(std::string("cannot write standard output: ") + std::strerror(error));
        return kCannotWrite;
    }
    return kWritten;
}

// The area as a screen shows it: its background where nothing was drawn, the lines' colour where
// they were, every line opaque.
std::vector<std::uint8_t> Shown(const platform::Drawing::MemorySurface& area)
{
    const std::span<const std::uint32_t> pixels = area.Pixels();
    std::vector<std::uint8_t> rgb(pixels.size() * 3);
    std::uint8_t* out = rgb.data();
    for (const std::uint32_t pixel : pixels) {
        const bool drawn = pixel != 0;
        *out++ = drawn ? std::uint8_t(pixel >> 16) : kBackground.R;
        *out++ = drawn ? std::uint8_t(pixel >> 8) : kBackground.G;
        *out++ = drawn ? std::uint8_t(pixel) : kBackground.B;
    }
    return rgb;
}

int Render(const render::Options& options)
{
    const bool fromStandardInput = options.input == "-";
    const std::string name = fromStandardInput ? "standard input" : options.input;
    platform::Drawing::MemorySurface area(
        drawing_area::kSize, options.scale, drawing_area::kLocation);
    // Under a limit on memory, the workers only where a render on every core has room for them
    // and the picture, decided before any of it is taken.
    platform::Startup::BudgetWorkers(
        std::size_t(area.Width()) * std::size_t(area.Height()), drawing::ReaderBytes);
    std::string error;
    int readError = 0;
    {
        // The progress shows, and the press's turns come, as in the window: the loop's own part
        // is nothing here.
        render::TerminalProgress progress(name);
        const platform::Desktop::ProgressDisplayInUse progressShows(progress);
        const platform::Threading::LoopTurns turns([] {}, std::chrono::milliseconds(16));
        const platform::Threading::PressCores cores(platform::Threading::WorkerPool::Shared());
        drawing::PointFileStream body(fromStandardInput ? drawing::Input::Descriptor(STDIN_FILENO)
                                                        : drawing::Input(options.input.c_str()));
        if (body.OpenError() != 0) {
            Say("cannot open " + name + ": " + std::strerror(body.OpenError()));
            return kCannotOpen;
        }
        platform::Drawing::Graphics graphics(area);
        try {
            drawing::DrawPointFile(body, graphics, drawing_area::kSize.Width);
        } catch (const std::bad_alloc&) {
            error = "out of memory"; // in the window's words
        } catch (const std::exception& ended) {
            error = ended.what();
        }
        body.EndGivingTurns();
        readError = body.ReadError();
    }
    const std::vector<std::uint8_t> shown = Shown(area);
    const std::string failed = render::WriteOutput(options.output, [&](int descriptor) {
        return render::WritePng(descriptor, area.Width(), area.Height(), shown);
    });
    // Where nothing is written, why not is the one line a caller can use; with the picture,
    // what ended the data first, then what ended the press.
    if (!failed.empty()) {
        const bool standardOutput = options.output == render::kStandardOutput;
        Say("cannot write " + (standardOutput ? "standard output" : options.output) + ": "
            + failed);
        return kCannotWrite;
    }
    if (readError != 0) Say("cannot read " + name + ": " + std::strerror(readError));
    if (!error.empty()) Say("unhandled error: " + error);
    return error.empty() && readError == 0 ? kWritten : kEndedInAnError;
}

} // namespace

int main(int argc, char** argv)
{
    // As in the window: standard descriptors that are closed opened on /dev/null, so that no
    // picture takes one's place and gets the lines meant for it; a write to a stream whose reader
    // has gone fails rather than ending the program; one heap for every thread; and memory that
    // runs out with nothing to catch it said in one line. A file grown past the size limit
    // (ulimit -f) is a write that fails, said and cleaned up, not a signal that ends the program
    // with its temporary file left.
    platform::Startup::OpenClosedStandardDescriptors();
    platform::Startup::SetProcessDefaults("segdraw-render");
    std::signal(SIGXFSZ, SIG_IGN);
    const render::Parsed parsed = render::ParseOptions(argc, argv);
    if (!parsed.options) {
        Say(parsed.error + " (segdraw-render --help tells more)");
        return kUsage;
    }
    if (parsed.options->help) return Print(kHelp);
    if (parsed.options->version) return Print("segdraw-render " SEGDRAW_VERSION "\n");
    if (render::IsStandardOutputOnTerminal(parsed.options->output)) {
        Say("no picture to a terminal: -o - takes a pipe or a file");
        return kUsage;
    }
    try {
        return Render(*parsed.options);
    } catch (const std::bad_alloc&) {
        // Before the picture was out: nothing is written.
        Say("out of memory");
        return kCannotWrite;
    }
}
