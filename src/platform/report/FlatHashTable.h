#pragma once
// The report engine's caches of texts, by the text's hash in one array of slots. A long list
// looks up every text it lays out and draws, most of them unique (names, numbers) and so not
// held: a miss here reads a cache line or two of the slots however many texts are held, where a
// node-based table reads nodes strewn over a heap that holds the pages' own texts between them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Rpt {

// Hashes alone, standing for their texts.
class FlatHashSet {
public:
    bool Contains(size_t hash) const
    {
        if (m_slots.empty())
            return false;
        const size_t h = Stored(hash), mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == h)
                return true;
            if (m_slots[i] == 0)
                return false;
        }
    }
    // False when it was held already.
    bool Insert(size_t hash)
    {
        if (4 * (m_size + 1) > 3 * m_slots.size())
            Grow();
        const size_t h = Stored(hash), mask = m_slots.size() - 1;
        size_t i = h & mask;
        for (; m_slots[i] != 0; i = (i + 1) & mask)
            if (m_slots[i] == h)
                return false;
        m_slots[i] = h;
        ++m_size;
        return true;
    }
    size_t Size() const { return m_size; }
    // Empty, keeping its room.
    void Clear()
    {
        std::fill(m_slots.begin(), m_slots.end(), 0);
        m_size = 0;
    }

private:
    static size_t Stored(size_t hash) { return hash ? hash : 1; } // 0 marks a free slot
    void Grow()
    {
        std::vector<size_t> was(m_slots.empty() ? 64 : 2 * m_slots.size(), 0);
        std::swap(was, m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const size_t h : was)
            if (h != 0) {
                size_t i = h & mask;
                while (m_slots[i] != 0)
                    i = (i + 1) & mask;
                m_slots[i] = h;
            }
    }

    std::vector<size_t> m_slots;
    size_t m_size = 0;
};

// Values by their text's hash; the caller tells two texts of one hash apart. The values stand in
// the order they came, next to each other; a value taken out leaves its place empty until Clear.
template<typename Value>
class FlatHashMap {
public:
    // The value whose text `same(value)` says is the one asked for, or nullptr.
    template<typename Same>
    Value *Find(size_t hash, Same &&same)
    {
        const size_t i = SlotOf(hash, same);
        return i == kNone ? nullptr : &m_entries[m_slots[i].index].value;
    }
    // Adds a value whose text is not held.
    Value &Add(size_t hash, Value value)
    {
        if (4 * (m_used + 1) > 3 * m_slots.size())
            Grow();
        Place(hash, std::uint32_t(m_entries.size()));
        m_entries.push_back(Entry{hash, true, std::move(value)});
        ++m_used;
        ++m_live;
        return m_entries.back().value;
    }
    // Moves a value held here out; its text is held no more. Nothing when it is not held.
    template<typename Same>
    bool Take(size_t hash, Same &&same, Value &out)
    {
        const size_t i = SlotOf(hash, same);
        if (i == kNone)
            return false;
        Entry &e = m_entries[m_slots[i].index];
        out = std::move(e.value);
        e.held = false;
        m_slots[i].index = kTaken;
        --m_live;
        return true;
    }
    size_t Size() const { return m_live; }
    // Empty, keeping its room.
    void Clear()
    {
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
        m_entries.clear();
        m_used = m_live = 0;
    }

private:
    static constexpr std::uint32_t kFree = ~std::uint32_t(0), kTaken = kFree - 1;
    static constexpr size_t kNone = ~size_t(0);
    struct Slot {
        std::uint32_t tag = 0; // the hash's upper half: most slots of other texts are passed unread
        std::uint32_t index = kFree;
    };
    struct Entry {
        size_t hash;
        bool held;
        Value value;
    };
    static std::uint32_t Tag(size_t hash) { return std::uint32_t(std::uint64_t(hash) >> 32); }
    template<typename Same>
    size_t SlotOf(size_t hash, Same &same)
    {
        if (m_slots.empty())
            return kNone;
        const size_t mask = m_slots.size() - 1;
        const std::uint32_t tag = Tag(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &s = m_slots[i];
            if (s.index == kFree)
                return kNone;
            if (s.tag == tag && s.index != kTaken && same(m_entries[s.index].value))
                return i;
        }
    }
    void Place(size_t hash, std::uint32_t index)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].index != kFree)
            i = (i + 1) & mask;
        m_slots[i] = Slot{Tag(hash), index};
    }
    void Grow()
    {
        // Only the values still held are placed again; the slots of taken ones go.
        size_t room = m_slots.empty() ? 64 : m_slots.size();
        while (2 * (m_live + 1) > room)
            room *= 2;
        m_slots.assign(room, Slot{});
        m_used = 0;
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].held) {
                Place(m_entries[i].hash, std::uint32_t(i));
                ++m_used;
            }
    }

    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
    size_t m_used = 0; // slots in use, those of taken values too
    size_t m_live = 0;
};

} // namespace Rpt
