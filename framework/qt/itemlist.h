// The items of a list box or drop-down list, in display order, each the
// exact bytes it was given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace afx {

// Filling a long sorted list must stay cheap: the display order is kept in
// blocks, so that an insertion moves at most one block's entries, and an item
// that belongs right after the one added before it (names numbered in the
// order they were made) costs two comparisons.
class ItemList {
public:
    // Inserts in sorted place (after the items that compare equal) or at the
    // end; returns the position.
    int Add(std::string_view item, bool sorted);
    void Clear();
    int Count() const { return m_count; }
    std::string_view At(int position) const;  // 0 <= position < Count()

    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const std::vector<std::uint32_t>& block : m_blocks) {
            for (const std::uint32_t index : block) visit(Item(index));
        }
    }

private:
    struct Place {
        std::size_t block;
        std::size_t offset;
    };

    std::string_view Item(std::uint32_t index) const;
    std::string_view ItemAt(Place place) const { return Item(m_blocks[place.block][place.offset]); }
    // The item with its letters folded to one case: sorting compares these bytewise.
    std::string_view Key(std::uint32_t index) const;
    std::string_view KeyAt(Place place) const { return Key(m_blocks[place.block][place.offset]); }
    Place SortedPlace(std::string_view key) const;

    std::string m_bytes;                                           // every item's bytes, in the order of addition
    std::string m_keys;                                            // the same, folded; offsets as in m_bytes
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_spans;  // offset and length in m_bytes
    std::vector<std::vector<std::uint32_t>> m_blocks = {{}};       // display order, as indices into m_spans
    std::vector<int> m_starts = {0};                               // the position of each block's first item
    std::optional<Place> m_previous;                               // where the item added last went
    int m_count = 0;
};

}  // namespace afx
