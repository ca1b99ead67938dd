/*
 * Sets the thread's apartment state, hands the start-up its warm-ups and reader, then runs the one
 * form.
 */
#include "platform/startup/WinMain.h"

#include "app/Form1.h"
#include "app/WarmUps.h"
#include "drawing/ReaderShare.h"
#include "platform/forms/Application.h"
#include "platform/threading/Thread.h"

using namespace platform;
using platform::Startup::HINSTANCE;
using platform::Startup::LPSTR;

int WinMain([[maybe_unused]] HINSTANCE hInstance, [[maybe_unused]] HINSTANCE hPrevInstance,
    [[maybe_unused]] LPSTR lpCmdLine, [[maybe_unused]] int nCmdShow)
{
    Threading::Thread::CurrentThread().ApartmentState(Threading::ApartmentState::STA);
    // Comes before Run, since the warm-ups are for the time the window waits for a click.
    Startup::HandDown({ ProgramWarmUps(), drawing::ReaderBytes });
    Form1 form;
    Forms::Application::Run(form);
    return 0;
}
