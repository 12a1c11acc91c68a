// The test module: what every port reads alike through its own driver.
#include "framework/afxtest.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/repaint.h"

namespace afxtest {

void Driver::WatchListOnRepaints(int id)
{
    *m_listWatch = {};
    std::optional<ListPictures> pictures = PicturesOf(id);
    if (!pictures) return;
    // The record and the last picture are held by shared pointers: every copy of this closure
    // works on the same ones, and they last as long as the watcher does, even beyond the driver.
    afx::RepaintWatcher() = [pictures = std::move(*pictures), watch = m_listWatch,
                             lastShown = std::make_shared<Pixels>()](bool painted) {
        const Pixels shown = pictures.shown();
        if (shown.empty()) return;  // the list is gone
        if (painted) {
            ++watch->made;
            // The list's own painting ends with the repaint: it shows what it holds.
            if (shown != pictures.drawn())
                watch->faults.push_back("repaint " + std::to_string(watch->made) + " showed other rows");
            *lastShown = shown;
        } else {
            ++watch->left;
            // Until a first repaint is made there is nothing to compare with. With two made, a
            // change is reported as between repaints 2 and 3.
            if (!lastShown->empty() && shown != *lastShown)
                watch->faults.push_back("between repaints " + std::to_string(watch->made) + " and " +
                                        std::to_string(watch->made + 1) + " the list changed on screen");
        }
    };
}

int Driver::RowOf(int id, const std::string& item) const
{
    const std::vector<std::string> items = Items(id);
    // Of items with equal text the first one is taken.
    const auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end()) return static_cast<int>(found - items.begin());
    ADD_FAILURE() << "control " << id << " has no item \"" << item << '"';
    // The failure recorded above does not end the test, so callers must cope with -1.
    return -1;
}

Driver::ListWatch Driver::WatchedList() const
{
    return *m_listWatch;
}

std::string Driver::Current(int id) const
{
    const int row = CurrentRow(id);
    const std::vector<std::string> items = Items(id);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return row >= 0 && row < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(row)] : std::string();
}

}  // namespace afxtest
