// What the contract suite of the settings store and the registry calls under it
// (settings_contract_test.cpp) asks of a backend: an empty store of the test's own, and a way
// to see and seed its values other than the store's own. Each backend's test program defines
// these, once.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "platform/registry.h"

namespace zephra::testing {

// A value as the backend holds it: its type and its bytes.
struct RawValue {
    std::uint32_t type;
    std::string data;
    bool operator==(const RawValue&) const = default;
};

inline void PrintTo(const RawValue& value, std::ostream* out) {
    *out << "type " << value.type << " " << ::testing::PrintToString(value.data);
}

inline RawValue Dword(std::uint32_t number) {
    std::string data(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    }
    return {platform::kRegDword, data};
}

inline RawValue Sz(const std::string& text) {
    return {platform::kRegSz, text + '\0'};
}

class SettingsBackend {
  public:
    virtual ~SettingsBackend() = default;

    // Whether the settings key exists.
    virtual bool KeyExists() const = 0;
    // Every value of the settings key, read beneath the store.
    virtual std::map<std::string, RawValue> StoredValues() const = 0;
    // Puts a value in the settings key as a person or another program might have, of any type;
    // false, storing nothing, when the backend has no way to hold a value of that type.
    virtual bool Store(const char* name, const RawValue& value) = 0;
};

// An empty store of the test's own, gone with it: no settings key yet, nor the registry tests'.
std::unique_ptr<SettingsBackend> StartSettingsBackend();

// The key the registry calls' tests may fill as they like.
extern const char* const kRegistryTestKey;

}  // namespace zephra::testing
