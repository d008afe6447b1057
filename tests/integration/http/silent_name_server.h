// A world whose name lookups hang: for tests of what an exchange does while its lookup never
// ends. Linux only, in a child process the test forks for it.
#pragma once

#include <filesystem>
#include <string>

namespace zephra::test {

// Moves the calling process into network and mount namespaces of its own with loopback up, and
// points its resolver at a name server on loopback that takes the questions and never answers,
// with the resolver options given (for instance "timeout:5 attempts:2"). The resolver's file is
// written into folder. False when the machine cannot arrange it.
bool EnterWorldWithSilentNameServer(const std::filesystem::path& folder,
                                    const std::string& resolverOptions);

}  // namespace zephra::test
