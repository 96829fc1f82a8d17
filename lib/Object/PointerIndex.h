// A compact hash index from pointers to a small record: open addressing
// over one flat array of slots (key and record), so that no
// entry costs an allocation and a lookup reads one short run of keys. It
// never looks at what the pointers point to.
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

    // The record of the key, made (value-initialised) when it is missing;
    // `existed` (when given) tells which.
    Value& Get(const void* key, bool* existed = nullptr)
    {
        if ((m_Count + 1) * 5 > m_Slots.size() * 4)  // at most four fifths full
            Grow();
        size_t slot = Home(key);
        for (; m_Slots[slot].key; slot = Next(slot)) {
            if (m_Slots[slot].key == key) {
                if (existed)
                    *existed = true;
                return m_Slots[slot].value;
            }
        }
        if (existed)
            *existed = false;
        m_Slots[slot] = Slot{key, Value()};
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
    // Key and record side by side: a lookup in a table larger than the
    // cache costs one miss, not two.
    struct Slot {
        const void* key = nullptr;
        Value value = Value();
    };

    size_t Home(const void* key) const
    {
        // Pointers are aligned and close together: mix the bits before
        // taking the low ones.
        uint64_t bits = reinterpret_cast<uintptr_t>(key);
        bits ^= bits >> 33;
        bits *= 0xff51afd7ed558ccdULL;
        bits ^= bits >> 33;
        return static_cast<size_t>(bits) & (m_Slots.size() - 1);
    }
    size_t Next(size_t slot) const { return (slot + 1) & (m_Slots.size() - 1); }

    void Grow()
    {
        std::vector<Slot> oldSlots;
        oldSlots.swap(m_Slots);
        const size_t size = oldSlots.empty() ? 16 : oldSlots.size() * 2;
        m_Slots.assign(size, Slot());
        m_Count = 0;
        for (const Slot& slot : oldSlots)
            if (slot.key)
                Get(slot.key) = slot.value;
    }

    std::vector<Slot> m_Slots;
    size_t m_Count = 0;
};
