// Walking the message maps: a class's own map first, then its base classes' maps.
#include "platform/afx.h"

namespace zephra::platform {

// The root of the chain: its null base ends the walk in FindEntry, and its single entry with a
// null handler is just the end mark.
const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

namespace {

// The first match wins, so an entry in a derived class's map hides one for the same message
// further down the chain.
const MessageMapEntry* FindEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
    for (; map != nullptr; map = map->base != nullptr ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->handler != nullptr; ++entry) {
            if (entry->message == message &&
                (message != WM_COMMAND || (entry->id == id && entry->code == code))) {
                return entry;
            }
        }
    }
    return nullptr;
}

}  // namespace

bool CCmdTarget::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const UINT id = message == WM_COMMAND ? LOWORD(wParam) : 0;
    const UINT code = message == WM_COMMAND ? HIWORD(wParam) : 0;
    const MessageMapEntry* entry = FindEntry(GetMessageMap(), message, code, id);
    if (entry == nullptr) {
        return false;
    }
    result = entry->handler(*this, wParam, lParam);
    return true;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    LRESULT ignored = 0;
    // Packs the pair the way OnWndMsg unpacks it: code 1 and id 0x0102 become 0x00010102. The
    // masks keep an oversized id from spilling into the code's half.
    return OnWndMsg(WM_COMMAND, static_cast<WPARAM>((code & 0xFFFFu) << 16 | (id & 0xFFFFu)), 0,
                    ignored);
}

}  // namespace zephra::platform
