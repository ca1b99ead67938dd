#include "platform/WinMain.h"

#include "app/Form1.h"
#include "platform/Application.h"
#include "platform/Thread.h"

using namespace platform;

int WinMain([[maybe_unused]] HINSTANCE hInstance, [[maybe_unused]] HINSTANCE hPrevInstance,
    [[maybe_unused]] LPSTR lpCmdLine, [[maybe_unused]] int nCmdShow)
{
    Threading::Thread::CurrentThread().ApartmentState(Threading::ApartmentState::STA);
    Form1 form;
    Forms::Application::Run(form);
    return 0;
}
