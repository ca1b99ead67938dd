// Presses of "nacitaj a kresli" one after another in one process, each timed, so that the first
// press shows beside the later ones: the program's own window, offscreen, in the current folder,
// its button clicked as a user's click reaches it (through the forms' dispatch, busy cursor and
// turns included), after the start-up's workers and warm-ups and with a pause before each press,
// as a user's clicks come. Prints each press's seconds, one a line. --cold: without the
// warm-ups, to see what they save.
//   segdraw_press_repeatedly PRESSES [PAUSE_MS] [--cold]
#include "app/Form1.h"
#include "platform/forms/Application.h"
#include "platform/qt/NativeControl.h"
#include "app/WarmUps.h"
#include "platform/threading/WorkerPool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc < 2 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: segdraw_press_repeatedly PRESSES [PAUSE_MS] [--cold]\n");
        return 2;
    }
    const int presses = std::atoi(argv[1]);
    const int pause = argc > 2 ? std::atoi(argv[2]) : 500;
    const bool cold = argc > 3 && std::string_view(argv[3]) == "--cold";
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QTimer::singleShot(0, [cold] { // as the start-up does
        if (cold)
            platform::Threading::WorkerPool::Shared().Start();
        else
            platform::Startup::RunWarmUps(ProgramWarmUps());
    });

    Form1 form;
    QWidget& window = *NativeOf(form).widget;
    auto* const load = window.findChild<QAbstractButton*>("button1");
    auto* const quit = window.findChild<QAbstractButton*>("button2");
    int done = 0;
    std::function<void()> press = [&] {
        const auto start = std::chrono::steady_clock::now();
        load->click(); // returns once the press has ended
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f\n", took.count());
        std::fflush(stdout);
        if (++done < presses)
            QTimer::singleShot(pause, press);
        else
            quit->click();
    };
    QTimer::singleShot(pause, press);
    platform::Forms::Application::Run(form);
    return 0;
}
