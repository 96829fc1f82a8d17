#include "common/protocol/UpdateProtocol.h"

#include "Network/AdapterRecord.h"

namespace bxProtocol {

wxString FormatAddress(uint32_t address)
{
    return wxString::Format("%d.%d.%d.%d", int(address >> 24), int((address >> 16) & 0xFF),
                            int((address >> 8) & 0xFF), int(address & 0xFF));
}

uint32_t ParseAddress(const wxString& dotted)
{
    // Same reading as the adapter list's, turned into host order.
    return bxAdapterAddressToHostOrder(bxEncodeAdapterAddress(dotted));
}

}  // namespace bxProtocol
