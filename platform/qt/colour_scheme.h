// Whether the desktop is dark, as far as it says: the freedesktop appearance setting
// ("color-scheme") through the desktop portal, else the palette Qt gives the application.
// Followed as it changes. User-interface thread only.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace zephra::platform::qt {

class DesktopColourScheme : public QObject {
    Q_OBJECT

  public:
    // changed runs whenever Dark() has come to answer differently.
    explicit DesktopColourScheme(std::function<void()> changed);
    ~DesktopColourScheme() override;

    bool Dark() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private Q_SLOTS:
    void OnSettingChanged(const QDBusMessage& message);

  private:
    void AskPortal();
    void TakePortalValue(const QVariant& value);
    void Recheck();

    std::function<void()> changed_;
    std::optional<bool> portalDark_;  // empty: no portal, or no preference
    bool dark_ = false;
};

// What the portal's "color-scheme" value says: 1 prefers dark, 2 light, 0 nothing. The value may
// come wrapped in variants, as older portals send it.
std::optional<bool> PortalPrefersDark(const QVariant& value);

}  // namespace zephra::platform::qt
