#pragma once

#include "device/LineGatherer.h"
#include "platform/Platform.h"
#include "service/BoxRoad.h"
#include "ui/BridgeState.h"
#include "ui/MainWindowLayout.h"

#include <QMainWindow>
#include <QPointer>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class MainMenuBar;
class Prefs;
class Pictures;
class about;
class logwindow;
enum class BatteryPicture;
struct ScanAnswer;
struct StatusStep;
enum class MonitorOption;

// The main window: owns the link to the box, the scan port, the service socket, the three timers and every
// control of its two pages, and holds the state they share.
struct RelayLimits;

class VornikBridge : public QMainWindow, public BridgeState, private BoxRoad::Ends
{
    Q_OBJECT
public:
    // Builds the window, wires its events and opens it (Event_Open).
    VornikBridge(const Platform& platform, Prefs& preferences, QWidget* parent = nullptr);
    ~VornikBridge() override;

    // One handled event of a member: the member's name, the event, the handler, and how it is connected.
    struct EventBinding
    {
        const char* member;
        const char* event;
        const char* handler;
        std::function<void(VornikBridge&)> connect;
    };
    // Every control event the window handles, in the order they are wired. No other event is handled.
    static const std::vector<EventBinding>& eventBindings();

    // Opening and closing; the preferences page.
    void Event_Open();
    void Event_Close();
    bool _EditPrefs_Action();
    void savePrefs_Action();
    void exitPrefs_Action();
    void monitor10_Action(QRadioButton* member);

    // Menus and the About window.
    MainMenuBar* mainMenuBar() const { return mMenuBar; }
    // Find Korbo follows allowScan, Preferences follows allowPrefs.
    void Event_EnableMenuItems();
    bool _FileAbout_Action();
    // The About window, created on first use and destroyed when it closes.
    about* aboutWindow();

    // Draws the status dot ("red", "amber", "green" or "grey") as the Connect button's icon. Any other name
    // draws the dot in black.
    void setButtonIcon(const QString& colour);

    // Activity log. The log window is created on first use and destroyed when it closes.
    logwindow* logWindow();
    // Writes one line to the activity log while logging is on.
    void writeLog(const QString& tag, const QString& text);
    // View Log: switches logging on (showing the log window) or off.
    bool _showLog_Action(int index = 0);

    // Serial link to the box.
    void sendRudiCommand(const QString& command);
    void parseRudiData(const QString& line);
    void vornikserial_DataAvailable();
    void vornikserial_Error();

    // Port list and port scan.
    void enumeratePorts();
    bool _detectSerial_Action();
    void detectPowerbox();
    void probe_DataAvailable();
    void probe_Error();
    void probeTimer_Action();

    // Service connection.
    void createServerConnection();
    void vornikconnect_Connected();
    void vornikconnect_DataAvailable();
    void vornikconnect_Error();

    // Connect, disconnect and reset.
    void connectButton_Action();
    void resetState();

    // Ping tick.
    void ping_Action();
    void fadetimer_Action();

    // Remote-command relay and the OFF button.
    void relayRemoteCommand(const QString& message);
    // Switches both outputs off ("K"), ahead of any output still queued for the box.
    void sendOutputsOff();
    // A limit or block was made tighter on the preferences page.
    void limitsTightened();
    void stopButton_Action();

    // Connection key and share link.
    bool connectionKey_MouseDown(int x, int y);
    bool _EditCopy_Action();

    SerialPort* vornikserial() const { return mMembers.vornikserial; }
    TlsSocket* vornikconnect() const { return mMembers.vornikconnect; }
    Timer* ping() const { return mMembers.ping; }
    QStackedWidget* bridgeUI() const { return mMembers.bridgeUI; }
    QPushButton* connectButton() const { return mMembers.connectButton; }
    QComboBox* portselector() const { return mMembers.portselector; }
    QLabel* serverinfo() const { return mMembers.serverinfo; }
    QLabel* infoLabel() const { return mMembers.infoLabel; }
    QPushButton* savePrefs() const { return mMembers.savePrefs; }
    QLabel* prefsIntro() const { return mMembers.prefsIntro; }
    QCheckBox* blockPower() const { return mMembers.blockPower; }
    QCheckBox* blockProgram() const { return mMembers.blockProgram; }
    QCheckBox* limitA() const { return mMembers.limitA; }
    QLineEdit* maxA() const { return mMembers.maxA; }
    QCheckBox* limitB() const { return mMembers.limitB; }
    QLineEdit* maxB() const { return mMembers.maxB; }
    QLabel* prefsNotes() const { return mMembers.prefsNotes; }
    QGroupBox* GroupBox1() const { return mMembers.GroupBox1; }
    // The monitor option 0 "Off", 1 "every 5 secs" or 2 "every 10 secs"; null for any other index.
    QRadioButton* monitor10(int index) const;
    QLabel* batteryIcon() const { return mMembers.batteryIcon; }
    QLabel* version() const { return mMembers.version; }
    QPushButton* exitPrefs() const { return mMembers.exitPrefs; }
    QPushButton* stopButton() const { return mMembers.stopButton; }
    QLabel* connectionKey() const { return mMembers.connectionKey; }
    QFrame* Line1() const { return mMembers.Line1; }
    QCheckBox* slaveTimeout() const { return mMembers.slaveTimeout; }
    QLineEdit* timeoutMinutes() const { return mMembers.timeoutMinutes; }
    Timer* fadetimer() const { return mMembers.fadetimer; }
    SerialPort* probe() const { return mMembers.probe; }
    Timer* probeTimer() const { return mMembers.probeTimer; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireEvents();
    void tightenedWhenTicked(QCheckBox* box);
    void AddMenuHandlers();
    void selectMonitorOption(int index);
    void showStoredFlag(QCheckBox* box, const QString& key);
    void showStoredText(QLineEdit* field, const QString& key);
    QPixmap batteryPicture(BatteryPicture picture);
    QString storedPortName() const;
    void judgeProbedPort(const ScanAnswer& answer);
    void parseRudiData(const QString& line, const LineArrival& arrival);

    // Service connection, Connect and the ping tick.
    void carryOut(const StatusStep& step);
    // The service's message boxes, one at a time in the order their messages came, each shown once the read
    // that brought it has been handled.
    void showServiceBoxes();
    struct ServiceBox
    {
        QString text;
        MsgBoxStyle style;
    };
    std::deque<ServiceBox> mServiceBoxes;
    bool mServiceBoxOpen = false;
    void sendServiceMessage(const QString& text, const QString& logText);
    void endRemoteControl();
    void openLink();
    // Opens the link to the box by name unless it is working; false when it could not be opened.
    bool openLinkIfDown(const QString& name);
    MonitorOption monitorOption() const;
    // One of the tick's message boxes, shown modally while the tick goes on.
    MsgBoxAnswer showTickMessage(const QString& text, MsgBoxStyle style);
    bool mTickMessageOpen = false;
    void announceTimeOut();
    // A time-out switched the outputs off while one of the tick's boxes was open: the watchdog's box, once closed,
    // is followed by the time-out's.
    bool mTimeOutUnannounced = false;
    // The first status request ("S") put to the link since the box's last valid status line.
    std::optional<double> mStatusAskedAt;
    // A socket error ended the service connection, or the attempt to make it: the next click on the button takes
    // everything down instead of trying again, so the user can always get back to idle.
    bool mConnectionFailed = false;

    Platform mPlatform;
    Prefs& mPreferences;
    MainWindowMembers mMembers;
    std::unique_ptr<Pictures> mPictures;
    QPointer<logwindow> mLogWindow;
    QPointer<about> mAboutWindow;
    MainMenuBar* mMenuBar = nullptr;
    // The items whose enabled state follows the flags, found once: they are set whenever the event loop idles.
    QAction* mScanItem = nullptr;
    QAction* mPrefsItem = nullptr;

    // Remote-command relay: the limits as the preferences page shows them, and the line to the box.
    RelayLimits relayLimits() const;
    // Outputs off when a linked remote user's session ends, written out before anything else of that event.
    void endRemoteSession();
    // The window is closed (or taken down): every session ends for good.
    void endEverySession();
    bool mClosed = false;
    void closeLinkToBox();
    // The road's ends: the port to the box and the blocked reply to the service.
    bool writeToBox(const QString& command) override;
    void discardOutput() override;
    void refused(const QString& logText) override;
    void replyBlocked() override;
    BoxRoad mRoad{*this};
    LineGatherer mGatherer;
    bool mBlockedReplies = false;
};
