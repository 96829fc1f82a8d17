/*
 * Builds the record form in memory on a stack of lists, the innermost open one last. WriteInteger,
 * WriteText and EndList all pass through WriteRecord, which checks the size and then appends.
 * BeginList pushes a list, EndList pops it and writes its bytes as one record of the list around
 * it, and Finish closes what is still open and adds the end mark. GetBytes gives the complete form
 * only after Finish has succeeded.
 */
#include "PropertyGridBaseClasses/ValueRecordWriter.h"

bxValueRecordWriter::bxValueRecordWriter(size_t capacity) : m_Capacity(capacity), m_Lists(1) {}

// The codes 12..15 announce extension bytes, so 12 is already the first value that needs one.
size_t bxValueRecordWriter::CodeExtensionSize(uint32_t value)
{
    if (value <= 11)
        return 0;
    if (value < 0x100)
        return 1;
    if (value < 0x10000)
        return 2;
    if (value < 0x1000000)
        return 3;
    return 4;
}

void bxValueRecordWriter::AppendCode(std::vector<uint8_t>& out, uint32_t value, size_t extensionSize)
{
    for (size_t i = extensionSize; i > 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * (i - 1))));
}

// Must count exactly what WriteRecord appends, or the capacity check goes wrong. Index 20 after 5
// with 300 payload bytes takes 1 header byte, 1 for the delta 15, 2 for the length and 300, which
// is 304.
size_t bxValueRecordWriter::RecordSize(int index, int previousIndex, size_t length)
{
    const bool restart = index <= previousIndex;
    const uint32_t delta = static_cast<uint32_t>(index - (restart ? 0 : previousIndex));
    return (restart ? 1 : 0) + 1 + CodeExtensionSize(delta) + CodeExtensionSize(static_cast<uint32_t>(length)) +
           length;
}

size_t bxValueRecordWriter::ClosedSize(size_t added) const
{
    size_t size = m_Lists.back().bytes.size() + added;
    // Works from the innermost list outward, since each list is the payload of a record in the one
    // around it, and a longer payload may need more length bytes. With 2 bytes added to an empty
    // list of index 5 inside an empty outer list, this gives 2, then 3, and 4 with the end mark.
    for (size_t i = m_Lists.size() - 1; i > 0; --i)
        size = m_Lists[i - 1].bytes.size() + RecordSize(m_Lists[i].index, m_Lists[i - 1].previousIndex, size);
    return size + 1;  // the end mark
}

bool bxValueRecordWriter::WriteRecord(int index, const uint8_t* payload, size_t length)
{
    List& list = m_Lists.back();
    // An index of 0 would give delta 0, and a header with low nibble 0 ends the list for the
    // reader. These refusals do not count as a cut.
    if (index <= 0 || length > 0xFFFFFFFFu || (length > 0 && !payload))
        return false;
    // An equal index restarts too, because its delta would be 0. Counting from 0 again makes the
    // delta the index itself, which is at least 1.
    const bool restart = index <= list.previousIndex;
    const uint32_t delta = static_cast<uint32_t>(index - (restart ? 0 : list.previousIndex));
    const uint32_t size = static_cast<uint32_t>(length);
    const size_t deltaExtension = CodeExtensionSize(delta);
    const size_t lengthExtension = CodeExtensionSize(size);
    // The record must leave room for closing every open list after it.
    if (ClosedSize(RecordSize(index, list.previousIndex, length)) > m_Capacity) {
        m_Cut = true;
        return false;
    }

    if (restart)
        list.bytes.push_back(kRestartMarker);
    // Delta 15 gets code 12 and length 300 gets code 13, so the header is DC, followed by 0F and
    // then 01 2C.
    const uint8_t deltaCode = static_cast<uint8_t>(deltaExtension ? 11 + deltaExtension : delta);
    const uint8_t lengthCode = static_cast<uint8_t>(lengthExtension ? 11 + lengthExtension : size);
    list.bytes.push_back(static_cast<uint8_t>(lengthCode << 4 | deltaCode));
    AppendCode(list.bytes, delta, deltaExtension);
    AppendCode(list.bytes, size, lengthExtension);
    list.bytes.insert(list.bytes.end(), payload, payload + length);
    list.previousIndex = index;
    return true;
}

// The top bit of the first byte must carry the sign, so 127 fits in one byte (7F) but 128 needs
// two (00 80); a lone 80 reads as -128.
std::vector<uint8_t> bxValueRecordWriter::EncodeInteger(int32_t value)
{
    size_t size = 4;
    if (value >= -128 && value <= 127)
        size = 1;
    else if (value >= -32768 && value <= 32767)
        size = 2;
    else if (value >= -8388608 && value <= 8388607)
        size = 3;
    const uint32_t bits = static_cast<uint32_t>(value);
    std::vector<uint8_t> bytes;
    for (size_t i = size; i > 0; --i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * (i - 1))));
    return bytes;
}

bool bxValueRecordWriter::WriteInteger(int index, int32_t value)
{
    const std::vector<uint8_t> bytes = EncodeInteger(value);
    return WriteRecord(index, bytes.data(), bytes.size());
}

bool bxValueRecordWriter::WriteText(int index, const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // A text that is too long is left out whole, not shortened, and WasCut does not report it.
    if (utf8.length() > kMaxTextBytes)
        return false;
    return WriteRecord(index, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.length());
}

// Writes nothing yet. From here on ClosedSize counts this list's header with every record, so the
// room for closing it stays reserved.
void bxValueRecordWriter::BeginList(int index)
{
    List nested;
    nested.index = index;
    m_Lists.push_back(std::move(nested));
}

bool bxValueRecordWriter::EndList()
{
    // The outermost list is not closed here; it must stay on the stack because GetBytes reads it.
    if (m_Lists.size() < 2)
        return false;
    List nested = std::move(m_Lists.back());
    // The pop must come before WriteRecord, which writes into the last list and would otherwise
    // count the nested bytes twice.
    m_Lists.pop_back();
    return WriteRecord(nested.index, nested.bytes.data(), nested.bytes.size());
}

bool bxValueRecordWriter::Finish()
{
    // EndList removes its list even when its record is refused, so this loop ends.
    while (m_Lists.size() > 1)
        EndList();
    if (ClosedSize(0) > m_Capacity)
        return false;
    // Call Finish once and last: the reader stops at this mark and would not see records appended
    // after it.
    m_Lists.back().bytes.push_back(0x00);
    return true;
}
