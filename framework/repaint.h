// The pace of repaints asked for during a long run (UpdateWindow), alike on
// every port: at most ten a second, and after a repaint that took t the next
// waits at least 50 t, so that painting takes at most a fiftieth of the run
// whatever the load of the machine and the progress still moves visibly.
// Those asked for in between are left to the event loop, which paints the
// final state.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace afx {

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
        if (m_next && start < *m_next) return false;
        paint();
        const typename Clock::time_point end = Clock::now();
        m_next = end + std::max<typename Clock::duration>(kShortestGap, (end - start) * kRunPerPaint);
        return true;
    }

private:
    std::optional<typename Clock::time_point> m_next;
};

using RepaintPace = BasicRepaintPace<>;

}  // namespace afx
