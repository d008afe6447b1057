// The registry of the double: one key in memory, empty at start, so the settings keep their
// defaults unless a test stores values first.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "double_state.h"
#include "platform/registry.h"

namespace zephra::platform {

// The single key behind all handles, with a mutex of its own. Each value name maps to its type and
// raw bytes; names are compared exactly, upper and lower case apart.
struct RegKeyObject {
    std::mutex mutex;
    std::map<std::string, std::pair<std::uint32_t, std::vector<char>>> values;
    RegStatus failWrites = kErrorSuccess;
};

namespace {

RegKeyObject& TheKey() {
    static RegKeyObject* key = new RegKeyObject;
    return *key;
}

}  // namespace

// Root and subkey are ignored, so all opens share the same values. On refusal the handle stays
// null.
RegStatus OpenRegistryKey(RegRoot /*root*/, const char* /*subkey*/, std::uint32_t access,
                          RegKey* key) {
    *key = nullptr;
    RegKeyObject& theKey = TheKey();
    {
        std::lock_guard lock(theKey.mutex);
        // Checked at opening only: reads still open, and a handle opened earlier can still write.
        if ((access & kKeySetValue) != 0 && theKey.failWrites != kErrorSuccess) {
            // Takes the record's mutex while the key's is held, so no code may lock the two in the
            // opposite order.
            test::detail::Record("registry open for writing refused");
            return theKey.failWrites;
        }
    }
    *key = &theKey;
    return kErrorSuccess;
}

RegStatus QueryRegistryValue(RegKey key, const char* name, std::uint32_t* type, void* data,
                             std::uint32_t* size) {
    std::lock_guard lock(key->mutex);
    const auto found = key->values.find(name);
    // A missing name leaves the caller's type and size unchanged.
    if (found == key->values.end()) {
        return kErrorFileNotFound;
    }
    const std::vector<char>& bytes = found->second.second;
    if (type != nullptr) {
        *type = found->second.first;
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // Null data asks for the size alone.
    if (data != nullptr) {
        // A 5-byte value and a 3-byte buffer give kErrorMoreData with size set to 5; nothing is
        // copied, though the type is already filled in.
        if (length > *size) {
            *size = length;
            return kErrorMoreData;
        }
        std::memcpy(data, bytes.data(), bytes.size());
    }
    *size = length;
    return kErrorSuccess;
}

RegStatus SetRegistryValue(RegKey key, const char* name, std::uint32_t type, const void* data,
                           std::uint32_t size) {
    const char* begin = static_cast<const char*>(data);
    std::vector<char> bytes(begin, begin + size);
    // Text is stored up to its first zero byte, with exactly one zero after it: "abc" passed with
    // size 3 takes 4 bytes, and "ab", zero, "cd" with size 5 is kept as "ab" and a zero, 3 bytes.
    if (type == kRegSz) {
        bytes.assign(begin, begin + strnlen(begin, size));
        bytes.push_back('\0');
    }
    {
        std::lock_guard lock(key->mutex);
        key->values[name] = {type, std::move(bytes)};
    }
    test::detail::Record(std::string("registry set ") + name);
    return kErrorSuccess;
}

RegStatus CloseRegistryKey(RegKey /*key*/) {
    // Nothing to release: the key object outlives its handles.
    return kErrorSuccess;
}

std::string DescribeRegistryFailure(RegStatus status) {
    return "the double's registry refuses (error " + std::to_string(status) + ")";
}

}  // namespace zephra::platform

namespace zephra::test {

void ClearRegistry() {
    platform::RegKeyObject& key = platform::TheKey();
    std::lock_guard lock(key.mutex);
    key.values.clear();
    key.failWrites = platform::kErrorSuccess;
}

void FailRegistryWrites(std::int32_t status) {
    platform::RegKeyObject& key = platform::TheKey();
    std::lock_guard lock(key.mutex);
    key.failWrites = status;
}

}  // namespace zephra::test
