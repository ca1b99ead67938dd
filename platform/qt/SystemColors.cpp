/*
 * Reads the application's palette anew at each call, so a changed palette shows in the next colour
 * returned.
 */
#include "platform/drawing/SystemColors.h"

#include "platform/qt/QtBridge.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform::Drawing {

Color SystemColors::ActiveCaptionText()
{
    return FromQt(QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText));
}

} // namespace platform::Drawing
