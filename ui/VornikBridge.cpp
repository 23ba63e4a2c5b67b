#include "ui/VornikBridge.h"

#include "app/Prefs.h"
#include "app/logwindow.h"
#include "device/StatusLine.h"
#include "service/MousePress.h"
#include "ui/Pictures.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace {

QColor statusDotColour(const QString& colour)
{
    if (colour == QLatin1String("red"))
        return QColor(0xBC, 0x00, 0x02);
    if (colour == QLatin1String("amber"))
        return QColor(0xDE, 0x7D, 0x04);
    if (colour == QLatin1String("green"))
        return QColor(0x48, 0xEC, 0x2D);
    if (colour == QLatin1String("grey"))
        return QColor(0x9E, 0x9F, 0xA3);
    return QColor(Qt::black);
}

} // namespace

VornikBridge::VornikBridge(const Platform& platform, Prefs& preferences, QWidget* parent)
    : QMainWindow(parent), mPlatform(platform), mPreferences(preferences),
      mMembers(createMainWindowMembers(*this, mPlatform)),
      mPictures(std::make_unique<Pictures>(mPlatform.picturesFolder))
{
    wireEvents();
}

VornikBridge::~VornikBridge() = default;

QRadioButton* VornikBridge::monitor10(int index) const
{
    return index >= 0 && index < static_cast<int>(mMembers.monitor10.size()) ? mMembers.monitor10[index] : nullptr;
}

void VornikBridge::setButtonIcon(const QString& colour)
{
    QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusDotColour(colour));
    painter.drawEllipse(QRectF(14, 8, 26, 26));
    painter.end();
    connectButton()->setIcon(QIcon(QPixmap::fromImage(picture)));
}

QPixmap VornikBridge::batteryPicture(BatteryPicture picture)
{
    switch (picture) {
    case BatteryPicture::Low:
        return mPictures->batterylow();
    case BatteryPicture::Quarter:
        return mPictures->battery25();
    case BatteryPicture::Half:
        return mPictures->battery50();
    case BatteryPicture::ThreeQuarters:
        return mPictures->battery75();
    case BatteryPicture::Full:
        return mPictures->batteryfull();
    }
    return {};
}

// Every control event reaches its handler from here, and only from here.
void VornikBridge::wireEvents()
{
    connect(vornikserial(), &SerialPort::DataAvailable, this, &VornikBridge::vornikserial_DataAvailable);
    connect(vornikserial(), &SerialPort::Error, this, &VornikBridge::vornikserial_Error);
    connect(probe(), &SerialPort::DataAvailable, this, &VornikBridge::probe_DataAvailable);
    connect(probe(), &SerialPort::Error, this, &VornikBridge::probe_Error);
    connect(probeTimer(), &Timer::Action, this, &VornikBridge::probeTimer_Action);

    // Remote-command relay and the OFF button.
    connect(stopButton(), &QPushButton::clicked, this, &VornikBridge::stopButton_Action);

    // Service connection, Connect, the ping tick and the connection key.
    connect(vornikconnect(), &TlsSocket::Connected, this, &VornikBridge::vornikconnect_Connected);
    connect(vornikconnect(), &TlsSocket::DataAvailable, this, &VornikBridge::vornikconnect_DataAvailable);
    connect(vornikconnect(), &TlsSocket::Error, this, &VornikBridge::vornikconnect_Error);
    connect(ping(), &Timer::Action, this, &VornikBridge::ping_Action);
    connect(connectButton(), &QPushButton::clicked, this, &VornikBridge::connectButton_Action);
    onMousePress(connectionKey(), [this](int x, int y) { return connectionKey_MouseDown(x, y); });
    connect(fadetimer(), &Timer::Action, this, &VornikBridge::fadetimer_Action);
}
