#pragma once
// Our graphics layer's system colours: the one the program uses, taken from the desktop's
// palette as Qt reports it, so that it follows the desktop's theme. Nothing else. Defined in
// platform/qt/SystemColors.cpp, the part that reads Qt's palette.

#include "platform/drawing/Color.h"

namespace platform::Drawing {

struct SystemColors {
    // The text colour of an active window's title: the palette's active window text.
    static Color ActiveCaptionText();
};

} // namespace platform::Drawing
