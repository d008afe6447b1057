// The current user's registry, as the settings store uses it: open or create a key, query a
// value into the caller's buffer, set a value, close. Results are the system's error codes.
// The names avoid those that <windows.h> defines as macros, so that the Windows backend can
// implement this header over advapi32.
#pragma once

#include <cstdint>
#include <string>

namespace zephra::platform {

using RegStatus = std::int32_t;

inline constexpr RegStatus kErrorSuccess = 0;
inline constexpr RegStatus kErrorFileNotFound = 2;  // no such value
inline constexpr RegStatus kErrorAccessDenied = 5;  // the handle was not opened for this
inline constexpr RegStatus kErrorInvalidHandle = 6;
inline constexpr RegStatus kErrorInvalidParameter = 87;
inline constexpr RegStatus kErrorMoreData = 234;     // the data are larger than the buffer
inline constexpr RegStatus kErrorBadDb = 1009;       // the stored key cannot be read as a key
inline constexpr RegStatus kErrorRegistryIo = 1016;  // reading or writing the store failed

// Value types.
inline constexpr std::uint32_t kRegSz = 1;     // a text and one zero byte
inline constexpr std::uint32_t kRegDword = 4;  // 32 bits, little-endian

// Access rights.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;

enum class RegRoot { CurrentUser };

// An open key. Each backend defines the object behind it.
struct RegKeyObject;
using RegKey = RegKeyObject*;

// Opens the key, creating it (and any missing parents) if it does not exist, and stores the
// handle in *key. Subkey parts are separated by backslashes.
RegStatus OpenRegistryKey(RegRoot root, const char* subkey, std::uint32_t access, RegKey* key);

// Copies the data of the value into data, whose capacity *size holds, and sets *size to the
// length of the data. With data null, only *size is set. A missing value gives
// kErrorFileNotFound; data larger than *size give kErrorMoreData and leave the buffer alone.
// type, when not null, receives the stored type.
RegStatus QueryRegistryValue(RegKey key, const char* name, std::uint32_t* type, void* data,
                             std::uint32_t* size);

// Creates or replaces the value. A kRegDword takes exactly 4 bytes; a kRegSz takes the text up
// to its first zero byte (or all of the data if they hold none).
RegStatus SetRegistryValue(RegKey key, const char* name, std::uint32_t type, const void* data,
                           std::uint32_t size);

// Releases the handle. Values set through it are stored by the time this returns, at the latest;
// the result reports whether storing them succeeded.
RegStatus CloseRegistryKey(RegKey key);

// The reason, in the system's words, for a status a call of this thread gave, for a message to
// the user; on Linux it names the settings file and what the system said of it.
std::string DescribeRegistryFailure(RegStatus status);

}  // namespace zephra::platform
