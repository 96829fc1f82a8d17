/*
 * Walks a byte buffer record by record, adding up index deltas to get each record's index. Next
 * does the parsing and the bounds checks, Find is a search on top of it, and both share one
 * position, so mixing them moves the same cursor. The static functions decode the payload of a
 * record that was found. Payloads point into the caller's buffer, which must outlive both the
 * reader and the records.
 */
#include "PropertyGridBaseClasses/ValueRecordReader.h"

#include "PropertyGridBaseClasses/ValueRecordWriter.h"

bxValueRecordReader::bxValueRecordReader(const uint8_t* data, size_t size)
    : m_Data(data), m_Size(data ? size : 0)
{
}

void bxValueRecordReader::Rewind()
{
    m_Position = 0;
    m_Index = 0;
    m_Ended = false;
}

// Codes 12..15 stand for 1..4 extension bytes, highest byte first: code 13 followed by 01 2C gives
// 300.
bool bxValueRecordReader::ReadCode(uint8_t code, uint64_t* value)
{
    if (code <= 11) {
        *value = code;
        return true;
    }
    const size_t extension = code - 11u;
    // The position never exceeds the size, so this subtraction cannot wrap, while adding to the
    // position could.
    if (extension > m_Size - m_Position)
        return false;
    uint64_t result = 0;
    for (size_t i = 0; i < extension; ++i)
        result = result << 8 | m_Data[m_Position++];
    *value = result;
    return true;
}

bool bxValueRecordReader::Next(bxValueRecord& record)
{
    if (m_Ended)
        return false;
    // The marker's low nibble is 0 as well, so it must be consumed before the test below, which
    // would take it for the end of the list.
    while (m_Position < m_Size && m_Data[m_Position] == bxValueRecordWriter::kRestartMarker) {
        m_Index = 0;
        ++m_Position;
    }
    if (m_Position >= m_Size || (m_Data[m_Position] & 0x0F) == 0) {
        m_Ended = true;
        return false;
    }
    const uint8_t header = m_Data[m_Position++];
    uint64_t delta = 0, length = 0;
    // The delta's extension bytes come before those of the length, and the order of these calls
    // matches that. A failure ends the reader until Rewind, because the start of the next record
    // is unknown.
    if (!ReadCode(header & 0x0F, &delta) || !ReadCode(header >> 4, &length) || length > m_Size - m_Position) {
        m_Ended = true;
        return false;
    }
    m_Index += static_cast<int64_t>(delta);
    record.index = m_Index;
    record.payload = m_Data + m_Position;
    record.length = static_cast<size_t>(length);
    m_Position += static_cast<size_t>(length);
    return true;
}

// On a miss the record is left as it was and the reader stands at the end. Rewind, or a search for
// an index below the last one read, starts it over.
bool bxValueRecordReader::Find(int64_t index, bxValueRecord& record)
{
    if (index < m_Index)
        Rewind();
    bxValueRecord candidate;
    while (Next(candidate)) {
        if (candidate.index == index) {
            record = candidate;
            return true;
        }
    }
    return false;
}

int32_t bxValueRecordReader::ReadInteger(const uint8_t* payload, size_t length)
{
    if (!payload || length == 0)
        return 0;
    // Starting with all ones for a negative first byte extends the sign: FF 38 gives -200, while
    // 00 C8 gives 200. With more than four bytes only the last four remain.
    uint32_t bits = (payload[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (size_t i = 0; i < length; ++i)
        bits = bits << 8 | payload[i];
    return static_cast<int32_t>(bits);
}

wxString bxValueRecordReader::ReadText(const uint8_t* payload, size_t length)
{
    if (!payload)
        return wxString();
    // The writer refuses texts above 400 bytes, so this limit does not shorten what it wrote.
    if (length > kMaxTextBytes)
        length = kMaxTextBytes;
    return wxString::FromUTF8(reinterpret_cast<const char*>(payload), length);
}
