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
// blocks, so that an insertion moves at most one block's entries; an item
// that belongs right after the one added before it (names numbered in the
// order they were made) costs two comparisons, and one elsewhere in that
// item's block a search of that block alone.
class ItemList {
public:
    // Inserts in sorted place (after the items that compare equal) or at the
    // end; returns the position.
    int Add(std::string_view item, bool sorted);
    void Insert(int position, std::string_view item);  // 0 <= position <= Count()
    void Delete(int position);                         // 0 <= position < Count()
    void Clear();
    int Count() const { return m_count; }
    std::string_view At(int position) const;  // 0 <= position < Count()

    // The order of sorted lists (afx::SortsBeforeNoCase); Add keeps it by
    // comparing the items' folded keys bytewise, which gives the same order.
    static bool SortsBefore(std::string_view a, std::string_view b);

private:
    struct Place {
        std::size_t block;
        std::size_t offset;
    };

    std::string_view Item(std::uint32_t index) const
    {
        return std::string_view(m_text.data() + m_spans[index].first, m_spans[index].second);
    }
    std::string_view ItemAt(Place place) const { return Item(m_blocks[place.block][place.offset]); }
    // The item with its letters folded to one case: sorting compares these bytewise.
    std::string_view Key(std::uint32_t index) const
    {
        return std::string_view(m_text.data() + m_spans[index].first + m_spans[index].second, m_spans[index].second);
    }
    Place SortedPlace(std::string_view key) const;
    Place PlaceOf(int position) const;  // the end of the last block for Count()
    std::uint32_t Store(std::string_view item);
    int InsertAt(Place place, std::uint32_t index);
    int Start(std::size_t block) const;  // the position of the block's first item

    // Every item's bytes followed by the same folded, in the order of addition.
    std::string m_text;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_spans;  // where each item starts in m_text, and its length
    std::vector<std::vector<std::uint32_t>> m_blocks = {{}};       // display order, as indices into m_spans
    // The position of each block's first item. Those from m_firstStale on are
    // worked out when asked for, so that filling a list in runs does not
    // renumber every later block on each insertion.
    mutable std::vector<int> m_starts = {0};
    mutable std::size_t m_firstStale = 1;
    std::optional<Place> m_previous;  // where the item added last went
    int m_count = 0;
};

}  // namespace afx
