/*
 * Finds the UDP sockets that a piece of code opens, adjusts their receive buffers and watches how
 * full their queues are. Sockets are found by comparing the process's descriptors before and after
 * the code runs. Drops and waiting bytes come from the kernel's tables under
 * /proc/thread-self/net, so the calling thread must be in the namespace of the sockets it asks
 * about.
 */
#include "lab/ReceiveBuffer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace nfulab {

namespace {

std::vector<int> OpenDescriptors()
{
    std::vector<int> descriptors;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return descriptors;
    // Listing the directory takes a descriptor too. If it were kept, its number would count as
    // open before, and a new socket given that number would be missed.
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            descriptors.push_back(fd);
    }
    closedir(dir);
    // Sorted because UdpSocketsOpenedBy() looks numbers up with a binary search.
    std::sort(descriptors.begin(), descriptors.end());
    return descriptors;
}

bool IsWildcardUdpSocket(int fd, uint16_t port)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_DGRAM)
        return false;
    // An IPv6 address does not fit here and is cut off, but the family is still filled in, so such
    // a socket is recognised and rejected.
    sockaddr_in address = {};
    length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return false;
    return ntohs(address.sin_port) == port && address.sin_addr.s_addr == htonl(INADDR_ANY);
}

}  // namespace

std::vector<int> UdpSocketsOpenedBy(const std::function<void()>& create, uint16_t port)
{
    const std::vector<int> before = OpenDescriptors();
    create();
    std::vector<int> opened;
    for (int fd : OpenDescriptors())
        if (!std::binary_search(before.begin(), before.end(), fd) && IsWildcardUdpSocket(fd, port))
            opened.push_back(fd);
    return opened;
}

int ReceiveBufferSize(int socket)
{
    int size = 0;
    socklen_t length = sizeof size;
    return getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, &length) == 0 ? size : -1;
}

int LimitToDefaultReceiveBuffer(int socket)
{
    // Asking for the limit itself gives what asking for more gives on a
    // default machine (and never more than this machine's limit allows).
    const int size = kDefaultReceiveBufferMax;
    if (setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0)
        return -1;
    // Linux reports twice the granted size: 212992 gives 425984 where the limit is at least that
    // high.
    return ReceiveBufferSize(socket);
}

long ReceiveBufferDrops()
{
    std::ifstream snmp("/proc/thread-self/net/snmp");
    std::string line, names;
    while (std::getline(snmp, line)) {
        if (line.rfind("Udp:", 0) != 0)
            continue;
        // The table has two "Udp:" lines, first the names and then the values. They are read in
        // step, so a value is found by its name and not by a fixed column. The colon in the prefix
        // keeps "UdpLite:" lines out.
        if (names.empty()) {
            names = line;
            continue;
        }
        std::istringstream nameStream(names), valueStream(line);
        std::string name, value;
        while (nameStream >> name && valueStream >> value)
            if (name == "RcvbufErrors")
                return std::stol(value);
    }
    return -1;
}

long PendingReceiveBytes(uint16_t port)
{
    // Lines read "sl local_address rem_address st tx_queue:rx_queue ...",
    // addresses and queues in hexadecimal.
    std::ifstream table("/proc/thread-self/net/udp");
    if (!table)
        return -1;
    std::string line;
    // Skips the heading line.
    std::getline(table, line);
    long pending = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        if (!(fields >> slot >> local >> remote >> state >> queues))
            continue;
        const size_t colon = local.find(':'), queueColon = queues.find(':');
        if (colon == std::string::npos || queueColon == std::string::npos)
            continue;
        // A local address ending in ":1940" is port 6464, and a queue field of "00000000:00000300"
        // adds 768 bytes. Sockets sharing the port are added up; without one the sum is 0.
        if (std::stoul(local.substr(colon + 1), nullptr, 16) == port)
            pending += std::stol(queues.substr(queueColon + 1), nullptr, 16);
    }
    return pending;
}

std::function<bool()> ReceiveQueueQuietFor(uint16_t port, int quietMs)
{
    // The time starts here, so the condition cannot be true before quietMs has passed, even if
    // nothing ever arrives.
    auto quietSince = std::chrono::steady_clock::now();
    return [=]() mutable {
        const auto now = std::chrono::steady_clock::now();
        // A failed read (-1) counts as not quiet. With quietMs at 200, bytes last seen after 150
        // ms put off the result to 350 ms at the earliest.
        if (PendingReceiveBytes(port) != 0)
            quietSince = now;
        return now - quietSince >= std::chrono::milliseconds(quietMs);
    };
}

}  // namespace nfulab
