/*
 * Gives the calling process its own network and mounts, then binds a resolver file over
 * /etc/resolv.conf and takes port 53 on loopback. The order counts: the namespaces come first, so
 * that neither the mount nor the port reaches the rest of the machine.
 */
#include "silent_name_server.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>

namespace zephra::test {

bool EnterWorldWithSilentNameServer(const std::filesystem::path& folder,
                                    const std::string& resolverOptions) {
    // Marking the whole tree private keeps the bind mount below from propagating back to the
    // mounts the process came from.
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    const int control = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq loopback{};
    std::strcpy(loopback.ifr_name, "lo");
    if (ioctl(control, SIOCGIFFLAGS, &loopback) != 0) {
        return false;
    }
    // Loopback starts down in a new network namespace; IFF_UP is added to the flags just read, so
    // the others stay.
    loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
    const auto resolvConf = folder / "resolv.conf";
    std::ofstream(resolvConf) << "nameserver 127.0.0.1\noptions " << resolverOptions << "\n";
    if (ioctl(control, SIOCSIFFLAGS, &loopback) != 0 ||
        mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        return false;
    }
    // Bound and never read: the questions arrive and no answer ever leaves. The socket stays
    // open for the rest of the process.
    const int nameServer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return bind(nameServer, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace zephra::test
