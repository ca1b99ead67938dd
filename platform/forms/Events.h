#pragma once
// The layer's event model: an event to which member functions subscribe, and handlers that take
// the sending object and the event's arguments. Nothing else.

#include <functional>
#include <utility>
#include <vector>

namespace platform::Forms {

class Object {
public:
    virtual ~Object() = default;
};

class EventArgs { };

class EventHandler {
public:
    template <class Target>
    EventHandler(Target* target, void (Target::*handler)(Object* sender, EventArgs* e))
        : call([target, handler](Object* sender, EventArgs* e) { (target->*handler)(sender, e); })
    {
    }

    void operator()(Object* sender, EventArgs* e) const { call(sender, e); }

private:
    std::function<void(Object*, EventArgs*)> call;
};

class Event {
public:
    Event& operator+=(EventHandler handler)
    {
        handlers.push_back(std::move(handler));
        return *this;
    }

    // Errors from a handler pass to the caller; the layer catches them where Qt is crossed.
    void Raise(Object* sender, EventArgs* e) const
    {
        for (const EventHandler& handler : handlers)
            handler(sender, e);
    }

private:
    std::vector<EventHandler> handlers;
};

} // namespace platform::Forms
