// The current user's registry on Windows, through advapi32. The system checks the handle's
// rights and stores the values; we refuse, before it sees them, the calls that the Linux
// backend refuses too, so that the settings store meets the same answers on both.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/registry_arguments.h"
#include "platform/registry.h"
#include "platform/win_types.h"

namespace zephra::platform {

struct RegKeyObject {
    HKEY key;
    std::uint32_t access;  // only to answer alike for a call refused before the system sees it
};

namespace {

RegStatus Status(LSTATUS status) {
    return static_cast<RegStatus>(status);
}

// The key the last failed open of this thread was for, to name it in DescribeRegistryFailure.
thread_local RegStatus lastOpenFailure = kErrorSuccess;
thread_local std::string lastOpenFailureKey;

}  // namespace

RegStatus OpenRegistryKey(RegRoot root, const char* subkey, std::uint32_t access, RegKey* key) {
    if (const RegStatus refused = CheckOpenArguments(root, subkey, key); refused != kErrorSuccess) {
        return refused;
    }
    HKEY opened = nullptr;
    const LSTATUS status =
        RegCreateKeyExA(HKEY_CURRENT_USER, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                        nullptr, &opened, nullptr);
    if (status != ERROR_SUCCESS) {
        lastOpenFailure = Status(status);
        lastOpenFailureKey = std::string("HKEY_CURRENT_USER\\") + subkey;
        return Status(status);
    }
    *key = new RegKeyObject{opened, access};
    return kErrorSuccess;
}

RegStatus QueryRegistryValue(RegKey key, const char* name, std::uint32_t* type, void* data,
                             std::uint32_t* size) {
    if (key == nullptr) {
        return kErrorInvalidHandle;
    }
    if (data != nullptr && size == nullptr) {
        return (key->access & kKeyQueryValue) == 0 ? kErrorAccessDenied : kErrorInvalidParameter;
    }
    DWORD storedType = 0;
    DWORD length = size == nullptr ? 0 : *size;
    // The system leaves the buffer undefined when the data do not fit; ours must stay as it was,
    // so the data come into a buffer of our own and are copied only when they fit.
    // At least one byte, so that a buffer of size 0 is still asked for data, not only the size.
    std::vector<BYTE> own(data == nullptr ? 0 : std::max<DWORD>(length, 1));
    const LSTATUS status = RegQueryValueExA(key->key, name, nullptr, &storedType,
                                            data == nullptr ? nullptr : own.data(),
                                            size == nullptr ? nullptr : &length);
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
        return Status(status);
    }
    if (type != nullptr) {
        *type = static_cast<std::uint32_t>(storedType);
    }
    if (size != nullptr) {
        if (status == ERROR_SUCCESS && data != nullptr && length > 0) {
            std::memcpy(data, own.data(), length);
        }
        *size = static_cast<std::uint32_t>(length);
    }
    return Status(status);
}

RegStatus SetRegistryValue(RegKey key, const char* name, std::uint32_t type, const void* data,
                           std::uint32_t size) {
    if (key == nullptr) {
        return kErrorInvalidHandle;
    }
    const bool valid = name != nullptr && (data != nullptr || size == 0) &&
                       ((type == kRegDword && size == 4) || type == kRegSz);
    if (!valid) {
        // The file keeps named numbers of 4 bytes and texts only; so do we.
        return (key->access & kKeySetValue) == 0 ? kErrorAccessDenied : kErrorInvalidParameter;
    }
    if (type == kRegDword) {
        return Status(
            RegSetValueExA(key->key, name, 0, REG_DWORD, static_cast<const BYTE*>(data), 4));
    }
    // The text up to its first zero byte, or all of it, and always one zero after it.
    const auto* text = static_cast<const char*>(data);
    const void* zero = text == nullptr ? nullptr : std::memchr(text, 0, size);
    const std::size_t length =
        zero == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(zero) - text);
    std::vector<BYTE> stored(length + 1, 0);
    if (length > 0) {
        std::memcpy(stored.data(), text, length);
    }
    return Status(RegSetValueExA(key->key, name, 0, REG_SZ, stored.data(),
                                 static_cast<DWORD>(stored.size())));
}

RegStatus CloseRegistryKey(RegKey key) {
    if (key == nullptr) {
        return kErrorInvalidHandle;
    }
    const LSTATUS status = RegCloseKey(key->key);
    delete key;
    return Status(status);
}

std::string DescribeRegistryFailure(RegStatus status) {
    char text[256] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(status), 0, text, sizeof text, nullptr);
    std::string_view said(text, length);
    while (!said.empty() && (said.back() == '\r' || said.back() == '\n' || said.back() == ' ')) {
        said.remove_suffix(1);
    }
    std::string described = said.empty() ? "error " + std::to_string(status) : std::string(said);
    if (status == lastOpenFailure && !lastOpenFailureKey.empty()) {
        described = lastOpenFailureKey + ": " + described;
    }
    return described;
}

}  // namespace zephra::platform
