#pragma once
// Our component container, which holds a form's non-visual components and releases them with
// the form. The program has no such component, so there is no way to add one. Nothing else.

namespace platform::ComponentModel {

class Container {
public:
    void Dispose() { }
};

} // namespace platform::ComponentModel
