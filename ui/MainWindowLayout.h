#pragma once

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class SerialPort;
class Timer;
class TlsSocket;
struct Platform;

// The main window's 32 members, in the order they are created.
struct MainWindowMembers
{
    SerialPort* vornikserial = nullptr;
    TlsSocket* vornikconnect = nullptr;
    Timer* ping = nullptr;
    QStackedWidget* bridgeUI = nullptr;
    QPushButton* connectButton = nullptr;
    QComboBox* portselector = nullptr;
    QLabel* serverinfo = nullptr;
    QLabel* infoLabel = nullptr;
    QPushButton* savePrefs = nullptr;
    QLabel* prefsIntro = nullptr;
    QCheckBox* blockPower = nullptr;
    QCheckBox* blockProgram = nullptr;
    QCheckBox* limitA = nullptr;
    QLineEdit* maxA = nullptr;
    QCheckBox* limitB = nullptr;
    QLineEdit* maxB = nullptr;
    QLabel* prefsNotes = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    std::array<QRadioButton*, 3> monitor10{};
    QLabel* batteryIcon = nullptr;
    QLabel* version = nullptr;
    QPushButton* exitPrefs = nullptr;
    QPushButton* stopButton = nullptr;
    QLabel* connectionKey = nullptr;
    QFrame* Line1 = nullptr;
    QCheckBox* slaveTimeout = nullptr;
    QLineEdit* timeoutMinutes = nullptr;
    Timer* fadetimer = nullptr;
    SerialPort* probe = nullptr;
    Timer* probeTimer = nullptr;

    // The three monitor options as one exclusive choice; a button's id is its index.
    QButtonGroup* monitorChoice = nullptr;
};

// Builds the window's settings and all its members with their initial values, pages and tab order.
// Connects no handler: the window wires its handlers once everything stands. On the preferences page Return and
// Enter press Save and Escape presses Cancel, as they would the default and cancel buttons of a dialog.
MainWindowMembers createMainWindowMembers(QMainWindow& window, const Platform& platform);
