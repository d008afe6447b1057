// The moment a tray's pixels change: takes a rectangle of the X screen, says "ready", then reads
// it again every millisecond until it differs, and prints that read's CLOCK_MONOTONIC time in
// nanoseconds. A start-to-icon watcher that costs no screenshot process per look.
//     tray_watch X Y WIDTH HEIGHT TIMEOUT_SECONDS
// Exit 0 with the time, 1 on a timeout, 2 on bad arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool Same(XImage* a, XImage* b, int w, int h) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (XGetPixel(a, x, y) != XGetPixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

XImage* Grab(Display* display, int x, int y, int w, int h) {
    return XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                     static_cast<unsigned>(h), AllPlanes, ZPixmap);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: tray_watch X Y WIDTH HEIGHT TIMEOUT_SECONDS\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]);
    const int h = std::atoi(argv[4]);
    const long long deadline = NowNs() + static_cast<long long>(std::atof(argv[5]) * 1e9);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || w <= 0 || h <= 0) {
        std::fprintf(stderr, "tray_watch: no display or an empty rectangle\n");
        return 2;
    }
    XImage* first = Grab(display, x, y, w, h);
    if (first == nullptr) {
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const timespec pause{0, 1000000};
    while (NowNs() < deadline) {
        XImage* next = Grab(display, x, y, w, h);
        const long long at = NowNs();
        if (next != nullptr) {
            const bool unchanged = Same(first, next, w, h);
            XDestroyImage(next);
            if (!unchanged) {
                std::printf("%lld\n", at);
                return 0;
            }
        }
        nanosleep(&pause, nullptr);
    }
    return 1;
}
