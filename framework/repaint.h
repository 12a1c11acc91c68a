// The pace of repaints asked for during a long run (UpdateWindow), alike on
// every port: at most ten a second, and after a repaint that took t the next
// waits at least 50 t, so that painting takes at most a fiftieth of the run
// whatever the load of the machine and the progress still moves visibly.
// Those asked for in between are left to the event loop, which paints the
// final state.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace afx {

// For the test module: told after each repaint asked for, whether it was
// made then or left for later.
inline std::function<void(bool painted)>& RepaintWatcher()
{
    static std::function<void(bool)> watcher;
    return watcher;
}

// Clock: a steady clock's type (a test gives one it moves itself).
template <class Clock = std::chrono::steady_clock>
class BasicRepaintPace {
public:
    static constexpr std::chrono::milliseconds kShortestGap{100};
    static constexpr int kRunPerPaint = 50;

    // Paints now, unless the last repaint was too recent. True when it painted.
    template <class Paint>
    bool Repaint(Paint paint)
    {
        const typename Clock::time_point start = Clock::now();
        if (m_next && start < *m_next) {
            if (RepaintWatcher()) RepaintWatcher()(false);
            return false;
        }
        paint();
        const typename Clock::time_point end = Clock::now();
        m_next = end + std::max<typename Clock::duration>(kShortestGap, (end - start) * kRunPerPaint);
        if (RepaintWatcher()) RepaintWatcher()(true);
        return true;
    }

private:
    std::optional<typename Clock::time_point> m_next;
};

using RepaintPace = BasicRepaintPace<>;

}  // namespace afx
