#include "platform/drawing/MaskBudget.h"

#include <algorithm>
#include <new>

namespace platform::Drawing {

std::size_t MaskBudget::Count(unsigned threads, std::size_t pixels)
{
    const std::size_t fit = pixels > 0 ? kBytes / pixels : 0;
    const std::size_t count = std::min<std::size_t>(threads, fit);
    return threads > 1 && count >= 2 ? count : 0;
}

bool MaskBudget::Make(Masks& masks, unsigned threads, int width, int height) noexcept
{
    const std::size_t area = std::size_t(std::max(0, width)) * std::size_t(std::max(0, height));
    const std::size_t count = Count(threads, area);
    if (count > 0) {
        try {
            masks.Make(count, width, height);
            return true;
        } catch (const std::bad_alloc&) {
            // No room for the masks: every line is drawn at once, on the owner's thread.
        }
    }
    masks.Clear();
    return false;
}

} // namespace platform::Drawing
