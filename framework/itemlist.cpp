/*
 * Holds a list of strings, sorted or in the order the caller asks for. Each item's bytes and a
 * folded copy sit in one shared buffer, while the order is kept apart as blocks of item indices.
 * Adding stores the bytes, finds a place by key or takes the end, and inserts the index there.
 * Positions become places through the blocks' starting positions, which are recomputed only when
 * needed, and the place last added to serves as a first guess for the next sorted item.
 */
#include "framework/itemlist.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/fold.h"

namespace afx {

namespace {

// A block is split in two halves when it reaches twice this size.
constexpr std::size_t kBlockSize = 128;

// Folded keys compare as unsigned bytes, the shorter of two equal prefixes
// first. Names share long prefixes, so eight bytes are compared at a time as
// big-endian numbers, which order the same way; the last eight may overlap
// bytes already found equal.
static_assert(std::endian::native == std::endian::little, "BigEndianWord swaps the bytes of a little-endian word");
// Needs eight bytes from at onwards. Without the swap the last byte, not the first, would weigh
// most in the comparison.
std::uint64_t BigEndianWord(std::string_view text, std::size_t at)
{
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    return __builtin_bswap64(word);
}

bool KeyLess(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    if (common >= 8) {
        for (std::size_t i = 0;; i += 8) {
            // With 11 common bytes the reads start at 0 and then at 3, not 8, so the second ends
            // exactly at the common length.
            const std::size_t at = std::min(i, common - 8);
            const std::uint64_t x = BigEndianWord(a, at), y = BigEndianWord(b, at);
            if (x != y) return x < y;
            if (at == common - 8) break;
        }
    } else {
        for (std::size_t i = 0; i < common; ++i) {
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        }
    }
    return a.size() < b.size();
}

}  // namespace

// Gives the place after any equal keys, so items differing only in ASCII case keep the order they
// were added in. The searches need the list to be sorted already.
ItemList::Place ItemList::SortedPlace(std::string_view key) const
{
    const auto less = [this](std::string_view a, std::uint32_t b) { return KeyLess(a, Key(b)); };
    const auto placeIn = [&](std::size_t block) {
        const std::vector<std::uint32_t>& items = m_blocks[block];
        return Place{block,
                     static_cast<std::size_t>(std::upper_bound(items.begin(), items.end(), key, less) - items.begin())};
    };
    // Names often come in runs: right after the item added before, or elsewhere in its block.
    if (m_previous) {
        const auto [block, offset] = *m_previous;
        const std::vector<std::uint32_t>& items = m_blocks[block];
        if (!less(key, items[offset])) {
            const bool lastInBlock = offset + 1 == items.size();
            const bool last = lastInBlock && block + 1 == m_blocks.size();
            if (last || less(key, lastInBlock ? m_blocks[block + 1].front() : items[offset + 1]))
                return {block, offset + 1};
        }
        // A key equal to the block's last item is left to the search below, since its equals may
        // run on into the next block.
        if (!less(key, items.front()) && less(key, items.back())) return placeIn(block);
    }
    const std::vector<std::uint32_t>& lastBlock = m_blocks.back();
    // The count is tested first because an empty list still has one block, whose back() must not
    // be read.
    if (m_count == 0 || !less(key, lastBlock.back())) return {m_blocks.size() - 1, lastBlock.size()};
    // The first block whose last item sorts after it holds its place.
    const auto block = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                            [&](const std::vector<std::uint32_t>& b) { return !less(key, b.back()); });
    // The test against the last block's last item ensures that the search found a block.
    return placeIn(static_cast<std::size_t>(block - m_blocks.begin()));
}

// "Ab" is stored as "Abab" with length 2: folding keeps the length, so one span serves both
// copies.
std::uint32_t ItemList::Store(std::string_view item)
{
    const std::size_t start = m_text.size();
    m_text.resize(start + 2 * item.size());
    char* text = m_text.data() + start;
    std::memcpy(text, item.data(), item.size());
    std::transform(item.begin(), item.end(), text + item.size(), FoldCase);
    const auto index = static_cast<std::uint32_t>(m_spans.size());
    m_spans.emplace_back(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(item.size()));
    return index;
}

int ItemList::InsertAt(Place place, std::uint32_t index)
{
    const int position = Start(place.block) + static_cast<int>(place.offset);
    std::vector<std::uint32_t>& block = m_blocks[place.block];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(place.offset), index);
    // Only the starts of later blocks shift, so the position computed above still holds.
    m_firstStale = std::min(m_firstStale, place.block + 1);
    if (block.size() == 2 * kBlockSize) {
        std::vector<std::uint32_t> secondHalf(block.begin() + kBlockSize, block.end());
        block.resize(kBlockSize);
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, std::move(secondHalf));
        // The 0 is a placeholder in the stale range; Start fills it in before it is read.
        m_starts.insert(m_starts.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, 0);
        // An item put at offset 200 of the full block is now at offset 72 of the new one.
        if (place.offset >= kBlockSize) place = {place.block + 1, place.offset - kBlockSize};
    }
    m_previous = place;
    ++m_count;
    return position;
}

int ItemList::Add(std::string_view item, bool sorted)
{
    const std::uint32_t index = Store(item);
    return InsertAt(sorted ? SortedPlace(Key(index)) : Place{m_blocks.size() - 1, m_blocks.back().size()}, index);
}

void ItemList::Insert(int position, std::string_view item)
{
    const std::uint32_t index = Store(item);
    InsertAt(PlaceOf(position), index);
    m_previous.reset();  // it may stand out of sorted order
}

void ItemList::Delete(int position)
{
    // The item's bytes stay in m_text until the list is cleared.
    const Place place = PlaceOf(position);
    std::vector<std::uint32_t>& block = m_blocks[place.block];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(place.offset));
    // The last remaining block stays even when empty, as adding relies on m_blocks.back().
    if (block.empty() && m_blocks.size() > 1) {
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(place.block));
        m_starts.erase(m_starts.begin() + static_cast<std::ptrdiff_t>(place.block));
        m_starts.front() = 0;
        // Entry 0 must never be stale, because Start derives each stale entry from the one before
        // it.
        m_firstStale = std::min(m_firstStale, std::max<std::size_t>(place.block, 1));
    } else {
        m_firstStale = std::min(m_firstStale, place.block + 1);
    }
    m_previous.reset();
    --m_count;
}

// Entries below m_firstStale are correct; the loop extends them just as far as the block asked
// for.
int ItemList::Start(std::size_t block) const
{
    for (; m_firstStale <= block; ++m_firstStale)
        m_starts[m_firstStale] = m_starts[m_firstStale - 1] + static_cast<int>(m_blocks[m_firstStale - 1].size());
    return m_starts[block];
}

void ItemList::Clear()
{
    // The first block and the buffers keep their capacity for the next filling.
    m_text.clear();
    m_spans.clear();
    m_blocks.resize(1);
    m_blocks.front().clear();
    m_starts.assign(1, 0);
    m_firstStale = 1;
    m_previous.reset();
    m_count = 0;
}

ItemList::Place ItemList::PlaceOf(int position) const
{
    // The binary search needs every start current. With starts 0 and 128, position 128 gives block
    // 1, offset 0; a position equal to the count gives the end of the last block, where Insert
    // appends.
    Start(m_blocks.size() - 1);
    const auto block =
        static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin() - 1);
    return {block, static_cast<std::size_t>(position - m_starts[block])};
}

std::string_view ItemList::At(int position) const
{
    return ItemAt(PlaceOf(position));
}

bool ItemList::SortsBefore(std::string_view a, std::string_view b)
{
    return SortsBeforeNoCase(a, b);
}

}  // namespace afx
