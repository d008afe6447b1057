/*
 * Shows a popup menu on Wayland through the layer-shell protocol, over a connection of its own.
 * Open binds the globals, puts a transparent one-pixel anchor surface at the wanted point, hangs
 * an xdg popup on it and returns once the first picture is drawn. From then on the owner waits on
 * Descriptor and calls Dispatch, which runs the listeners; they pass pointer and key events to the
 * PopupContent, then repaint or take the popup down. All of them share one State without locks, so
 * calls on one popup must not overlap between threads.
 */
#include "platform/wayland/layer_popup.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "layer_shell-client.h"
#include "xdg_shell-client.h"

namespace zephra::platform::wayland {

namespace {

// Bounds each side of the popup, and also how far from the corner a point that lies on no output
// may place the anchor.
constexpr int kMaxSide = 8192;

// What the compositor says of one output, gathered from separate events. Until a current mode has
// arrived the size is 0 and Holds is false for every point.
struct Output {
    wl_output* output = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int scale = 1;
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;

    // The output's rectangle in the compositor's global space, in logical pixels.
    bool Holds(int px, int py) const {
        // The mode is in physical pixels, so a 3840x2160 output at scale 2 covers 1920x1080
        // logical ones. The max keeps a scale of 0 from dividing.
        int w = width / std::max(scale, 1);
        int h = height / std::max(scale, 1);
        if (transform % 2 == 1) {  // a quarter turn either way
            std::swap(w, h);
        }
        // The right and bottom edges are excluded, so that of two outputs side by side only one
        // holds a point on their border: with x = 1920 and w = 1920, px 1920 to 3839 belong here.
        return w > 0 && h > 0 && px >= x && py >= y && px < x + w && py < y + h;
    }
};

// One of the two pictures in the shared pool. busy is set when the buffer is attached and cleared
// by the compositor's release; in between its pixels must not be written.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;
};

}  // namespace

// All that one popup owns. It is the user data of the listeners, so its address must not change
// while the connection lives; the outer object therefore holds it by unique_ptr.
struct LayerPopup::State {
    explicit State(PopupContent& c) : content(c) {}
    ~State();

    // Not owned: it must outlive the dispatching of events, since the handlers call into it.
    PopupContent& content;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    // Null while there is no usable keymap; OnKey then ignores the keys.
    xkb_state* keys = nullptr;
    std::vector<Output> outputs;

    // The anchor exists because a layer surface can be put at a chosen point of an output, and the
    // popup is then placed relative to it.
    wl_surface* anchor = nullptr;
    zwlr_layer_surface_v1* anchorLayer = nullptr;
    bool anchorConfigured = false;

    wl_surface* surface = nullptr;
    xdg_surface* popupShell = nullptr;
    xdg_popup* popup = nullptr;
    // Set by the first configure. Paint does nothing before that, as a buffer may not be attached
    // to an unconfigured xdg surface.
    bool popupConfigured = false;
    int width = 0;  // the popup's own pixels
    int height = 0;
    int scale = 1;  // the output's pixels to one of those

    // One mapping for the anchor's pixel and both pictures. MAP_FAILED, not null, means there is
    // none.
    void* pool = MAP_FAILED;
    std::size_t poolSize = 0;
    wl_buffer* clear = nullptr;  // the anchor's one transparent pixel
    Buffer buffers[2];
    // A repaint was asked for while both buffers were busy; OnBufferRelease makes up for it.
    bool paintPending = false;

    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;

    // The serial of the latest input event that carried one here, read by Open for the popup's
    // grab. It stays 0 if no such event has come.
    std::uint32_t inputSerial = 0;
    bool pointerInside = false;
    // In the popup's logical pixels, whatever the scale; meaningful only while pointerInside is
    // set.
    int pointerX = -1;
    int pointerY = -1;
    // Once true it stays true: the popup has ended, by a choice, a dismissal, the compositor or a
    // lost connection.
    bool closed = false;

    // Sends what is queued and waits until the compositor has answered it. The listeners run
    // inside this call, so Open looks at the flags they set after it returns.
    bool Roundtrip() { return wl_display_roundtrip(display) >= 0 && !Broken(); }
    bool Broken() const { return wl_display_get_error(display) != 0; }
    bool MakeBuffers();
    void Paint();
    void SetCursor(std::uint32_t serial);
    void TakeDown();
    // The state goes before the keymap it was made from. The unref functions accept null, so this
    // may be called with nothing loaded.
    void DropKeymap() {
        xkb_state_unref(keys);
        keys = nullptr;
        xkb_keymap_unref(keymap);
        keymap = nullptr;
    }
};

namespace {

// Listeners. Each reaches the popup's state through its user data.

void OnPing(void*, xdg_wm_base* shell, std::uint32_t serial) {
    // A client that leaves pings unanswered may be treated as hung by the compositor.
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener = {OnPing};

void OnOutputGeometry(void* data, wl_output* output, std::int32_t x, std::int32_t y, std::int32_t,
                      std::int32_t, std::int32_t, const char*, const char*,
                      std::int32_t transform) {
    // The entry is found by its proxy because the listener is given the State: a pointer to an
    // Output would dangle when the vector grows.
    for (Output& o : static_cast<LayerPopup::State*>(data)->outputs) {
        if (o.output == output) {
            o.x = x;
            o.y = y;
            o.transform = transform;
        }
    }
}
void OnOutputMode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
    // An output may announce several modes; just the one in use gives its size.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) {
        return;
    }
    for (Output& o : static_cast<LayerPopup::State*>(data)->outputs) {
        if (o.output == output) {
            o.width = width;
            o.height = height;
        }
    }
}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void* data, wl_output* output, std::int32_t factor) {
    for (Output& o : static_cast<LayerPopup::State*>(data)->outputs) {
        if (o.output == output) {
            o.scale = factor;
        }
    }
}
void OnOutputText(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputText, OnOutputText};

void OnPointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
    auto* s = static_cast<LayerPopup::State*>(data);
    // An event for a surface already destroyed carries null, and after TakeDown s->surface is null
    // as well, so comparing the two alone would accept it.
    if (surface == nullptr || surface != s->surface) {
        return;
    }
    s->inputSerial = serial;
    s->pointerInside = true;
    s->pointerX = wl_fixed_to_int(x);
    s->pointerY = wl_fixed_to_int(y);
    // The protocol leaves the cursor's image undefined on entry, so it is set anew each time, with
    // the serial of this very enter event.
    s->SetCursor(serial);
    // Hover's result decides whether a new picture is drawn, so motion that changes nothing costs
    // no repaint.
    if (s->content.Hover(s->pointerX, s->pointerY)) {
        s->Paint();
    }
}
void OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    auto* s = static_cast<LayerPopup::State*>(data);
    if (!s->pointerInside) {
        return;
    }
    s->pointerInside = false;
    // A point outside the popup, so that the content sees the pointer over none of its parts.
    if (s->content.Hover(-1, -1)) {
        s->Paint();
    }
}
void OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* s = static_cast<LayerPopup::State*>(data);
    if (!s->pointerInside) {
        return;
    }
    s->pointerX = wl_fixed_to_int(x);
    s->pointerY = wl_fixed_to_int(y);
    if (s->content.Hover(s->pointerX, s->pointerY)) {
        s->Paint();
    }
}
void OnPointerButton(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t,
                     std::uint32_t button, std::uint32_t state) {
    auto* s = static_cast<LayerPopup::State*>(data);
    s->inputSerial = serial;
    // Either button chooses, on its release, as the Windows menu does with TPM_RIGHTBUTTON.
    if (state != WL_POINTER_BUTTON_STATE_RELEASED || !s->pointerInside ||
        (button != BTN_LEFT && button != BTN_RIGHT)) {
        return;
    }
    // A true result means the menu is done with; otherwise the popup stays open, and nothing is
    // redrawn.
    if (s->content.Release(s->pointerX, s->pointerY)) {
        s->TakeDown();
    }
}
void OnPointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {
    OnPointerEnter,        OnPointerLeave,       OnPointerMotion,     OnPointerButton,
    OnPointerAxis,         OnPointerFrame,       OnPointerAxisSource, OnPointerAxisStop,
    OnPointerAxisDiscrete, OnPointerAxisDiscrete};

void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    // The codes mean what the keymap says: a virtual keyboard brings a keymap of its own.
    auto* s = static_cast<LayerPopup::State*>(data);
    // Dropped first, so that when the new keymap cannot be used the old one does not go on
    // translating keys.
    s->DropKeymap();
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text normally ends in a zero byte counted in size. strnlen leaves that out and
            // still stays within the mapping if there is none.
            s->keymap =
                xkb_keymap_new_from_buffer(s->xkb, static_cast<const char*>(text),
                                           strnlen(static_cast<const char*>(text), size),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
        if (s->keymap != nullptr) {
            s->keys = xkb_state_new(s->keymap);
        }
    }
    // The descriptor is ours once received, so it is closed whatever the format and whether or not
    // the mapping worked.
    close(fd);
}
void OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface*, wl_array*) {
    // With keyboard interactivity on the anchor, this comes during Open's round trips, before the
    // popup asks for its grab.
    static_cast<LayerPopup::State*>(data)->inputSerial = serial;
}
void OnKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void OnKey(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t key,
           std::uint32_t state) {
    auto* s = static_cast<LayerPopup::State*>(data);
    s->inputSerial = serial;
    // Events already queued can still arrive after TakeDown; the closed test keeps them from
    // reaching the content.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || s->closed || s->keys == nullptr) {
        return;
    }
    PopupContent::Key which;
    // XKB numbers keys 8 above the kernel's codes.
    switch (xkb_state_key_get_one_sym(s->keys, key + 8)) {
        // The kernel's code for the up arrow is 103, so it is looked up as 111, which an ordinary
        // evdev keymap turns into XKB_KEY_Up.
        case XKB_KEY_Up:
        case XKB_KEY_KP_Up:
            which = PopupContent::Key::Up;
            break;
        case XKB_KEY_Down:
        case XKB_KEY_KP_Down:
            which = PopupContent::Key::Down;
            break;
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter:
        case XKB_KEY_space:
            which = PopupContent::Key::Choose;
            break;
        case XKB_KEY_Escape:
            which = PopupContent::Key::Dismiss;
            break;
        default:
            return;
    }
    // Unlike Hover, a false result does not say whether anything changed, so the picture is always
    // redrawn.
    if (s->content.Press(which)) {
        s->TakeDown();
    } else {
        s->Paint();
    }
}
void OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                 std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto* s = static_cast<LayerPopup::State*>(data);
    if (s->keys != nullptr) {
        // Wayland sends one effective layout, passed here as the locked one with the depressed and
        // latched layouts at 0. Without this update the keypad and shifted keys could give the
        // wrong symbols.
        xkb_state_update_mask(s->keys, depressed, latched, locked, 0, 0, group);
    }
}
// Wayland leaves key repeat to the client and none is done here: a held key counts as one press.
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

void OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* s = static_cast<LayerPopup::State*>(data);
    // Capabilities are announced again whenever they change; the null test keeps a second
    // announcement from making a second pointer.
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && s->pointer == nullptr) {
        s->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer, &kPointerListener, s);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && s->keyboard == nullptr) {
        s->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s->keyboard, &kKeyboardListener, s);
    }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto* s = static_cast<LayerPopup::State*>(data);
    // Binds at the lower of the offered version and the highest one handled here, because asking
    // for more than is offered is a protocol error. A seat offered at 7 is bound at 5, one offered
    // at 4 at 4.
    const auto bind = [&](const wl_interface& type, std::uint32_t highest) {
        return wl_registry_bind(registry, name, &type, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 3 is the first whose surfaces take a buffer scale; Open checks for it before
        // choosing a scale above 1.
        s->compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 3));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        s->shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        s->shell = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(s->shell, &kShellListener, s);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        s->layerShell = static_cast<zwlr_layer_shell_v1*>(bind(zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && s->seat == nullptr) {
        // The first seat announced is the one used; later ones fail the null test above.
        s->seat = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
        wl_seat_add_listener(s->seat, &kSeatListener, s);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        Output o;
        o.output = static_cast<wl_output*>(bind(wl_output_interface, 2));
        s->outputs.push_back(o);
        wl_output_add_listener(o.output, &kOutputListener, s);
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnAnchorConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                       std::uint32_t, std::uint32_t) {
    // The configure must be acknowledged before the first buffer is attached; Open attaches the
    // transparent pixel once the flag is set.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    static_cast<LayerPopup::State*>(data)->anchorConfigured = true;
}
void OnAnchorClosed(void* data, zwlr_layer_surface_v1*) {
    // The compositor has withdrawn the anchor, for instance because its output went away. The
    // popup cannot stay without its parent.
    static_cast<LayerPopup::State*>(data)->TakeDown();
}
const zwlr_layer_surface_v1_listener kAnchorListener = {OnAnchorConfigure, OnAnchorClosed};

void OnPopupShellConfigure(void* data, xdg_surface* shell, std::uint32_t serial) {
    auto* s = static_cast<LayerPopup::State*>(data);
    xdg_surface_ack_configure(shell, serial);
    // Just the first configure draws, since the surface has no picture yet. The flag has to be set
    // before Paint, which returns while it is false.
    const bool first = !s->popupConfigured;
    s->popupConfigured = true;
    if (first) {
        s->Paint();
    }
}
const xdg_surface_listener kPopupShellListener = {OnPopupShellConfigure};

// The size offered is not used: the popup keeps the one the positioner asked for, and its buffers
// are made for that.
void OnPopupConfigure(void*, xdg_popup*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OnPopupDone(void* data, xdg_popup*) {
    // The compositor has dismissed the popup, as it does when a click outside ends the grab.
    static_cast<LayerPopup::State*>(data)->TakeDown();
}
void OnPopupRepositioned(void*, xdg_popup*, std::uint32_t) {}
const xdg_popup_listener kPopupListener = {OnPopupConfigure, OnPopupDone, OnPopupRepositioned};

void OnBufferRelease(void* data, wl_buffer* buffer) {
    auto* s = static_cast<LayerPopup::State*>(data);
    for (Buffer& b : s->buffers) {
        if (b.buffer == buffer) {
            b.busy = false;
        }
    }
    // However many repaints were asked for meanwhile, one is enough, as the content draws its
    // present state.
    if (s->paintPending) {
        s->Paint();
    }
}
const wl_buffer_listener kBufferListener = {OnBufferRelease};

}  // namespace

// Makes the pool and its three buffers. The scale must be settled before this, as it fixes their
// size. On failure the caller drops the State, whose destructor frees what was made.
bool LayerPopup::State::MakeBuffers() {
    const std::size_t frame =
        static_cast<std::size_t>(width * scale) * static_cast<std::size_t>(height * scale) * 4;
    // Four bytes for the anchor's pixel, then two frames. A 200x100 popup at scale 2 has frames of
    // 400 * 200 * 4 = 320000 bytes, so the pictures start at 4 and 320004 and the pool is 640004
    // bytes long.
    poolSize = 4 + 2 * frame;
    const int fd = memfd_create("zephra-menu", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (ftruncate(fd, static_cast<off_t>(poolSize)) != 0) {
        close(fd);
        return false;
    }
    pool = mmap(nullptr, poolSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pool == MAP_FAILED) {
        close(fd);
        return false;
    }
    std::memset(pool, 0, poolSize);
    wl_shm_pool* shmPool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(poolSize));
    // libwayland duplicates a descriptor when it queues the request, and the mapping stays valid
    // too, so ours is no longer needed.
    close(fd);
    // The pool was zeroed, so this ARGB pixel has alpha 0 and the anchor cannot be seen.
    clear = wl_shm_pool_create_buffer(shmPool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
    for (int i = 0; i < 2; ++i) {
        const std::size_t offset = 4 + static_cast<std::size_t>(i) * frame;
        buffers[i].buffer =
            wl_shm_pool_create_buffer(shmPool, static_cast<std::int32_t>(offset), width * scale,
                                      height * scale, width * scale * 4, WL_SHM_FORMAT_ARGB8888);
        buffers[i].pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(pool) + offset);
        wl_buffer_add_listener(buffers[i].buffer, &kBufferListener, this);
    }
    // The buffers keep the pool's memory alive in the compositor after this.
    wl_shm_pool_destroy(shmPool);
    return true;
}

// Draws the content into a free buffer and shows it. May be called at any time: it does nothing
// before the first configure or after the end, and puts the work off when no buffer is free.
void LayerPopup::State::Paint() {
    if (closed || surface == nullptr || !popupConfigured) {
        return;
    }
    Buffer* free = nullptr;
    for (Buffer& b : buffers) {
        if (!b.busy) {
            free = &b;
            break;
        }
    }
    // Both pictures still on the screen: draw when the compositor hands one back.
    paintPending = free == nullptr;
    if (free == nullptr) {
        return;
    }
    // Size and stride are in the buffer's pixels, the stride counted in pixels and not bytes;
    // scale tells the content how much larger to draw.
    content.Paint(free->pixels, width * scale, height * scale, width * scale, scale);
    free->busy = true;
    wl_surface_attach(surface, free->buffer, 0, 0);
    // Damage is given in surface coordinates, hence without the scale.
    wl_surface_damage(surface, 0, 0, width, height);
    wl_surface_commit(surface);
}

// Shows the theme's arrow over the popup. The theme is loaded on first use and kept; when it or
// the arrow cannot be had, no cursor is set.
void LayerPopup::State::SetCursor(std::uint32_t serial) {
    if (cursorTheme == nullptr) {
        const char* size = std::getenv("XCURSOR_SIZE");
        const int pixels = size != nullptr ? std::atoi(size) : 0;
        // A size from 1 to 256 is taken as it is; unset, text that is no number (atoi gives 0) and
        // larger values become 24.
        cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"),
                                           pixels > 0 && pixels <= 256 ? pixels : 24, shm);
    }
    if (cursorTheme == nullptr) {
        return;
    }
    wl_cursor* cursor = wl_cursor_theme_get_cursor(cursorTheme, "left_ptr");
    if (cursor == nullptr) {
        cursor = wl_cursor_theme_get_cursor(cursorTheme, "default");
    }
    if (cursor == nullptr || cursor->image_count == 0) {
        return;
    }
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the cursor theme, so it is not destroyed here, and the theme must
    // outlive its use.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) {
        return;
    }
    if (cursorSurface == nullptr) {
        cursorSurface = wl_compositor_create_surface(compositor);
    }
    wl_pointer_set_cursor(pointer, serial, cursorSurface,
                          static_cast<std::int32_t>(image->hotspot_x),
                          static_cast<std::int32_t>(image->hotspot_y));
    wl_surface_attach(cursorSurface, buffer, 0, 0);
    wl_surface_damage(cursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                      static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursorSurface);
}

// Removes the popup from the screen and marks it closed, but keeps the connection and buffers for
// the destructor. Each pointer is nulled, so a second call does no harm, and handlers may call it
// in the middle of a dispatch.
void LayerPopup::State::TakeDown() {
    closed = true;
    if (popup != nullptr) {
        // The order is the protocol's: the popup before its xdg_surface, that before its
        // wl_surface, and the popup before the parent it hangs on.
        xdg_popup_destroy(popup);
        popup = nullptr;
    }
    if (popupShell != nullptr) {
        xdg_surface_destroy(popupShell);
        popupShell = nullptr;
    }
    if (surface != nullptr) {
        wl_surface_destroy(surface);
        surface = nullptr;
    }
    if (anchorLayer != nullptr) {
        zwlr_layer_surface_v1_destroy(anchorLayer);
        anchorLayer = nullptr;
    }
    if (anchor != nullptr) {
        wl_surface_destroy(anchor);
        anchor = nullptr;
    }
    if (display != nullptr) {
        // Sent at once, so that the menu vanishes even if the owner never dispatches again.
        wl_display_flush(display);
    }
}

LayerPopup::State::~State() {
    if (display == nullptr) {
        return;
    }
    // The surfaces go before the buffers they show, and all the proxies before the disconnect,
    // which frees the display they belong to.
    TakeDown();
    if (cursorSurface != nullptr) {
        wl_surface_destroy(cursorSurface);
    }
    if (cursorTheme != nullptr) {
        wl_cursor_theme_destroy(cursorTheme);
    }
    for (Buffer& b : buffers) {
        if (b.buffer != nullptr) {
            wl_buffer_destroy(b.buffer);
        }
    }
    if (clear != nullptr) {
        wl_buffer_destroy(clear);
    }
    if (pool != MAP_FAILED) {
        munmap(pool, poolSize);
    }
    if (pointer != nullptr) {
        wl_pointer_destroy(pointer);
    }
    if (keyboard != nullptr) {
        wl_keyboard_destroy(keyboard);
    }
    DropKeymap();
    xkb_context_unref(xkb);
    if (seat != nullptr) {
        wl_seat_destroy(seat);
    }
    for (Output& o : outputs) {
        wl_output_destroy(o.output);
    }
    if (layerShell != nullptr) {
        zwlr_layer_shell_v1_destroy(layerShell);
    }
    if (shell != nullptr) {
        xdg_wm_base_destroy(shell);
    }
    if (shm != nullptr) {
        wl_shm_destroy(shm);
    }
    if (compositor != nullptr) {
        wl_compositor_destroy(compositor);
    }
    if (registry != nullptr) {
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(display);
}

// Builds the popup at a point of the global logical space, blocking for several round trips. Any
// failure returns null, and the State's destructor then undoes what was done so far.
std::unique_ptr<LayerPopup> LayerPopup::Open(PopupContent& content, int width, int height, int x,
                                             int y) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    auto s = std::make_unique<State>(content);
    // Made before the connection, because OnKeymap needs it as soon as a keyboard announces its
    // keymap.
    s->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (s->xkb == nullptr) {
        return nullptr;
    }
    s->width = width;
    s->height = height;
    s->display = wl_display_connect(nullptr);
    if (s->display == nullptr) {
        return nullptr;
    }
    s->registry = wl_display_get_registry(s->display);
    wl_registry_add_listener(s->registry, &kRegistryListener, s.get());
    // The globals, then what the outputs and the seat say of themselves.
    if (!s->Roundtrip() || !s->Roundtrip()) {
        return nullptr;
    }
    if (s->compositor == nullptr || s->shm == nullptr || s->shell == nullptr ||
        s->layerShell == nullptr) {
        return nullptr;
    }

    // The anchor: on the output that holds the point, at the point, over everything, its input
    // region empty so that it never takes a click.
    // A point on no output (anyone on the bus may pass anything) goes to the compositor's
    // choice of output, at a bounded distance: the popup is then pushed onto the screen.
    wl_output* output = nullptr;
    // For a point on no output: x = -50 becomes 0 and x = 20000 becomes 8192. An output that holds
    // the point replaces both values below.
    int left = std::clamp(x, 0, kMaxSide);
    int top = std::clamp(y, 0, kMaxSide);
    for (const Output& o : s->outputs) {
        if (o.Holds(x, y)) {
            output = o.output;
            // Margins count from the output's own corner: on an output at x = 1920, the point 2000
            // gives a left margin of 80.
            left = x - o.x;
            top = y - o.y;
            // Drawn at the output's own density where the compositor takes such pictures.
            if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s->compositor)) >= 3) {
                s->scale = std::clamp(o.scale, 1, 4);
            }
            break;
        }
    }
    if (!s->MakeBuffers()) {
        return nullptr;
    }
    s->anchor = wl_compositor_create_surface(s->compositor);
    wl_region* nothing = wl_compositor_create_region(s->compositor);
    wl_surface_set_input_region(s->anchor, nothing);
    wl_region_destroy(nothing);
    s->anchorLayer = zwlr_layer_shell_v1_get_layer_surface(
        s->layerShell, s->anchor, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "zephra");
    zwlr_layer_surface_v1_add_listener(s->anchorLayer, &kAnchorListener, s.get());
    zwlr_layer_surface_v1_set_size(s->anchorLayer, 1, 1);
    zwlr_layer_surface_v1_set_anchor(
        s->anchorLayer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // -1: placed against the output's edge, not pushed aside by the bar's exclusive zone.
    zwlr_layer_surface_v1_set_exclusive_zone(s->anchorLayer, -1);
    zwlr_layer_surface_v1_set_margin(s->anchorLayer, top, 0, 0, left);
    // The keys go to the menu while it is open.
    zwlr_layer_surface_v1_set_keyboard_interactivity(s->anchorLayer, 1);
    // A commit without a buffer asks for the first configure; attaching one already here would be
    // a protocol error.
    wl_surface_commit(s->anchor);
    if (!s->Roundtrip() || !s->anchorConfigured || s->closed) {
        return nullptr;
    }
    // The first buffer maps the anchor, and a mapped one can be given the keyboard.
    wl_surface_attach(s->anchor, s->clear, 0, 0);
    wl_surface_commit(s->anchor);
    // The keyboard's arrival gives the serial the popup's grab is asked with.
    if (!s->Roundtrip() || s->closed) {
        return nullptr;
    }

    s->surface = wl_compositor_create_surface(s->compositor);
    if (s->scale > 1) {
        // Tells the compositor that the buffers hold scale times the logical size; without it the
        // popup would appear that many times too large.
        wl_surface_set_buffer_scale(s->surface, s->scale);
    }
    s->popupShell = xdg_wm_base_get_xdg_surface(s->shell, s->surface);
    xdg_surface_add_listener(s->popupShell, &kPopupShellListener, s.get());
    xdg_positioner* place = xdg_wm_base_create_positioner(s->shell);
    xdg_positioner_set_size(place, width, height);
    // The popup's top left corner is put on the anchor's one pixel and it extends down and to the
    // right, as long as it fits there.
    xdg_positioner_set_anchor_rect(place, 0, 0, 1, 1);
    xdg_positioner_set_anchor(place, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(place, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    // Kept on the screen: turned to the other side of the point, else pushed in.
    xdg_positioner_set_constraint_adjustment(place,
                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    s->popup = xdg_surface_get_popup(s->popupShell, nullptr, place);
    xdg_positioner_destroy(place);
    xdg_popup_add_listener(s->popup, &kPopupListener, s.get());
    // The popup was created without a parent; the layer surface becomes it here, which must happen
    // before the popup's first commit.
    zwlr_layer_surface_v1_get_popup(s->anchorLayer, s->popup);
    if (s->seat != nullptr) {
        // The grab must be asked for before the popup is mapped. It lets a click elsewhere dismiss
        // the menu; a compositor that rejects the serial answers with popup_done, which the closed
        // test below catches.
        xdg_popup_grab(s->popup, s->seat, s->inputSerial);
    }
    // Again without a buffer: the configure that answers it makes OnPopupShellConfigure draw the
    // first picture during the round trip.
    wl_surface_commit(s->surface);
    if (!s->Roundtrip() || s->closed || !s->popupConfigured) {
        return nullptr;
    }
    wl_display_flush(s->display);  // the first picture, drawn as the configure came
    // Only the ownership moves; the State stays where it is, so the listeners' pointers to it
    // remain valid.
    return std::unique_ptr<LayerPopup>(new LayerPopup(std::move(s)));
}

LayerPopup::LayerPopup(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here, where State is a complete type, as deleting it through unique_ptr requires.
LayerPopup::~LayerPopup() = default;

// For the owner to poll, not to close: it belongs to the display connection.
int LayerPopup::Descriptor() const {
    return wl_display_get_fd(state_->display);
}

// Handles what has arrived and runs the listeners, which may close the popup, so Closed should be
// asked afterwards.
void LayerPopup::Dispatch() {
    wl_display* display = state_->display;
    // prepare_read fails while events are still queued; they are dispatched until it succeeds,
    // after which this thread has to read, as it does below.
    while (wl_display_prepare_read(display) != 0) {
        // A broken connection keeps its queue: without this the loop would never end.
        if (wl_display_dispatch_pending(display) < 0) {
            // The connection is lost, so there is nobody to send a take-down to; the objects are
            // freed with the State.
            state_->closed = true;
            return;
        }
    }
    wl_display_flush(display);
    // Called when the descriptor is readable, so this does not wait.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0 ||
        state_->Broken()) {
        state_->closed = true;
        return;
    }
    // Sends what the handlers queued, such as a new picture or the answer to a ping, which would
    // otherwise wait for the next call.
    wl_display_flush(display);
}

bool LayerPopup::Closed() const {
    return state_->closed;
}

void LayerPopup::Close() {
    // Harmless when the popup has ended already. The connection itself lasts until the object is
    // destroyed.
    state_->TakeDown();
}

}  // namespace zephra::platform::wayland
