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

class RepaintPace {
public:
    // Paints now, unless the last repaint was too recent.
    template <class Paint>
    void Repaint(Paint paint)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        if (m_next && start < *m_next) {
            if (RepaintWatcher()) RepaintWatcher()(false);
            return;
        }
        paint();
        const Clock::time_point end = Clock::now();
        m_next = end + std::max<Clock::duration>(std::chrono::milliseconds(100), (end - start) * 50);
        if (RepaintWatcher()) RepaintWatcher()(true);
    }

private:
    std::optional<std::chrono::steady_clock::time_point> m_next;
};

}  // namespace afx
