/*
 * Runs one poll loop over a single UDP socket: a datagram is logged, checked, matched to the
 * devices it addresses and handed to them, and what they answer waits in a queue ordered by due
 * time until SendDue sends it. Setup, Loop and Teardown run in that order on one thread, because
 * entering a namespace affects the calling thread only. The state lives in Shared, whose mutex the
 * loop holds while it handles and sends, but not while it polls or reads. The private methods from
 * OnDatagram to Event expect that lock to be held; the public accessors to changing state take it
 * themselves and return copies. Other threads end the loop through an atomic flag and an eventfd
 * that wakes the poll.
 */
#include "devsim/Simulator.h"

#include "devsim/AddressManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <dirent.h>
#include <sys/ioctl.h>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <queue>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace devsim {

namespace {

// Larger than the biggest UDP payload over IPv4 (65507 bytes), so recvmsg does not truncate a
// datagram.
constexpr size_t kReceiveBuffer = 65536;
// Asked for in both directions: a burst, such as many devices answering one broadcast, has to fit
// in the kernel's buffers or datagrams are lost.
constexpr int kSocketBuffer = 8 * 1024 * 1024;

uint32_t BroadcastOf(uint32_t address, int prefix)
{
    return address | (prefix <= 0 ? 0xFFFFFFFFu : prefix >= 32 ? 0u : 0xFFFFFFFFu >> prefix);
}

// Moves the calling thread, and no other, into the namespace. Returns an empty string on success,
// otherwise the reason.
std::string EnterNamespace(const std::string& name)
{
    std::string path = !name.empty() && name[0] == '/' ? name : "/run/netns/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    int rc = setns(fd, CLONE_NEWNET);
    // Saved at once, since close may overwrite errno before the message is built.
    int error = errno;
    close(fd);
    return rc == 0 ? std::string() : "cannot enter " + path + ": " + std::strerror(error);
}

// Two paths name the same namespace when inode and device both match; an inode number alone is
// unique only within its file system.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// Whether the namespace has loopback interfaces only: nothing sent there leaves it.
bool LoopbackOnly()
{
    struct if_nameindex* interfaces = if_nameindex();
    // Whatever cannot be determined counts as "not loopback only", so a failure here leads to
    // refusal.
    if (!interfaces) return false;
    bool loopbackOnly = true;
    int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The array ends with an entry whose index is 0 and whose name is null.
    for (struct if_nameindex* i = interfaces; i->if_index != 0 && i->if_name; ++i) {
        ifreq request{};
        // The request is zeroed, so copying at most IFNAMSIZ - 1 characters leaves a terminator.
        std::strncpy(request.ifr_name, i->if_name, IFNAMSIZ - 1);
        if (probe < 0 || ioctl(probe, SIOCGIFFLAGS, &request) != 0 || !(request.ifr_flags & IFF_LOOPBACK))
            loopbackOnly = false;
    }
    if (probe >= 0) close(probe);
    if_freenameindex(interfaces);
    return loopbackOnly;
}

// Whether the namespace is one that the lab made (named nfu-... under /run/netns).
bool IsLabNamespace(const struct stat& mine)
{
    DIR* dir = opendir("/run/netns");
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        struct stat named {};
        std::string path = std::string("/run/netns/") + entry->d_name;
        // The thread's namespace carries no name of its own, so it is recognised by comparing it
        // with the file behind each lab name.
        if (std::strncmp(entry->d_name, "nfu-", 4) == 0 && stat(path.c_str(), &named) == 0 && SameFile(mine, named))
            found = true;
    }
    closedir(dir);
    return found;
}

// Datagrams must never reach a real network: the simulator runs only in a namespace that the lab
// made, or in one with loopback alone (as under scripts/isolated).
std::string CheckSafeNamespace()
{
    struct stat mine {}, machine {};
    // thread-self, not self: setns moved this thread only, and /proc/self would show the main
    // thread's namespace.
    if (stat("/proc/thread-self/ns/net", &mine) != 0)
        return std::string("cannot read this thread's network namespace: ") + std::strerror(errno);
    bool machineKnown = stat("/proc/1/ns/net", &machine) == 0;
    // Comes before the loopback test, so the machine's own namespace is refused even when it has
    // no other interface. If process 1 cannot be inspected, the tests below decide alone.
    if (machineKnown && SameFile(mine, machine)) return "refusing to run in the machine's own network namespace";
    if (LoopbackOnly() || IsLabNamespace(mine)) return std::string();
    return "refusing to run here: this network namespace is neither a lab namespace (nfu-... under "
           "/run/netns; see scripts/lab and --netns) nor one with loopback alone";
}

// Removing the first address of a subnet would take the other devices' addresses of that subnet
// with it, unless the kernel promotes them (a device moving away must not silence its neighbours).
void KeepSecondariesOn(const std::string& interfaceName)
{
    std::string path = "/proc/sys/net/ipv4/conf/" + interfaceName + "/promote_secondaries";
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // Best effort: where the setting cannot be opened or written, setup goes on without it.
    if (fd < 0) return;
    ssize_t ignored = write(fd, "1", 1);
    (void)ignored;
    close(fd);
}

}  // namespace

// A reply to send, or (wake) a device to wake for what it held back; its replies go to `to`.
struct Simulator::Scheduled {
    // On the scale of NowMs.
    double dueMs;
    // Breaks ties between equal due times, so those items leave in the order in which they were
    // queued.
    uint64_t sequence;
    uint32_t from;
    uint32_t to;
    uint16_t port;
    Bytes data;
    bool wake = false;
    size_t device = 0;
    // Handed back to the device as it came, to tell it which held request is meant.
    uint64_t token = 0;
    bool operator>(const Scheduled& other) const
    {
        // "Greater" means later, so with std::greater the queue's top is the earliest item. Of two
        // items due at 5.0 with sequences 3 and 4, number 3 goes first.
        return dueMs != other.dueMs ? dueMs > other.dueMs : sequence > other.sequence;
    }
};

// devices, interfaceIndex and ownsAddress run in parallel: the same index means the same device in
// all three, and queued wake-ups refer to it too. Devices are neither added nor removed after
// construction, so an index stays valid.
struct Simulator::Shared {
    SimulatorOptions options;
    std::vector<Device> devices;
    std::vector<int> interfaceIndex;  // per device; 0: any
    std::vector<bool> ownsAddress;    // per device: we added its address
    // Keys are in host byte order, as are the addresses in the log and the queue.
    std::unordered_map<uint32_t, size_t> byAddress;
    std::priority_queue<Scheduled, std::vector<Scheduled>, std::greater<Scheduled>> queue;
    uint64_t sequence = 0;
    std::vector<LogEntry> log;
    mutable std::mutex mutex;
    mutable std::condition_variable logGrew;
    std::mt19937 random;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int socket = -1;
    int wake = -1;
    // Atomic because RequestStop sets it without the lock.
    std::atomic<bool> stop{false};
    // Created on first use, after the namespace has been entered.
    std::unique_ptr<AddressManager> addresses;
    // Reused for each read; only the loop's thread touches it.
    Bytes buffer = Bytes(kReceiveBuffer);
};

// Opens no network socket and touches no address; that waits for Setup, which may run on another
// thread.
Simulator::Simulator(SimulatorOptions options) : m_Shared(new Shared)
{
    m_Shared->options = std::move(options);
    m_Shared->random.seed(m_Shared->options.seed);
    for (const DeviceConfig& config : m_Shared->options.devices)
        m_Shared->devices.emplace_back(config, m_Shared->options.strict);
    m_Shared->interfaceIndex.assign(m_Shared->devices.size(), 0);
    m_Shared->ownsAddress.assign(m_Shared->devices.size(), false);
    // Exists from construction on, so RequestStop has something to write to before the loop
    // starts. Non-blocking, so neither a signal handler nor the loop can hang on it.
    m_Shared->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    RebuildAddressIndex();
}

// The thread has to be joined before the eventfd is closed and Shared is freed, because the loop
// uses both.
Simulator::~Simulator()
{
    Stop();
    if (m_Shared->wake >= 0) close(m_Shared->wake);
}

// Needs no lock: start does not change after construction. The steady clock keeps delays right
// when the wall clock is set.
double Simulator::NowMs() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_Shared->start).count();
}

void Simulator::RebuildAddressIndex()
{
    m_Shared->byAddress.clear();
    // emplace keeps an existing entry, so when devices share an address the one with the lowest
    // index gets its unicast datagrams.
    for (size_t i = 0; i < m_Shared->devices.size(); ++i)
        m_Shared->byAddress.emplace(m_Shared->devices[i].Config().address, i);
}

// On failure it leaves what it has done so far; both callers run Teardown afterwards in either
// case. The order matters: enter the namespace, check it, then open the socket.
bool Simulator::Setup(std::string* error)
{
    Shared& s = *m_Shared;
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!s.options.networkNamespace.empty()) {
        std::string entered = EnterNamespace(s.options.networkNamespace);
        if (!entered.empty()) return fail(entered);
    }
    // Checked even when no namespace was named, since the thread may have been started in any.
    std::string unsafe = CheckSafeNamespace();
    if (!unsafe.empty()) return fail(unsafe);

    // A socket belongs to the namespace in which it is created, so this must follow the move
    // above.
    s.socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s.socket < 0) return fail(std::string("socket: ") + std::strerror(errno));
    int on = 1, size = kSocketBuffer;
    setsockopt(s.socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Makes each received message carry its destination address and interface, on which Targets
    // depends.
    setsockopt(s.socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // The FORCE variant may exceed the system's limit but needs a privilege; without it the plain
    // option gets as much as the limit allows.
    if (setsockopt(s.socket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(s.socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (setsockopt(s.socket, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
        setsockopt(s.socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(s.options.port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s.socket, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
        return fail("cannot bind 0.0.0.0:" + std::to_string(s.options.port) + ": " + std::strerror(errno));

    // Other threads may already be reading device state while addresses are being set up.
    std::lock_guard<std::mutex> lock(s.mutex);
    for (size_t i = 0; i < s.devices.size(); ++i) {
        const DeviceConfig& c = s.devices[i].Config();
        // Such a device keeps interface index 0: it hears broadcasts from any interface, and its
        // address is left alone.
        if (c.interfaceName.empty()) continue;
        s.interfaceIndex[i] = int(if_nametoindex(c.interfaceName.c_str()));
        if (s.interfaceIndex[i] == 0) return fail("no interface " + c.interfaceName + " here");
        if (!s.options.manageAddresses) continue;
        if (!s.addresses) s.addresses = std::make_unique<AddressManager>();
        // Done before the address is added, so the setting already holds when a device later moves
        // away.
        KeepSecondariesOn(c.interfaceName);
        bool existed = false;
        std::string added = s.addresses->Add(s.interfaceIndex[i], c.address, c.prefix, &existed);
        if (!added.empty()) return fail("cannot add " + Dotted(c.address) + " to " + c.interfaceName + ": " + added);
        // An address that was there before is not ours, and Teardown leaves it in place.
        s.ownsAddress[i] = !existed;
    }
    return true;
}

// Also works after a Setup that stopped half way: ownsAddress marks only addresses that were
// added, and socket is -1 until opened.
void Simulator::Teardown()
{
    Shared& s = *m_Shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    // Last added first: the first address of a subnet goes after the others, so no removal promotes
    // a secondary address (the kernel then re-adds the routes of every other address of the
    // subnet): ten thousand addresses took half a minute in order, under a second backwards.
    for (size_t i = s.devices.size(); i-- > 0;) {
        if (!s.ownsAddress[i] || !s.addresses) continue;
        const DeviceConfig& c = s.devices[i].Config();
        s.addresses->Remove(s.interfaceIndex[i], c.address, c.prefix);
        // Cleared so that a later Start begins with no claim on old addresses.
        s.ownsAddress[i] = false;
    }
    if (s.socket >= 0) close(s.socket);
    s.socket = -1;
    if (s.options.logStream) fflush(s.options.logStream);
}

// Setup runs on the new thread so that only that thread changes namespace. The promise carries its
// result back, and this call blocks until then.
bool Simulator::Start(std::string* error)
{
    // A thread that has not been joined counts as started, even if its loop has ended; Stop makes
    // a new start possible.
    if (m_Thread.joinable()) return true;
    // Reset before the thread exists, so a stop requested from here on is not lost.
    m_Shared->stop = false;
    std::promise<std::string> ready;
    std::future<std::string> result = ready.get_future();
    m_Thread = std::thread([this, &ready] {
        std::string why;
        bool ok = Setup(&why);
        // An empty text stands for success, so each failure in Setup has to give a reason.
        ready.set_value(why);
        if (ok) Loop();
        Teardown();
    });
    std::string why = result.get();
    if (why.empty()) return true;
    // Waits for Teardown and leaves the object ready for another Start.
    m_Thread.join();
    if (error) *error = why;
    return false;
}

// The calling thread stays in the namespace afterwards. Unlike Start, this does not clear stop, so
// a stop requested during Setup or earlier ends the loop at once.
bool Simulator::Run(std::string* error)
{
    bool ok = Setup(error);
    if (ok) Loop();
    Teardown();
    return ok;
}

void Simulator::RequestStop()
{
    // The flag goes first: a loop woken by the write must find it set. An atomic store and write()
    // are all a signal handler may need here, hence no lock.
    m_Shared->stop = true;
    // An eventfd takes exactly eight bytes and adds them to its counter.
    uint64_t one = 1;
    ssize_t ignored = write(m_Shared->wake, &one, sizeof one);
    (void)ignored;
}

// Joins the thread made by Start. When the loop runs inside Run on another thread, this only asks
// and returns without waiting.
void Simulator::Stop()
{
    RequestStop();
    if (m_Thread.joinable()) m_Thread.join();
}

void Simulator::Loop()
{
    Shared& s = *m_Shared;
    while (!s.stop) {
        // Negative means no time limit: with an empty queue only a datagram or a stop request can
        // bring work.
        double wait = -1;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.queue.empty()) wait = std::max(0.0, s.queue.top().dueMs - NowMs());
            // Flushes just before the loop may sleep, so the stream is current when idle without a
            // flush for each line under load.
            if (wait != 0 && s.options.logStream) fflush(s.options.logStream);
        }
        pollfd fds[2] = {{s.socket, POLLIN, 0}, {s.wake, POLLIN, 0}};
        // Splits milliseconds into seconds and nanoseconds: 1234.5 becomes 1 s and 234500000 ns.
        // poll would take whole milliseconds only and blur short delays.
        timespec timeout{time_t(wait / 1000), long(std::fmod(wait, 1000.0) * 1e6)};
        // After a signal both revents are still 0, so the pass reads nothing and returns to the
        // stop test.
        if (ppoll(fds, 2, wait < 0 ? nullptr : &timeout, nullptr) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // Resets the counter; otherwise the next poll would return at once.
            ssize_t ignored = read(s.wake, &count, sizeof count);
            (void)ignored;
        }
        // Take what is waiting, a bounded number at a time so that due replies are not held up.
        for (int i = 0; i < 64 && (fds[0].revents & POLLIN); ++i) {
            sockaddr_in source{};
            char control[CMSG_SPACE(sizeof(in_pktinfo))];
            iovec io{s.buffer.data(), s.buffer.size()};
            msghdr message{};
            message.msg_name = &source;
            message.msg_namelen = sizeof source;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            // The poll reported readiness once but up to 64 reads follow, so each must return
            // instead of blocking when the socket is empty.
            ssize_t n = recvmsg(s.socket, &message, MSG_DONTWAIT);
            if (n < 0) break;
            uint32_t destination = 0;
            int ifindex = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
                in_pktinfo info;
                // Copied out because the control buffer gives no alignment guarantee for the
                // structure.
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                // ipi_addr is the destination in the datagram's header, so a broadcast address
                // shows up here as such.
                destination = ntohl(info.ipi_addr.s_addr);
                ifindex = info.ipi_ifindex;
            }
            // Takes the n bytes received only. An empty datagram is legal and gives an empty
            // vector, which is later dropped for its header.
            Bytes data(s.buffer.begin(), s.buffer.begin() + n);
            // Taken anew for each datagram, so other threads get a turn between reads.
            std::lock_guard<std::mutex> lock(s.mutex);
            OnDatagram(data, ntohl(source.sin_addr.s_addr), ntohs(source.sin_port), destination, ifindex);
            // An immediate answer goes out before the next read: the peer waits for it.
            SendDue();
        }
        // Serves the passes in which the timeout ran out and nothing was received.
        std::lock_guard<std::mutex> lock(s.mutex);
        SendDue();
    }
}

// Returns device indices, or none when nobody is addressed.
std::vector<size_t> Simulator::Targets(uint32_t destination, int ifindex) const
{
    const Shared& s = *m_Shared;
    std::vector<size_t> targets;
    if (destination != 0xFFFFFFFFu) {
        auto it = s.byAddress.find(destination);
        // An exact address wins over a directed broadcast and is not tied to the interface the
        // datagram came in on.
        if (it != s.byAddress.end()) return {it->second};
    }
    for (size_t i = 0; i < s.devices.size(); ++i) {
        if (s.interfaceIndex[i] != 0 && s.interfaceIndex[i] != ifindex) continue;
        const DeviceConfig& c = s.devices[i].Config();
        if (destination == 0xFFFFFFFFu || BroadcastOf(c.address, c.prefix) == destination) targets.push_back(i);
    }
    return targets;
}

// The datagram is logged before it is checked, so malformed and unanswered ones appear in the log
// too, followed by an event with the reason.
void Simulator::OnDatagram(const Bytes& data, uint32_t source, uint16_t sourcePort, uint32_t destination,
                           int ifindex)
{
    LogEntry entry;
    entry.timeMs = NowMs();
    entry.kind = LogEntry::Kind::Received;
    entry.peer = source;
    entry.peerPort = sourcePort;
    entry.local = destination;
    entry.data = data;
    Append(std::move(entry));

    std::string problem = RequestProblem(data);
    if (!problem.empty()) return Event(destination, "dropped: " + problem);
    std::vector<size_t> targets = Targets(destination, ifindex);
    if (targets.empty()) return Event(destination, "no device here");
    // One target is not proof of unicast, since a broadcast may reach just one device; the address
    // has to match as well.
    bool unicast = targets.size() == 1 && m_Shared->devices[targets[0]].Config().address == destination;
    // The targets were fixed beforehand, so a device that moves while handling this datagram does
    // not change who else receives it.
    for (size_t index : targets) Deliver(index, data, source, sourcePort, unicast);
}

void Simulator::Deliver(size_t index, const Bytes& data, uint32_t source, uint16_t sourcePort, bool unicast)
{
    Shared& s = *m_Shared;
    Device& device = s.devices[index];
    // Address and prefix are copied before Handle, which may change them; ApplyMove needs the old
    // pair to remove the old address.
    uint32_t from = device.Config().address;
    int fromPrefix = device.Config().prefix;
    double now = NowMs();
    Outcome out;
    device.Handle(Request{data, source, sourcePort, unicast, now}, s.random, out);
    uint16_t replyPort = s.options.strict ? s.options.port : sourcePort;
    // Comes before ApplyMove, so the device's events are logged under the old address, ahead of
    // the move itself.
    Schedule(index, from, now, out, source, replyPort);
    if (out.moved) ApplyMove(index, out.movedFrom, fromPrefix);
}

// Delays count from nowMs, the moment of handling: a request handled at 100 with a delay of 25 is
// due at 125.
void Simulator::Schedule(size_t index, uint32_t from, double nowMs, Outcome& out, uint32_t to, uint16_t port)
{
    Shared& s = *m_Shared;
    for (const std::string& text : out.events) Event(from, text);
    for (Reply& reply : out.replies)
        s.queue.push(Scheduled{nowMs + reply.delayMs, s.sequence++, from, to, port, std::move(reply.data)});
    // Carries the requester's address and port along, because the device's later answer has to go
    // there.
    for (const Wakeup& wakeup : out.wakeups)
        s.queue.push(Scheduled{nowMs + wakeup.delayMs, s.sequence++, from, to, port, Bytes(), true, index, wakeup.token});
}

// The address is read now rather than taken from the item, since the device may have moved while
// it held the request.
void Simulator::Wake(const Scheduled& item)
{
    Shared& s = *m_Shared;
    Device& device = s.devices[item.device];
    double now = NowMs();
    Outcome out;
    device.Wake(item.token, now, s.random, out);
    Schedule(item.device, device.Config().address, now, out, item.to, item.port);
}

// The device's configuration already holds the new address; from and fromPrefix describe the old
// one.
void Simulator::ApplyMove(size_t index, uint32_t from, int fromPrefix)
{
    Shared& s = *m_Shared;
    const DeviceConfig& c = s.devices[index].Config();
    // Must come first: unicast lookup depends on it in either branch, and the test for
    // oldStillUsed below reads the rebuilt index.
    RebuildAddressIndex();
    if (!s.options.manageAddresses || s.interfaceIndex[index] == 0) {
        Event(c.address, "now answers from " + Dotted(c.address) + " (its address is not managed here)");
        return;
    }
    if (!s.addresses) s.addresses = std::make_unique<AddressManager>();
    bool existed = false;
    std::string added = s.addresses->Add(s.interfaceIndex[index], c.address, c.prefix, &existed);
    // A failure is only logged: the device keeps its new configuration.
    if (!added.empty()) Event(c.address, "cannot add the new address: " + added);
    // Another device may be configured with the same address, and removing it would silence that
    // one.
    bool oldStillUsed = s.byAddress.count(from) != 0;
    if (s.ownsAddress[index] && !oldStillUsed) s.addresses->Remove(s.interfaceIndex[index], from, fromPrefix);
    s.ownsAddress[index] = added.empty() && !existed;
    Event(c.address, "moved from " + Dotted(from) + " to " + Dotted(c.address) + "/" + std::to_string(c.prefix));
}

void Simulator::SendDue()
{
    Shared& s = *m_Shared;
    // The clock is read again on each turn, so items that fall due while others are being sent go
    // out in the same call.
    while (!s.queue.empty() && s.queue.top().dueMs <= NowMs()) {
        // top() is const, but moving out is fine here: the ordering uses dueMs and sequence, which
        // a move leaves intact, and pop follows at once.
        Scheduled item = std::move(const_cast<Scheduled&>(s.queue.top()));
        s.queue.pop();
        if (item.wake) {
            Wake(item);  // what it answers now is due at once: this loop sends it
            continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(item.port);
        to.sin_addr.s_addr = htonl(item.to);
        // The reply leaves from the device's own address.
        char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        iovec io{item.data.data(), item.data.size()};
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        // ipi_spec_dst sets the source address of this one datagram; the interface index stays 0,
        // which leaves the route to the kernel.
        info.ipi_spec_dst.s_addr = htonl(item.from);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        // A failed send is logged as an event and not retried.
        if (sendmsg(s.socket, &message, 0) < 0) {
            Event(item.from, "cannot send " + OpcodeName(OpcodeOf(item.data)) + " to " + Dotted(item.to) + ": " +
                                 std::strerror(errno));
            continue;
        }
        LogEntry entry;
        entry.timeMs = NowMs();
        entry.kind = LogEntry::Kind::Sent;
        entry.peer = item.to;
        entry.peerPort = item.port;
        entry.local = item.from;
        // Moved only after the send, since the failure message above still reads the opcode from
        // the data.
        entry.data = std::move(item.data);
        Append(std::move(entry));
    }
}

void Simulator::Append(LogEntry entry)
{
    Shared& s = *m_Shared;
    LogLevel level = s.options.streamLevel;
    // Datagrams streams every entry, Events only events, None nothing. The stream level does not
    // affect what is kept in memory.
    bool stream = s.options.logStream &&
                  (level == LogLevel::Datagrams || (level == LogLevel::Events && entry.kind == LogEntry::Kind::Event));
    if (stream) std::fprintf(s.options.logStream, "%s\n", FormatLogEntry(entry).c_str());
    if (s.options.keepLog) {
        // Last use of the entry: it is moved away, so formatting has to come first.
        s.log.push_back(std::move(entry));
        s.logGrew.notify_all();
    }
}

// device is an address, not an index; for a dropped datagram it is the address that was written
// to. The kind stays at its default, Event.
void Simulator::Event(uint32_t device, const std::string& text)
{
    LogEntry entry;
    entry.timeMs = NowMs();
    entry.local = device;
    entry.text = text;
    Append(std::move(entry));
}

// No lock: the number of devices is fixed at construction.
size_t Simulator::DeviceCount() const { return m_Shared->devices.size(); }

// SendDue holds the lock from taking an item until it is sent, so an item in progress is not
// missed here.
size_t Simulator::ScheduledCount() const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->queue.size();
}

DeviceConfig Simulator::DeviceState(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    // at() throws std::out_of_range for a bad index; the accessors below do the same.
    Device& device = m_Shared->devices.at(index);
    // Run before the copy so that the result reflects the present time, not the last datagram.
    device.Refresh(NowMs());
    return device.Config();
}

Phase Simulator::DevicePhase(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    Device& device = m_Shared->devices.at(index);
    device.Refresh(NowMs());
    return device.CurrentPhase();
}

std::vector<FlashRecord> Simulator::Flashes(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->devices.at(index).Flashes();
}

Bytes Simulator::StoredImage(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->devices.at(index).StoredImage();
}

std::vector<IdentifyRecord> Simulator::Identifies(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->devices.at(index).Identifies();
}

DisplayPicture Simulator::Picture(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->devices.at(index).Picture();
}

// Follows moves, as the index is rebuilt after each. For a shared address it gives the lowest
// device index.
int Simulator::FindDevice(uint32_t address) const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    auto it = m_Shared->byAddress.find(address);
    return it == m_Shared->byAddress.end() ? -1 : int(it->second);
}

void Simulator::SetFaults(size_t index, const Faults& faults)
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    m_Shared->devices.at(index).SetFaults(faults);
}

// One lock for the whole pass, so no datagram is handled while only some devices have the new
// faults.
void Simulator::SetFaultsOfAll(const Faults& faults)
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    for (Device& device : m_Shared->devices) device.SetFaults(faults);
}

std::vector<LogEntry> Simulator::Log() const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->log;
}

// Includes datagrams that were then dropped. Opcode 0 also matches those shorter than 6 bytes.
std::vector<LogEntry> Simulator::Received(uint16_t opcode) const
{
    std::vector<LogEntry> found;
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    for (const LogEntry& e : m_Shared->log)
        if (e.kind == LogEntry::Kind::Received && e.Opcode() == opcode) found.push_back(e);
    return found;
}

// Holds only what the kernel accepted; failed sends are found among the events.
std::vector<LogEntry> Simulator::Sent(uint16_t opcode) const
{
    std::vector<LogEntry> found;
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    for (const LogEntry& e : m_Shared->log)
        if (e.kind == LogEntry::Kind::Sent && e.Opcode() == opcode) found.push_back(e);
    return found;
}

std::vector<std::string> Simulator::Events() const
{
    std::vector<std::string> found;
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    for (const LogEntry& e : m_Shared->log)
        if (e.kind == LogEntry::Kind::Event) found.push_back(Dotted(e.local) + " " + e.text);
    return found;
}

// Leaves the queue alone, so replies scheduled earlier still show up in the log afterwards.
void Simulator::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    m_Shared->log.clear();
}

bool Simulator::WaitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Called without the lock, because done typically uses accessors that take the same
        // non-recursive mutex.
        if (done()) return true;
        // Asks once more at the deadline, so a condition that came true since the last test still
        // counts.
        if (std::chrono::steady_clock::now() >= end) return done();
        std::unique_lock<std::mutex> lock(m_Shared->mutex);
        // The limit covers a notification that falls between the test and the wait, conditions
        // that do not show in the log, and a simulator that keeps no log.
        m_Shared->logGrew.wait_for(lock, std::chrono::milliseconds(20));
    }
}

}  // namespace devsim
