#include "lab/ReceiveBuffer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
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
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            descriptors.push_back(fd);
    }
    closedir(dir);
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
    return ReceiveBufferSize(socket);
}

long ReceiveBufferDrops()
{
    std::ifstream snmp("/proc/thread-self/net/snmp");
    std::string line, names;
    while (std::getline(snmp, line)) {
        if (line.rfind("Udp:", 0) != 0)
            continue;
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

}  // namespace nfulab
