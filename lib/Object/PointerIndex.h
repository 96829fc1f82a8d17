// A compact hash index from pointers to a small record: open addressing
// over one flat array of keys (and a parallel array of records), so that no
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
            if (!m_Keys[slot])
                return nullptr;
            if (m_Keys[slot] == key)
                return &m_Values[slot];
        }
    }
    const Value* Find(const void* key) const { return const_cast<bxPointerIndex*>(this)->Find(key); }

    // The record of the key, made (value-initialised) when it is missing;
    // `existed` (when given) tells which.
    Value& Get(const void* key, bool* existed = nullptr)
    {
        if ((m_Count + 1) * 5 > m_Keys.size() * 4)  // at most four fifths full
            Grow();
        size_t slot = Home(key);
        for (; m_Keys[slot]; slot = Next(slot)) {
            if (m_Keys[slot] == key) {
                if (existed)
                    *existed = true;
                return m_Values[slot];
            }
        }
        if (existed)
            *existed = false;
        m_Keys[slot] = key;
        m_Values[slot] = Value();
        ++m_Count;
        return m_Values[slot];
    }

    void Erase(const void* key)
    {
        if (m_Count == 0)
            return;
        size_t slot = Home(key);
        while (m_Keys[slot] != key) {
            if (!m_Keys[slot])
                return;
            slot = Next(slot);
        }
        // Backward-shift deletion keeps every probe chain unbroken.
        size_t hole = slot;
        for (size_t next = Next(hole); m_Keys[next]; next = Next(next)) {
            const size_t home = Home(m_Keys[next]);
            const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
            if (movable) {
                m_Keys[hole] = m_Keys[next];
                m_Values[hole] = m_Values[next];
                hole = next;
            }
        }
        m_Keys[hole] = nullptr;
        m_Values[hole] = Value();
        --m_Count;
    }

    void Clear()
    {
        m_Keys.clear();
        m_Values.clear();
        m_Count = 0;
    }
    size_t Size() const { return m_Count; }

private:
    size_t Home(const void* key) const
    {
        // Pointers are aligned and close together: mix the bits before
        // taking the low ones.
        uint64_t bits = reinterpret_cast<uintptr_t>(key);
        bits ^= bits >> 33;
        bits *= 0xff51afd7ed558ccdULL;
        bits ^= bits >> 33;
        return static_cast<size_t>(bits) & (m_Keys.size() - 1);
    }
    size_t Next(size_t slot) const { return (slot + 1) & (m_Keys.size() - 1); }

    void Grow()
    {
        std::vector<const void*> oldKeys;
        std::vector<Value> oldValues;
        oldKeys.swap(m_Keys);
        oldValues.swap(m_Values);
        const size_t size = oldKeys.empty() ? 16 : oldKeys.size() * 2;
        m_Keys.assign(size, nullptr);
        m_Values.assign(size, Value());
        m_Count = 0;
        for (size_t i = 0; i < oldKeys.size(); ++i)
            if (oldKeys[i])
                Get(oldKeys[i]) = oldValues[i];
    }

    std::vector<const void*> m_Keys;
    std::vector<Value> m_Values;
    size_t m_Count = 0;
};
