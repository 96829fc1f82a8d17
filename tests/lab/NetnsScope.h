// Moves the calling thread into a network namespace for the lifetime of the
// object, and back again afterwards: a named one (a lab's), or a fresh one
// with only its loopback interface, brought up. Sockets keep the namespace
// they were created in, so an endpoint created inside the scope binds and
// broadcasts there even after the scope ends; commands started meanwhile run
// there too. The one namespace helper of the tests.
#pragma once

#include <string>

namespace nfulab {

struct FreshNetns {};

class NetnsScope {
public:
    // `name` is a name under /run/netns (as `ip netns` uses) or an absolute path.
    explicit NetnsScope(const std::string& name);
    // A fresh namespace of this thread's own, with loopback alone (up). Not Ok() without the
    // right to make one.
    explicit NetnsScope(FreshNetns);
    ~NetnsScope();
    NetnsScope(const NetnsScope&) = delete;
    NetnsScope& operator=(const NetnsScope&) = delete;

    bool Ok() const { return m_Entered && m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

private:
    int m_Previous = -1;
    bool m_Entered = false;
    std::string m_Error;
};

// The path of a named namespace: "/run/netns/<name>", or the name itself when it is a path.
std::string NetnsPath(const std::string& name);

// Moves the calling thread into the namespace for good (for a thread of its own). Empty on success.
std::string EnterNetns(const std::string& name);

}  // namespace nfulab
