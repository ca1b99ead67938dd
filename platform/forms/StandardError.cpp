/*
 * Streams one line piece by piece to std::cerr, dropping any exception.
 */
#include "platform/forms/StandardError.h"

#include <QCoreApplication>

#include <iostream>

namespace platform::Forms {

void SayOnStandardError(std::initializer_list<std::string_view> parts) noexcept
{
    // toStdString allocates and can throw, which noexcept would turn into termination.
    try {
        std::cerr << QCoreApplication::applicationName().toStdString() << ": ";
        for (const std::string_view part : parts)
            std::cerr << part;
        std::cerr << std::endl;
    } catch (...) {
    }
}

} // namespace platform::Forms
