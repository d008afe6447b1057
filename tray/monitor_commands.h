// What the main window asks of the application. The window lives in a layer below the
// application object, so it is handed these commands instead of reaching up for them.
#pragma once

namespace zephra {

class MonitorCommands {
  public:
    // A poll now, unless one is running.
    virtual void StartPoll() = 0;
    // The tray icon goes, and the connection is closed once a running poll has ended.
    virtual void ShutDownMonitor() = 0;

  protected:
    ~MonitorCommands() = default;
};

}  // namespace zephra
