// Writes the compact binary form of values: a list of value records, each
// tagged with an index. One record is
//   [0x10 restart marker] header [index delta extension] [length extension] payload
// where the header's low nibble codes the index delta and its high nibble the
// payload length (0..11 themselves; 12..15 announce 1..4 big-endian extension
// bytes). The marker precedes a record whose index is not greater than the
// previous one in the same list; the reader then counts from 0 again.
// A record may hold a nested list (BeginList .. EndList). Nothing is written
// that does not fit into the capacity given at construction, and every
// record leaves room for what closing the open lists needs (their headers
// and the end mark): near a full buffer the records that fit are kept, in
// lists that can still be closed, and the writer tells that it was cut.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class bxValueRecordWriter {
public:
    // The longest text (in UTF-8 bytes) that gets a record at all.
    static constexpr size_t kMaxTextBytes = 400;
    // The marker that makes the reader count indices from 0 again.
    static constexpr uint8_t kRestartMarker = 0x10;

    explicit bxValueRecordWriter(size_t capacity = 64 * 1024);

    // Writes one record into the current list; false (and nothing written)
    // when the index is not positive or the record does not fit together
    // with what closing the open lists needs.
    bool WriteRecord(int index, const uint8_t* payload, size_t length);
    // The integer in the fewest big-endian two's complement bytes.
    bool WriteInteger(int index, int32_t value);
    // The text in UTF-8 without terminator; no record for a text longer than
    // kMaxTextBytes (false).
    bool WriteText(int index, const wxString& text);

    // Opens a record with this index whose payload is a nested list; the
    // following records go into it until EndList. EndList writes the record
    // into the enclosing list. It fails only for a bad index, or for a list
    // opened when not even its empty record fitted (none of its records were
    // then written either).
    void BeginList(int index);
    bool EndList();
    int GetListDepth() const { return static_cast<int>(m_Lists.size()) - 1; }

    // Closes the outermost list with its end mark 0x00.
    bool Finish();
    // True when a record (or a nested list) was left out for want of room.
    bool WasCut() const { return m_Cut; }

    // The bytes of the outermost list written so far.
    const std::vector<uint8_t>& GetBytes() const { return m_Lists.front().bytes; }
    size_t GetCapacity() const { return m_Capacity; }

    // The payload of an integer record.
    static std::vector<uint8_t> EncodeInteger(int32_t value);

private:
    struct List {
        std::vector<uint8_t> bytes;
        int index = 0;          // the record index of a nested list
        int previousIndex = 0;  // index of the last record written into it
    };

    // The size of one record: restart marker, header, extensions, payload.
    static size_t RecordSize(int index, int previousIndex, size_t length);
    // The size of the whole form if `added` more bytes went into the current
    // list and every open list were then closed, end mark included.
    size_t ClosedSize(size_t added) const;
    static size_t CodeExtensionSize(uint32_t value);
    static void AppendCode(std::vector<uint8_t>& out, uint32_t value, size_t extensionSize);

    size_t m_Capacity;
    std::vector<List> m_Lists;
    bool m_Cut = false;
};
