#include "ui/VornikBridge.h"

#include "app/Prefs.h"
#include "app/logwindow.h"
#include "device/StatusLine.h"
#include "service/MousePress.h"
#include "ui/MainMenuBar.h"
#include "ui/Pictures.h"
#include "ui/about.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
    mMenuBar = new MainMenuBar(this);
    setMenuBar(mMenuBar);
    wireEvents();
    AddMenuHandlers();
    Event_Open();
}

// A window taken down without being closed ends every session too.
VornikBridge::~VornikBridge()
{
    endEverySession();
    probe()->Close();
}

// Closing the window ends every session for good, whatever the quit shows afterwards (a failed save's message
// can hold it up for as long as it is open): the outputs go off, and that "K" is the last the box hears. No event
// of the ports, the socket or the timers reaches a handler again (nor, as they are taken down after this window's
// own members, a port's Error as it closes), so no tick, blink or read acts any more. The service connection
// closes without a word, as the program's end would close it: nothing the service still sends is relayed or
// answered.
void VornikBridge::endEverySession()
{
    mClosed = true;
    const QObject* members[] = {vornikserial(), probe(), vornikconnect(), ping(), fadetimer(), probeTimer()};
    for (const QObject* member : members)
        disconnect(member, nullptr, this, nullptr);
    ping()->setEnabled(false);
    fadetimer()->setEnabled(false);
    probeTimer()->setEnabled(false);
    mServiceBoxes.clear();
    endRemoteSession();
    closeLinkToBox();
    vornikconnect()->Close();
    serverconnected = false;
}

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

const std::vector<VornikBridge::EventBinding>& VornikBridge::eventBindings()
{
    using W = VornikBridge;
    static const std::vector<EventBinding> table = {
        {"vornikserial", "DataAvailable", "vornikserial_DataAvailable",
         [](W& w) { connect(w.vornikserial(), &SerialPort::DataAvailable, &w, &W::vornikserial_DataAvailable); }},
        {"vornikserial", "Error", "vornikserial_Error",
         [](W& w) { connect(w.vornikserial(), &SerialPort::Error, &w, &W::vornikserial_Error); }},
        {"vornikconnect", "Connected", "vornikconnect_Connected",
         [](W& w) { connect(w.vornikconnect(), &TlsSocket::Connected, &w, &W::vornikconnect_Connected); }},
        {"vornikconnect", "DataAvailable", "vornikconnect_DataAvailable",
         [](W& w) { connect(w.vornikconnect(), &TlsSocket::DataAvailable, &w, &W::vornikconnect_DataAvailable); }},
        {"vornikconnect", "Error", "vornikconnect_Error",
         [](W& w) { connect(w.vornikconnect(), &TlsSocket::Error, &w, &W::vornikconnect_Error); }},
        {"ping", "Action", "ping_Action", [](W& w) { connect(w.ping(), &Timer::Action, &w, &W::ping_Action); }},
        {"connectButton", "Action", "connectButton_Action",
         [](W& w) { connect(w.connectButton(), &QPushButton::clicked, &w, &W::connectButton_Action); }},
        {"savePrefs", "Action", "savePrefs_Action",
         [](W& w) { connect(w.savePrefs(), &QPushButton::clicked, &w, &W::savePrefs_Action); }},
        {"monitor10", "Action", "monitor10_Action",
         [](W& w) {
             for (QRadioButton* member : w.mMembers.monitor10)
                 connect(member, &QRadioButton::clicked, &w, [&w, member] { w.monitor10_Action(member); });
         }},
        {"exitPrefs", "Action", "exitPrefs_Action",
         [](W& w) { connect(w.exitPrefs(), &QPushButton::clicked, &w, &W::exitPrefs_Action); }},
        {"stopButton", "Action", "stopButton_Action",
         [](W& w) { connect(w.stopButton(), &QPushButton::clicked, &w, &W::stopButton_Action); }},
        {"connectionKey", "MouseDown", "connectionKey_MouseDown",
         [](W& w) { onMousePress(w.connectionKey(), [&w](int x, int y) { return w.connectionKey_MouseDown(x, y); }); }},
        {"fadetimer", "Action", "fadetimer_Action",
         [](W& w) { connect(w.fadetimer(), &Timer::Action, &w, &W::fadetimer_Action); }},
        {"probe", "DataAvailable", "probe_DataAvailable",
         [](W& w) { connect(w.probe(), &SerialPort::DataAvailable, &w, &W::probe_DataAvailable); }},
        {"probe", "Error", "probe_Error", [](W& w) { connect(w.probe(), &SerialPort::Error, &w, &W::probe_Error); }},
        {"probeTimer", "Action", "probeTimer_Action",
         [](W& w) { connect(w.probeTimer(), &Timer::Action, &w, &W::probeTimer_Action); }},
        // A limit made tighter reaches output already queued for the box: ticking a box, or any edit of a maximum.
        {"blockPower", "ValueChanged", "limitsTightened", [](W& w) { w.tightenedWhenTicked(w.blockPower()); }},
        {"blockProgram", "ValueChanged", "limitsTightened", [](W& w) { w.tightenedWhenTicked(w.blockProgram()); }},
        {"limitA", "ValueChanged", "limitsTightened", [](W& w) { w.tightenedWhenTicked(w.limitA()); }},
        {"maxA", "TextChange", "limitsTightened",
         [](W& w) { connect(w.maxA(), &QLineEdit::textChanged, &w, &W::limitsTightened); }},
        {"limitB", "ValueChanged", "limitsTightened", [](W& w) { w.tightenedWhenTicked(w.limitB()); }},
        {"maxB", "TextChange", "limitsTightened",
         [](W& w) { connect(w.maxB(), &QLineEdit::textChanged, &w, &W::limitsTightened); }},
    };
    return table;
}

void VornikBridge::tightenedWhenTicked(QCheckBox* box)
{
    connect(box, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked)
            limitsTightened();
    });
}

// Every control event reaches its handler from here, and only from here.
void VornikBridge::wireEvents()
{
    for (const EventBinding& binding : eventBindings())
        binding.connect(*this);
}

void VornikBridge::AddMenuHandlers()
{
    mScanItem = mMenuBar->FileMenu()->actions().at(0);
    mPrefsItem = mMenuBar->EditMenu()->actions().at(2);
    using W = VornikBridge;
    const std::pair<const char*, std::function<bool(W&)>> handlers[] = {
        {"detectSerial", &W::_detectSerial_Action},
        {"EditCopy", &W::_EditCopy_Action},
        {"EditPrefs", &W::_EditPrefs_Action},
        {"FileAbout", &W::_FileAbout_Action},
        {"showLog", [](W& w) { return w._showLog_Action(0); }},
    };
    for (const auto& [name, handler] : handlers) {
        QAction* item = mMenuBar->item(name);
        connect(item, &QAction::triggered, this, [this, item, handler = handler] {
            // The flags may have changed since the item was last enabled: a command they forbid does not run.
            Event_EnableMenuItems();
            if (item->isEnabled())
                handler(*this);
        });
    }
    connect(mMenuBar->item("FileQuit"), &QAction::triggered, this, &QWidget::close);

    // The enabled state is worked out afresh before a menu shows, before a shortcut is matched (the key goes to the
    // focused control first and, unless a control takes it, comes up to the window, where the filter sees it), when
    // an item is triggered (above), and whenever the event loop is about to wait (an unchanged state is not set
    // again), so it is never older than the flags.
    connect(mMenuBar->FileMenu(), &QMenu::aboutToShow, this, &VornikBridge::Event_EnableMenuItems);
    connect(mMenuBar->EditMenu(), &QMenu::aboutToShow, this, &VornikBridge::Event_EnableMenuItems);
    installEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &VornikBridge::Event_EnableMenuItems);
    Event_EnableMenuItems();
}

bool VornikBridge::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride)
        Event_EnableMenuItems();
    return QMainWindow::eventFilter(watched, event);
}

void VornikBridge::Event_EnableMenuItems()
{
    mScanItem->setEnabled(allowScan);
    mPrefsItem->setEnabled(allowPrefs);
}

bool VornikBridge::_FileAbout_Action()
{
    aboutWindow()->show();
    aboutWindow()->raise();
    aboutWindow()->activateWindow();
    return false;
}

about* VornikBridge::aboutWindow()
{
    if (!mAboutWindow)
        mAboutWindow = new about(mPlatform.service.host, this);
    return mAboutWindow;
}

void VornikBridge::closeEvent(QCloseEvent* event)
{
    endEverySession();
    Event_Close();
    QMainWindow::closeEvent(event);
}
