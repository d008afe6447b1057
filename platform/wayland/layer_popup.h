// A popup menu on Wayland where no window of ours is open to hang it from, as when a tray host
// asks the item for its menu: a transparent one-pixel surface of the desktop's overlay layer at
// the point the host gave, and the menu an xdg popup of it, holding the pointer and keyboard
// until an item is chosen or the user clicks elsewhere. The caller draws the menu and knows its
// items; this side speaks to the compositor only. No toolkit.
#pragma once

#include <cstdint>
#include <memory>

namespace zephra::platform::wayland {

// What the popup shows and how it answers the user. Coordinates are the popup's own pixels.
class PopupContent {
  public:
    enum class Key { Up, Down, Choose, Dismiss };

    virtual ~PopupContent() = default;

    // Draws into premultiplied 32-bit ARGB pixels, stride in pixels: the popup's size times
    // scale, the output's pixels to one of the popup's.
    virtual void Paint(std::uint32_t* pixels, int width, int height, int stride, int scale) = 0;
    // The pointer is over (x, y), or has left (x, y < 0): true when the picture changed.
    virtual bool Hover(int x, int y) = 0;
    // A button went up at (x, y): true when that chose an item, which closes the popup.
    virtual bool Release(int x, int y) = 0;
    // A navigation key: true when the popup is to close.
    virtual bool Press(Key key) = 0;
};

class LayerPopup {
  public:
    // Opens a width by height popup at (x, y) in the compositor's global coordinates, as a
    // tray host passes them. Null where there is no Wayland display, or the compositor lacks
    // the layer shell or the xdg shell: the caller shows its menu another way.
    static std::unique_ptr<LayerPopup> Open(PopupContent& content, int width, int height, int x,
                                            int y);
    ~LayerPopup();
    LayerPopup(const LayerPopup&) = delete;
    LayerPopup& operator=(const LayerPopup&) = delete;

    // The connection's descriptor: call Dispatch when it is readable.
    int Descriptor() const;
    // Handles what the compositor sent.
    void Dispatch();
    // Dismissed by the compositor, chosen from, or the connection lost.
    bool Closed() const;
    // Takes the popup down at once (a second request for the menu toggles it off).
    void Close();

    struct State;

  private:
    explicit LayerPopup(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zephra::platform::wayland
