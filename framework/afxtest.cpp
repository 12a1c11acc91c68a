// The test module: what every port reads alike through its own driver.
#include "framework/afxtest.h"

namespace afxtest {

std::string Driver::Current(int id) const
{
    const int row = CurrentRow(id);
    const std::vector<std::string> items = Items(id);
    return row >= 0 && row < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(row)] : std::string();
}

}  // namespace afxtest
