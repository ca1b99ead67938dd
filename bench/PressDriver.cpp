// One press of "nacitaj a kresli" as a whole process, for timing beside other programs: the real
// operation on an offscreen 656 x 416 drawing area in the current folder, then the area as it
// would show (background and lines) saved as a PPM, which every tool it is timed beside writes.
//   segdraw_press OUTPUT.ppm
#include "drawing/LoadAndDraw.h"
#include "platform/qt/NativeControl.h"
#include "platform/forms/PictureBox.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/SurfaceWidget.h"
#include "platform/drawing/SystemColors.h"

#include <QApplication>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: segdraw_press OUTPUT.ppm\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    platform::Forms::PictureBox area;
    area.Size({ 656, 416 });
    try {
        drawing::LoadAndDraw(area);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "segdraw_press: %s\n", error.what());
    }

    const QImage& drawn = NativeOf(area).surface->Image();
    QImage shown(drawn.size(), QImage::Format_RGB32);
    shown.fill(platform::ToQt(platform::Drawing::SystemColors::ActiveCaptionText()));
    QPainter(&shown).drawImage(0, 0, drawn);
    return shown.save(argv[1], "PPM") ? 0 : 1;
}
