// The small class library the app code is written against: command targets with message maps,
// windows, the hidden frame window and the application object.
#pragma once

#include <memory>
#include <string>

#include "platform/timers.h"
#include "platform/win_types.h"

namespace zephra::platform {

class CCmdTarget;

// One row of a message map: a message (and for WM_COMMAND a command id) and the trampoline that
// calls the bound handler on the object.
using MessageHandler = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;
    UINT code;  // WM_COMMAND only: the notification code (0 for menus and button clicks)
    UINT id;    // WM_COMMAND only: the command or control id
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* (*base)();     // the base class's map, or null at the root
    const MessageMapEntry* entries;  // ends with a row whose handler is null
};

class CCmdTarget {
  public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Runs the handler the map chain binds to the message (for WM_COMMAND: to its code and id);
    // false when none is bound.
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // A command by id and notification code: true when this target (or a target it routes to)
    // handled it.
    virtual bool OnCmdMsg(UINT id, UINT code = 0);

    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
};

}  // namespace zephra::platform

// The message-map macros, used the way the Windows class library uses its own.
#define DECLARE_MESSAGE_MAP()                                              \
  public:                                                                  \
    static const ::zephra::platform::MessageMap* GetThisMessageMap();      \
    const ::zephra::platform::MessageMap* GetMessageMap() const override { \
        return GetThisMessageMap();                                        \
    }

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                            \
    const ::zephra::platform::MessageMap* theClass::GetThisMessageMap() { \
        using ThisClass [[maybe_unused]] = theClass;                      \
        using TheBaseClass = baseClass;                                   \
        static const ::zephra::platform::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                       \
    { 0, 0, 0, nullptr }                                                                        \
    }                                                                                           \
    ;                                                                                           \
    static const ::zephra::platform::MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                                \
    }

#define ZEPHRA_MSG_ENTRY(message, code, id, body)                                             \
    {message, code, id,                                                                       \
     [](::zephra::platform::CCmdTarget& target_, WPARAM wParam_, LPARAM lParam_) -> LRESULT { \
         [[maybe_unused]] auto& self_ = static_cast<ThisClass&>(target_);                     \
         (void)wParam_;                                                                       \
         (void)lParam_;                                                                       \
         body                                                                                 \
     }},

// int OnCreate(LPCREATESTRUCT)
#define ON_WM_CREATE()                \
    ZEPHRA_MSG_ENTRY(WM_CREATE, 0, 0, \
                     return self_.OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam_));)
// void OnTimer(UINT_PTR)
#define ON_WM_TIMER() ZEPHRA_MSG_ENTRY(WM_TIMER, 0, 0, self_.OnTimer(wParam_); return 0;)
// void OnClose()
#define ON_WM_CLOSE() ZEPHRA_MSG_ENTRY(WM_CLOSE, 0, 0, self_.OnClose(); return 0;)
// void memberFxn(): a menu command (notification code 0)
#define ON_COMMAND(id, memberFxn) ZEPHRA_MSG_ENTRY(WM_COMMAND, 0, id, self_.memberFxn(); return 0;)
// void memberFxn(): a control's notification
#define ON_CONTROL(code, id, memberFxn) \
    ZEPHRA_MSG_ENTRY(WM_COMMAND, code, id, self_.memberFxn(); return 0;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    ZEPHRA_MSG_ENTRY(message, 0, 0, return self_.memberFxn(wParam_, lParam_);)

namespace zephra::platform {

// A window of the user-interface thread. It is never drawn: it exists to receive messages.
class CWnd : public CCmdTarget, public TimerOwner {
  public:
    CWnd();  // defined by the backend, which makes the window's Impl
    ~CWnd() override;

    // Any thread. False when the window does not exist (yet, or any more).
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // User-interface thread only: runs the window procedure at once.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Any thread; they take effect on the user-interface thread in the order issued, and the
    // ticks arrive there as WM_TIMER. Setting a pending timer replaces it.
    void SetTimer(unsigned id, unsigned elapseMs) override;
    void KillTimer(unsigned id) override;

    BOOL ShowWindow(int command);
    void UpdateWindow();
    BOOL SetForegroundWindow();
    BOOL DestroyWindow();
    bool IsWindow() const;
    const std::string& GetWindowText() const { return title_; }

    // The message's way through the window: WM_COMMAND to OnCmdMsg, everything else to the
    // message map, and what neither handles to DefWindowProc. Shared by the backends.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // A window's part in the backend. Each backend derives its own from it and makes it in
    // CWnd's constructor, the one member a backend defines; every other member is shared code
    // that forwards here, so the shared code names no backend function and the link order of
    // the two does not matter.
    struct Impl {
        explicit Impl(CWnd& window) : owner(window) {}
        Impl(const Impl&) = delete;
        Impl& operator=(const Impl&) = delete;
        virtual ~Impl() = default;

        // The window object is going away: destroy the window if it still exists.
        virtual void Release() = 0;
        // CreateEx: the title is set with SetTitle before WM_CREATE is sent.
        virtual bool Create(const std::string& title, DWORD style, UINT resourceId) = 0;
        virtual bool Exists() const = 0;
        virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
        virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
        virtual LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) = 0;
        virtual void SetTimer(unsigned id, unsigned elapseMs) = 0;
        virtual void KillTimer(unsigned id) = 0;
        virtual BOOL Show(int command) = 0;
        virtual void Update() = 0;
        virtual BOOL SetForeground() = 0;
        virtual BOOL Destroy() = 0;

        CWnd& owner;

      protected:
        void SetTitle(const std::string& title) { owner.title_ = title; }
    };
    Impl& GetImpl() { return *impl_; }

  protected:
    // Creates the window and sends it WM_CREATE; false when OnCreate answered -1. A resource
    // number brings the window's menu where the platform has one.
    bool CreateEx(const std::string& title, DWORD style, UINT resourceId = 0);
    // The platform's own handling of a message that no map entry takes.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    int OnCreate(LPCREATESTRUCT) { return 0; }
    void OnTimer(UINT_PTR id) { DefWindowProc(WM_TIMER, id, 0); }
    void OnClose() { DestroyWindow(); }

    DECLARE_MESSAGE_MAP()

  private:
    std::shared_ptr<Impl> impl_;
    std::string title_;
};

// The hidden frame window. Commands its own map does not name go on to the application.
class CFrameWnd : public CWnd {
  public:
    // Creates the window under a resource number, which gives it its title.
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr,
                   void* context = nullptr);
    bool OnCmdMsg(UINT id, UINT code = 0) override;

  protected:
    int OnCreate(LPCREATESTRUCT createStruct) { return CWnd::OnCreate(createStruct); }
    void OnClose() { CWnd::OnClose(); }

    DECLARE_MESSAGE_MAP()
};

// The application object; exactly one, a static object. Its constructor registers it as the
// current application.
class CWinApp : public CCmdTarget {
  public:
    // No name: the title comes from the string table.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    CWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName;

  protected:
    // Default exit: ask the main window to close.
    void OnAppExit();

    DECLARE_MESSAGE_MAP()
};

// The current application object.
CWinApp* AfxGetApp();

// The class library's entry: starts the user-interface thread's machinery, runs InitInstance
// and the message loop, and answers the process's exit code. The command line is not examined.
int AfxWinMain(int argc, char** argv);

}  // namespace zephra::platform
