#pragma once
// The window's drawing area, which the window lays out and segdraw-render draws a picture of:
// where it lies in the window's client area and its size, in logical pixels, and its background.
// Where it lies matters to the picture too: at a fractional scale its edges round by their place
// in the window (platform/drawing/DeviceArea.h). Free of Qt.

#include "platform/drawing/Color.h"
#include "platform/drawing/Geometry.h"

namespace drawing::DrawingArea {

inline constexpr platform::Drawing::Point kLocation { 16, 8 };
inline constexpr platform::Drawing::Size kSize { 656, 416 };

// The window takes the desktop's active caption text for the background
// (SystemColors::ActiveCaptionText), which follows the desktop's theme; a picture drawn with no
// desktop takes that colour as Qt's own palette has it, black.
inline constexpr platform::Drawing::Color kBackgroundUnderQtsOwnColours { 255, 0, 0, 0 };

} // namespace drawing::DrawingArea
