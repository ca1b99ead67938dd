#pragma once
// The thread apartment setting. Qt's widgets run on the thread that made the application, one
// thread alone, which is what a single-threaded apartment promises; the setting is kept, per
// thread, for whoever asks. Nothing else.

namespace platform::Threading {

enum class ApartmentState { STA = 0, Unknown = 2 };

class Thread {
public:
    static Thread& CurrentThread()
    {
        thread_local Thread current;
        return current;
    }

    Threading::ApartmentState ApartmentState() const { return state; }
    void ApartmentState(Threading::ApartmentState newState) { state = newState; }

private:
    Thread() = default;
    Threading::ApartmentState state = Threading::ApartmentState::Unknown;
};

} // namespace platform::Threading
