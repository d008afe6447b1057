// The tray icon on Qt, changed only on the user-interface thread: our own StatusNotifierItem
// whenever a StatusNotifierWatcher is on the session bus, a QSystemTrayIcon (XEmbed) otherwise.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/afx.h"
#include "platform/common/tray_clicks.h"
#include "platform/common/ui_queue.h"
#include "platform/posix/tip_text.h"
#include "platform/qt/colour_scheme.h"
#include "platform/qt/no_tray_notice.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/status_notifier_item.h"
#include "platform/qt/tray_images.h"
#include "platform/tray.h"
#include "resources/resource_ids.h"

namespace zephra::platform {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The group's 16 by 16 image; a group without one (the blank icon is 32 by 32 only) gives its
// first image brought to 16 by 16. An unknown group gives an empty image, not a null icon: Qt
// would refuse to show a null one, and the tray keeps the slot and the tooltip, as with a missing
// image elsewhere.
QImage ReadTrayImage(int iconResource) {
    const QString path = QStringLiteral(":/icons/%1.ico").arg(iconResource);
    if (iconResource > 0 && QFile::exists(path)) {
        QImageReader reader(path);
        QImage first;
        do {
            const QImage image = reader.read();
            if (image.size() == QSize(16, 16)) {
                return image;
            }
            if (first.isNull()) {
                first = image;
            }
        } while (reader.jumpToNextImage());
        if (!first.isNull()) {
            return first.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
    }
    QImage empty(16, 16, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    return empty;
}

QIcon ReadTrayIcon(int iconResource) {
    return qt::ReplicatedIcon(ReadTrayImage(iconResource));
}

// One icon object per group, user-interface thread only. Qt caches each icon's scaled images
// under that icon's own key, so a fresh icon for every change (once a second while the icon
// flashes) would keep filling the pixmap cache with copies of the same few images.
QIcon LoadTrayIcon(int iconResource) {
    static std::map<int, QIcon> loaded;
    auto found = loaded.find(iconResource);
    if (found == loaded.end()) {
        found = loaded.emplace(iconResource, ReadTrayIcon(iconResource)).first;
    }
    return found->second;
}

QString TipText(const NotifyIconData& data) {
    return QString::fromStdString(ShownText(TipTextAsUtf8(std::string_view(data.tip))));
}

// Qt's tooltips take a text for rich text when a "<" before the first line break opens a tag
// they know, or an "&lt;" comes first, and so do hosts built on Qt with an item's title
// (lxqt-panel): a station's "<h1>" would be drawn as a heading. Rich text of our own would be
// wrapped at a quarter of the screen. A word joiner, which draws nothing, after each "<" and "&"
// keeps the text plain; hosts that show the title as plain text draw nothing for it either.
QString PlainForQt(const QString& tip) {
    QString plain;
    plain.reserve(tip.size() + tip.count(QLatin1Char('<')) + tip.count(QLatin1Char('&')));
    for (const QChar c : tip) {
        plain += c;
        if (c == QLatin1Char('<') || c == QLatin1Char('&')) {
            plain += QChar(0x2060);
        }
    }
    return plain;
}

// The one tray icon of the process and what its notifications go to.
class TrayHost : public QObject {
  public:
    TrayHost()
        : clicks_(std::chrono::milliseconds(QApplication::doubleClickInterval())),
          item_([this](qt::StatusNotifierItem::Click click, QPoint point) {
              if (click == qt::StatusNotifierItem::Click::Activate) {
                  Activated(QSystemTrayIcon::Trigger);
              } else {
                  qt::NoteHostPointer(point);
                  Activated(QSystemTrayIcon::Context);
              }
          }),
          watcher_(kWatcherService, QDBusConnection::sessionBus(),
                   QDBusServiceWatcher::WatchForOwnerChange),
          scheme_([this] { ShowImage(shownIcon_); }),
          noTray_([] { return WatcherRunning() || QSystemTrayIcon::isSystemTrayAvailable(); }) {
        // XEmbed: Qt reports the right button on its press and would pop up the context menu
        // itself; we act on the release, as the program expects.
        qApp->installEventFilter(this);
        // A watcher that starts, restarts or is replaced gets the icon; one that goes hands it
        // back to XEmbed.
        QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                         [this] { Show(); });
    }

    ~TrayHost() override {
        qApp->removeEventFilter(this);
        if (icon_) {
            icon_->hide();
        }
        item_.Withdraw();
    }

    void Apply(DWORD action, const NotifyIconData& data) {
        switch (action) {
            case NIM_ADD:
                Add(data);
                break;
            case NIM_MODIFY:
                if (IsOurs(data)) {
                    Change(data);
                }
                break;
            case NIM_DELETE:
                if (IsOurs(data)) {
                    present_ = false;
                    shownIcon_ = -1;  // an icon added again is sent whole
                    if (icon_) {
                        icon_->hide();
                    }
                    item_.Withdraw();
                }
                break;
            default:
                break;
        }
    }

    QRect Geometry() const { return icon_ && present_ ? icon_->geometry() : QRect(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
            watched->isWidgetType() &&
            watched->objectName() == QLatin1String("QSystemTrayIconSys")) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                if (type == QEvent::MouseButtonRelease) {
                    Notify(WM_RBUTTONUP);
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool IsOurs(const NotifyIconData& data) const {
        return present_ && data.window == window_ && data.id == id_;
    }

    void Add(const NotifyIconData& data) {
        if (present_) {
            return;
        }
        window_ = data.window;
        id_ = data.id;
        callbackMessage_ = (data.flags & NIF_MESSAGE) != 0 ? data.callbackMessage : 0;
        Change(data);
        // Hosts that draw the menu themselves need it before the click: the window builds it
        // the same way it builds the one it shows at the cursor.
        menu_ = std::make_unique<QMenu>();
        if (window_ != nullptr && callbackMessage_ != 0) {
            qt::CaptureNextTrackedMenu(menu_.get());
            window_->SendMessage(callbackMessage_, id_, WM_RBUTTONUP);
            qt::CaptureNextTrackedMenu(nullptr);
        }
        item_.SetMenu(menu_.get());
        if (icon_) {
            icon_->setContextMenu(MenuForQt());
        }
        // On the bus before Qt's tray is first made: see StatusNotifierItem.
        item_.Publish();
        present_ = true;
        Show();
        noTray_.Start();
    }

    // Only what changes reaches the host: on a StatusNotifierItem host every set is a signal and a
    // read of the property back, and a calm poll sets the same icon and text twice.
    void Change(const NotifyIconData& data) {
        if ((data.flags & NIF_ICON) != 0 && data.iconResource != shownIcon_) {
            ShowImage(data.iconResource);
        }
        if ((data.flags & NIF_TIP) != 0) {
            const QString tip = TipText(data);
            if (tip != tip_) {
                tip_ = tip;
                item_.SetToolTip(PlainForQt(tip_));
                if (icon_) {
                    icon_->setToolTip(PlainForQt(tip_));
                }
            }
        }
    }

    // On a dark desktop the blue numbers show in their lighter twins.
    void ShowImage(int iconResource) {
        if (iconResource == -1) {
            return;
        }
        image_ = LoadTrayIcon(scheme_.Dark() ? res::DarkTaskbarIcon(iconResource) : iconResource);
        shownIcon_ = iconResource;
        item_.SetIcon(image_);
        if (icon_) {
            icon_->setIcon(image_);
        }
    }

    // Puts the icon where a host can show it now.
    void Show() {
        if (!present_) {
            return;
        }
        if (WatcherRunning()) {
            if (icon_) {
                icon_->hide();
            }
            item_.RegisterWithWatcher();
            return;
        }
        item_.LeftByWatcher();
        // Made only while no watcher runs: the first one fixes Qt's choice for the process,
        // which must be XEmbed, since our own item serves the watchers.
        QSystemTrayIcon& icon = XEmbedIcon();
        icon.show();
        if (!QSystemTrayIcon::isSystemTrayAvailable() && !toldNoHost_) {
            toldNoHost_ = true;
            std::fputs(
                "zephra: no tray is running; polling goes on, and the icon shows when a "
                "tray starts\n",
                stderr);
        }
    }

    static bool WatcherRunning() {
        const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        return bus != nullptr && bus->isServiceRegistered(kWatcherService).value();
    }

    QSystemTrayIcon& XEmbedIcon() {
        if (!icon_) {
            icon_ = std::make_unique<QSystemTrayIcon>();
            QObject::connect(
                icon_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
            icon_->setIcon(image_);
            icon_->setToolTip(PlainForQt(tip_));
            icon_->setContextMenu(MenuForQt());
        }
        return *icon_;
    }

    QMenu* MenuForQt() const { return menu_ && !menu_->isEmpty() ? menu_.get() : nullptr; }

    void Activated(QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
            case QSystemTrayIcon::Trigger:
                if (clicks_.OnClick(TrayClickPairing::Clock::now())) {
                    Notify(WM_LBUTTONDBLCLK);
                }
                break;
            case QSystemTrayIcon::DoubleClick:
                if (clicks_.OnDoubleClick()) {
                    Notify(WM_LBUTTONDBLCLK);
                }
                break;
            case QSystemTrayIcon::Context:
                // A host that asks the item for its menu instead of drawing the exported one.
                Notify(WM_RBUTTONUP);
                break;
            default:
                break;
        }
    }

    void Notify(UINT mouseMessage) {
        if (present_ && window_ != nullptr && callbackMessage_ != 0) {
            window_->PostMessage(callbackMessage_, id_, static_cast<LPARAM>(mouseMessage));
        }
    }

    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    TrayClickPairing clicks_;
    qt::StatusNotifierItem item_;
    QDBusServiceWatcher watcher_;
    qt::DesktopColourScheme scheme_;
    qt::NoTrayNotice noTray_;
    QIcon image_;
    QString tip_;
    bool toldNoHost_ = false;
    CWnd* window_ = nullptr;
    UINT id_ = 0;
    UINT callbackMessage_ = 0;
    bool present_ = false;
    int shownIcon_ = -1;  // the group the icon shows; no group is numbered -1
};

TrayHost* trayHost = nullptr;

}  // namespace

namespace qt {

void StartTray() {
    if (trayHost == nullptr) {
        trayHost = new TrayHost();
    }
}

void StopTray() {
    delete trayHost;
    trayHost = nullptr;
}

QRect TrayIconGeometry() {
    return trayHost != nullptr ? trayHost->Geometry() : QRect();
}

}  // namespace qt

BOOL NotifyTrayIcon(DWORD action, const NotifyIconData& data) {
    if (action != NIM_ADD && action != NIM_MODIFY && action != NIM_DELETE) {
        return FALSE;
    }
    TheUiQueue().Post([action, data] {
        if (trayHost != nullptr) {
            trayHost->Apply(action, data);
        }
    });
    return TRUE;
}

}  // namespace zephra::platform
