// Adds and removes IPv4 addresses on an interface of the calling thread's
// network namespace, over rtnetlink: thousands of device addresses cost a few
// milliseconds, and no helper program has to be started from a thread.
#pragma once

#include <cstdint>
#include <string>

namespace devsim {

class AddressManager {
public:
    AddressManager();
    ~AddressManager();
    AddressManager(const AddressManager&) = delete;
    AddressManager& operator=(const AddressManager&) = delete;

    bool Ok() const { return m_Socket >= 0; }
    // Adds address/prefix (with its broadcast address) to the interface. *existed is set when the
    // interface had it already. Empty on success, else why not.
    std::string Add(int interfaceIndex, uint32_t address, int prefix, bool* existed = nullptr);
    std::string Remove(int interfaceIndex, uint32_t address, int prefix);

private:
    std::string Request(int type, int flags, int interfaceIndex, uint32_t address, int prefix);

    int m_Socket = -1;
    uint32_t m_Sequence = 0;
};

}  // namespace devsim
