// Reads a list of value records (see ValueRecordWriter.h). The reader never
// looks past the bytes it was given: a truncated or malformed record ends the
// list.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

struct bxValueRecord {
    int64_t index = 0;
    const uint8_t* payload = nullptr;
    size_t length = 0;
};

class bxValueRecordReader {
public:
    // The longest text payload that is decoded; the rest is ignored.
    static constexpr size_t kMaxTextBytes = 511;

    bxValueRecordReader(const uint8_t* data, size_t size);

    // The next record of the list; false at the end mark 0x00, at any other
    // byte with low nibble 0 except the restart marker, at a record that runs
    // past the end, or at the end of the bytes.
    bool Next(bxValueRecord& record);
    // Finds the record with this index: walks on from the current record, or
    // from the start of the list when the index is smaller than the current one.
    bool Find(int64_t index, bxValueRecord& record);
    void Rewind();

    // Integer payload: big-endian two's complement, sign-extended from the
    // first byte; empty reads as 0.
    static int32_t ReadInteger(const uint8_t* payload, size_t length);
    // Text payload: at most kMaxTextBytes bytes decoded as UTF-8.
    static wxString ReadText(const uint8_t* payload, size_t length);

private:
    bool ReadCode(uint8_t code, uint64_t* value);

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    int64_t m_Index = 0;
    bool m_Ended = false;
};
