/*
 * Keeps strings in sorted or appended order and finds them by position. Item bytes lie end to end
 * in one buffer and their case-folded keys in another, with one offset and length serving both.
 * The order is held apart, in blocks of item indexes with the position at which each block starts,
 * so an insertion moves indexes and never text. Add picks the place, inserts and splits a full
 * block; At goes from position to block to item.
 */
#include "framework/qt/itemlist.h"

#include <algorithm>
#include <span>

#include "framework/fold.h"

namespace afx {

namespace {

// A block is split in two halves when it reaches twice this size.
constexpr std::size_t kBlockSize = 512;

// Folded keys compare as unsigned bytes, the shorter of two equal prefixes first.
bool KeyLess(std::string_view a, std::string_view b)
{
    return a < b;
}

}  // namespace

std::string_view ItemList::Item(std::uint32_t index) const
{
    const auto [offset, length] = m_spans[index];
    return std::string_view(m_bytes.data() + offset, length);
}

std::string_view ItemList::Key(std::uint32_t index) const
{
    const auto [offset, length] = m_spans[index];
    return std::string_view(m_keys.data() + offset, length);
}

ItemList::Place ItemList::SortedPlace(std::string_view key) const
{
    // Input that arrives sorted fits right after the previous insertion and skips the search.
    // Equal keys go behind those already there, here and in the searches below, which need the
    // whole list to be in key order.
    if (m_previous && !KeyLess(key, KeyAt(*m_previous))) {
        const auto [block, offset] = *m_previous;
        const bool lastInBlock = offset + 1 == m_blocks[block].size();
        const bool last = lastInBlock && block + 1 == m_blocks.size();
        if (last || KeyLess(key, lastInBlock ? Key(m_blocks[block + 1].front()) : KeyAt({block, offset + 1})))
            return {block, offset + 1};
    }
    const std::vector<std::uint32_t>& lastBlock = m_blocks.back();
    // The count is tested first because an empty list has one empty block, which has no back.
    if (m_count == 0 || !KeyLess(key, Key(lastBlock.back()))) return {m_blocks.size() - 1, lastBlock.size()};
    // The first block whose last item sorts after it holds its place.
    const auto less = [this](std::string_view a, std::uint32_t b) { return KeyLess(a, Key(b)); };
    const auto block =
        m_blocks.size() == 1
            ? m_blocks.begin()
            : std::partition_point(m_blocks.begin(), m_blocks.end(),
                                   [&](const std::vector<std::uint32_t>& b) { return !less(key, b.back()); });
    const auto offset = std::upper_bound(block->begin(), block->end(), key, less);
    return {static_cast<std::size_t>(block - m_blocks.begin()), static_cast<std::size_t>(offset - block->begin())};
}

int ItemList::Add(std::string_view item, bool sorted)
{
    const std::size_t start = m_keys.size();
    m_keys.append(item);
    for (char& c : std::span(m_keys).subspan(start)) c = FoldCase(c);
    const std::string_view key(m_keys.data() + start, item.size());
    Place place = sorted ? SortedPlace(key) : Place{m_blocks.size() - 1, m_blocks.back().size()};
    const auto index = static_cast<std::uint32_t>(m_spans.size());
    m_spans.emplace_back(static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(item.size()));
    m_bytes.append(item);

    std::vector<std::uint32_t>& block = m_blocks[place.block];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(place.offset), index);
    const int position = m_starts[place.block] + static_cast<int>(place.offset);
    for (std::size_t later = place.block + 1; later < m_starts.size(); ++later) ++m_starts[later];
    // A block reaching 1024 is cut into two of 512, and a new item at offset 600 is remembered at
    // offset 88 of the second. Inserting into m_blocks invalidates the block reference, so it is
    // not used after that.
    if (block.size() == 2 * kBlockSize) {
        std::vector<std::uint32_t> secondHalf(block.begin() + kBlockSize, block.end());
        block.resize(kBlockSize);
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, std::move(secondHalf));
        m_starts.insert(m_starts.begin() + static_cast<std::ptrdiff_t>(place.block) + 1,
                        m_starts[place.block] + static_cast<int>(kBlockSize));
        if (place.offset >= kBlockSize) place = {place.block + 1, place.offset - kBlockSize};
    }
    m_previous = place;
    ++m_count;
    return position;
}

void ItemList::Clear()
{
    // The first block and the buffers keep their capacity for the next filling.
    m_bytes.clear();
    m_keys.clear();
    m_spans.clear();
    // One block must remain, since Add reads the last block even when the list is empty.
    m_blocks.resize(1);
    m_blocks.front().clear();
    m_starts.assign(1, 0);
    m_previous.reset();
    m_count = 0;
}

std::string_view ItemList::At(int position) const
{
    // With starts 0, 512 and 1024, position 600 falls in block 1 at offset 88. The position must
    // be from 0 to the count less one.
    const auto block =
        static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin() - 1);
    return ItemAt({block, static_cast<std::size_t>(position - m_starts[block])});
}

}  // namespace afx
