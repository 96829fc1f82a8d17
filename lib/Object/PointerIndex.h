// A compact hash index from pointers to a small record, with open
// addressing in one flat array: no allocation per entry and one cache line
// per lookup, so that a pool of a hundred thousand objects stays quick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Value>
class bxPointerIndex {
public:
    // The record of the key, or null.
    Value* Find(const void* key)
    {
        if (m_Count == 0)
            return nullptr;
        for (size_t slot = Home(key);; slot = Next(slot)) {
            if (!m_Slots[slot].key)
                return nullptr;
            if (m_Slots[slot].key == key)
                return &m_Slots[slot].value;
        }
    }
    const Value* Find(const void* key) const { return const_cast<bxPointerIndex*>(this)->Find(key); }

    // The record of the key, made (value-initialised) when it is missing.
    Value& Get(const void* key)
    {
        if ((m_Count + 1) * 4 > m_Slots.size() * 3)
            Grow();
        size_t slot = Home(key);
        for (; m_Slots[slot].key; slot = Next(slot))
            if (m_Slots[slot].key == key)
                return m_Slots[slot].value;
        m_Slots[slot].key = key;
        m_Slots[slot].value = Value();
        ++m_Count;
        return m_Slots[slot].value;
    }

    void Erase(const void* key)
    {
        if (m_Count == 0)
            return;
        size_t slot = Home(key);
        while (m_Slots[slot].key != key) {
            if (!m_Slots[slot].key)
                return;
            slot = Next(slot);
        }
        // Backward-shift deletion keeps every probe chain unbroken.
        size_t hole = slot;
        for (size_t next = Next(hole); m_Slots[next].key; next = Next(next)) {
            const size_t home = Home(m_Slots[next].key);
            const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
            if (movable) {
                m_Slots[hole] = m_Slots[next];
                hole = next;
            }
        }
        m_Slots[hole] = Slot();
        --m_Count;
    }

    void Clear()
    {
        m_Slots.clear();
        m_Count = 0;
    }
    size_t Size() const { return m_Count; }

private:
    struct Slot {
        const void* key = nullptr;
        Value value{};
    };

    size_t Home(const void* key) const
    {
        // Pointers are aligned: mix the bits before taking the low ones.
        uint64_t bits = reinterpret_cast<uintptr_t>(key);
        bits ^= bits >> 33;
        bits *= 0xff51afd7ed558ccdULL;
        bits ^= bits >> 33;
        return static_cast<size_t>(bits) & (m_Slots.size() - 1);
    }
    size_t Next(size_t slot) const { return (slot + 1) & (m_Slots.size() - 1); }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        m_Slots.resize(old.empty() ? 16 : old.size() * 2);
        m_Count = 0;
        for (const Slot& slot : old)
            if (slot.key)
                Get(slot.key) = slot.value;
    }

    std::vector<Slot> m_Slots;
    size_t m_Count = 0;
};
