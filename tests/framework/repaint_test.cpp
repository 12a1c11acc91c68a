// The pace of immediate repaints during a long run, on a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>

#include "framework/repaint.h"

namespace {

using std::chrono::milliseconds;

struct TestClock {
    using duration = milliseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<TestClock>;
    static constexpr bool is_steady = true;

    static time_point now() { return time_point(current); }
    static inline duration current{0};
};

}  // namespace

TEST(RepaintPace, AtMostTenASecondAndAFiftiethOfTheRun)
{
    struct Request {
        const char* name;
        int at;     // ms on the test's clock when the repaint is asked for
        int takes;  // ms the painting takes, when it paints
        bool paints;
    };
    const Request requests[] = {
        {"the first paints at once", 1000, 1, true},  // done at 1001
        {"too soon", 1050, 0, false},
        {"a tenth of a second after the start, not yet after the end", 1100, 0, false},
        {"a tenth of a second after the end", 1101, 4, true},  // done at 1105: next at 1105 + 50 * 4
        {"after a tenth of a second, too soon for a slow paint", 1250, 0, false},
        {"just before 50 times the painting", 1304, 0, false},
        {"50 times the painting after its end", 1305, 0, true},
        {"a painting that took no time still waits a tenth", 1404, 0, false},
        {"and paints then", 1405, 0, true},
    };
    afx::BasicRepaintPace<TestClock> pace;
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        TestClock::current = milliseconds(request.at);
        bool painted = false;
        EXPECT_EQ(pace.Repaint([&] {
            painted = true;
            TestClock::current += milliseconds(request.takes);
        }),
                  request.paints);
        EXPECT_EQ(painted, request.paints);
    }
}
