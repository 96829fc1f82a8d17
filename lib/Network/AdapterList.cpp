/*
 * Turns adapter records with dotted address texts into the parallel arrays that callers receive,
 * entry i of each describing the same adapter.
 */
#include "Network/AdapterList.h"
#include "Network/AdapterRecord.h"

uint32_t bxEncodeAdapterAddress(const wxString& dotted)
{
    uint32_t encoded = 0;
    int part = 0;
    uint32_t number = 0;
    bool isNumber = true;
    bool empty = true;
    auto finishPart = [&] {
        // Parts after the fourth are ignored, which also keeps the shift below 32 bits.
        if (part < 4 && isNumber && !empty)
            encoded |= (number & 0xFF) << (8 * part);
        ++part;
        number = 0;
        isNumber = true;
        empty = true;
    };
    for (wxUniChar ch : dotted) {
        if (ch == '.') {
            finishPart();
        } else if (ch >= '0' && ch <= '9') {
            // Only the low 8 bits count, so they are all that is kept.
            number = (number * 10 + static_cast<uint32_t>(ch - '0')) & 0xFF;
            empty = false;
        } else {
            isNumber = false;
        }
    }
    // The last part has no dot after it to finish it.
    finishPart();
    return encoded;
}

uint32_t bxAdapterAddressToHostOrder(uint32_t encoded)
{
    // Reverses the four bytes: 0x0A01A8C0 becomes 0xC0A8010A.
    return ((encoded & 0xFF) << 24) | ((encoded & 0xFF00) << 8) | ((encoded >> 8) & 0xFF00) | (encoded >> 24);
}

wxArrayString& bxFillAdapterList(const std::vector<bxAdapterRecord>& records, wxArrayString& descriptions,
                                 uint32_t* addresses, int capacity, uint32_t* masks)
{
    descriptions.Clear();
    for (int i = 0; i < capacity; ++i) {
        addresses[i] = 0;
        if (masks)
            masks[i] = 0;
    }
    for (const bxAdapterRecord& record : records) {
        const int index = static_cast<int>(descriptions.GetCount());
        // Further records are dropped, so nothing is written past the arrays; a capacity of 0
        // leaves the descriptions empty.
        if (index >= capacity)
            break;
        descriptions.Add(record.description);
        addresses[index] = bxEncodeAdapterAddress(record.addressText);
        if (masks)
            masks[index] = bxEncodeAdapterAddress(record.maskText);
    }
    return descriptions;
}
