// segdraw-render: what one press of "nacitaj a kresli" on a fresh drawing area would show, drawn
// in memory with no window and written as a PNG, for scripts and machines without a desktop. The
// same reading, drawing and pixels as the window's press; no display, window system, D-Bus or
// font is opened.
//   segdraw-render [-o OUTPUT.png] [--scale S] [FILE]
#include "drawing/DrawPointFile.h"
#include "drawing/DrawingArea.h"
#include "platform/desktop/Progress.h"
#include "platform/drawing/Graphics.h"
#include "platform/drawing/MemorySurface.h"
#include "platform/startup/ProcessDefaults.h"
#include "platform/startup/StandardDescriptors.h"
#include "platform/threading/LoopTurns.h"
#include "render/Options.h"
#include "render/PngFile.h"
#include "render/TerminalProgress.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The window's drawing area, and its background as a screen with no desktop's theme shows it.
namespace drawing_area = drawing::DrawingArea;
constexpr platform::Drawing::Color kBackground = drawing_area::kBackgroundUnderQtsOwnColours;

enum Exit {
    kWritten = 0,
    kEndedInAnError = 1, // the picture as drawn until then is written: a read or the press failed
    kUsage = 2,
    kCannotOpen = 3,
    kCannotWrite = 4,
};

constexpr const char* kHelp
    = "usage: segdraw-render [-o OUTPUT.png] [--scale S] [FILE]\n"
      "Draws what one press of \"nacitaj a kresli\" in segdraw's window shows on a fresh\n"
      "drawing area, for the point file FILE, and writes it as a PNG of the drawing area as\n"
      "a screen of scale S shows it: the area's background, and the lines in pure red.\n"
      "\n"
      "  FILE                  the point file: body.txt if not given, - for standard input\n"
      "  -o, --output OUTPUT   the picture to write: FILE's name with .png in place of its\n"
      "                        extension, in the working directory, if not given\n"
      "      --scale S         a screen's scale, from 1 to 4: lines max(1, round(S)) device\n"
      "                        pixels wide, as on such a screen (1 if not given)\n"
      "      --help            this text\n"
      "      --version         the version\n"
      "\n"
      "Exit codes: 0 written; 1 written, but the drawing ended in an error, which is named;\n"
      "2 usage; 3 FILE cannot be opened; 4 OUTPUT cannot be written (nothing is).\n";

// One line on standard error; lost quietly where it goes nowhere.
void Say(const std::string& text)
{
    const std::string line = "segdraw-render: " + text + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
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
    std::string error;
    int readError = 0;
    {
        // The progress shows, and the press's turns come, as in the window: the loop's own part
        // is nothing here.
        render::TerminalProgress progress(name);
        const platform::Desktop::ProgressDisplayInUse progressShows(progress);
        const platform::Threading::LoopTurns turns([] {}, std::chrono::milliseconds(16));
        drawing::PointFileStream body(fromStandardInput ? drawing::Input::Descriptor(STDIN_FILENO)
                                                        : drawing::Input(options.input.c_str()));
        if (body.OpenError() != 0) {
            Say("cannot open " + name + ": " + std::strerror(body.OpenError()));
            return kCannotOpen;
        }
        platform::Drawing::Graphics graphics(area);
        try {
            drawing::DrawPointFile(body, graphics, drawing_area::kSize.Width);
        } catch (const std::exception& ended) {
            error = ended.what();
        }
        body.EndGivingTurns();
        readError = body.ReadError();
    }
    // What ended the data first, then what ended the press.
    if (readError != 0) Say("cannot read " + name + ": " + std::strerror(readError));
    if (!error.empty()) Say("unhandled error: " + error);
    const std::string failed
        = render::WritePngFile(options.output, area.Width(), area.Height(), Shown(area));
    if (!failed.empty()) {
        Say("cannot write " + options.output + ": " + failed);
        return kCannotWrite;
    }
    return error.empty() && readError == 0 ? kWritten : kEndedInAnError;
}

} // namespace

int main(int argc, char** argv)
{
    // As in the window: standard descriptors that are closed opened on /dev/null, so that no
    // picture takes one's place and gets the lines meant for it; a write to a stream whose reader
    // has gone fails rather than ending the program; one heap for every thread; and memory that
    // runs out with nothing to catch it said in one line.
    platform::Startup::OpenClosedStandardDescriptors();
    platform::Startup::SetProcessDefaults("segdraw-render");
    const render::Parsed parsed = render::ParseOptions(argc, argv);
    if (!parsed.options) {
        Say(parsed.error + " (segdraw-render --help tells more)");
        return kUsage;
    }
    if (parsed.options->help) {
        std::fputs(kHelp, stdout);
        return kWritten;
    }
    if (parsed.options->version) {
        std::puts("segdraw-render " SEGDRAW_VERSION);
        return kWritten;
    }
    try {
        return Render(*parsed.options);
    } catch (const std::bad_alloc&) {
        Say("out of memory");
        return kEndedInAnError;
    }
}
