// The message boxes of the platform layer, recorded instead of shown.
#include <mutex>

#include "platform/message_box.h"
#include "recording_doubles.h"

namespace {
std::mutex g_mutex;
std::vector<std::string> g_shown;
}  // namespace

namespace zephra::platform {

void MessageBoxOk(const std::string& text, const std::string& caption) {
    std::lock_guard lock(g_mutex);
    g_shown.push_back(caption + ": " + text);
}

void AfxMessageBox(const std::string& text) {
    MessageBoxOk(text, "Zephra");
}

}  // namespace zephra::platform

namespace zephra::test {

std::vector<std::string> ShownMessages() {
    std::lock_guard lock(g_mutex);
    return g_shown;
}

}  // namespace zephra::test
