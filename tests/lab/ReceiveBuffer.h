// Receive buffers as a machine with default limits grants them. There
// net.core.rmem_max is 212992 bytes: a socket that asks for more (the update
// endpoint asks for 2 MiB) gets that much, and the kernel doubles it for its
// own bookkeeping. A machine where the limit was raised grants more, and a
// test of how many replies get through would then pass there and fail on a
// default machine. The limit itself cannot be lowered from a test (it is
// read-only inside a network namespace), so the test lowers the buffer of
// the socket it examines instead.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace nfulab {

constexpr int kDefaultReceiveBufferMax = 212992;  // net.core.rmem_max of an untouched machine

// Runs `create` and returns the descriptors of the UDP sockets bound to the
// wildcard address and `port` that it opened (sockets open before are left out).
std::vector<int> UdpSocketsOpenedBy(const std::function<void()>& create, uint16_t port);

// Gives the socket the receive buffer a machine with default limits grants
// to a socket that asks for at least kDefaultReceiveBufferMax bytes. Returns
// the size the kernel reports afterwards (SO_RCVBUF), or -1 on failure.
int LimitToDefaultReceiveBuffer(int socket);

// The socket's receive buffer as the kernel reports it (SO_RCVBUF), or -1.
int ReceiveBufferSize(int socket);

// The calling thread's network namespace's count of UDP datagrams dropped
// because a receive buffer was full (RcvbufErrors), or -1.
long ReceiveBufferDrops();

// The bytes waiting, unread, in the receive queues of the calling thread's
// network namespace's UDP sockets bound to `port`, or -1.
long PendingReceiveBytes(uint16_t port);

// A condition for an event loop runner: true once those queues have stayed
// empty for `quietMs` (the program has read what was sent to it).
std::function<bool()> ReceiveQueueQuietFor(uint16_t port, int quietMs);

}  // namespace nfulab
