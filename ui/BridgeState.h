#pragma once

#include <QByteArray>
#include <QtGlobal>

// The state that the device link, the service connection, the window's commands and the activity log share.
// Plain fields: assigning one has no side effect. Time stamps are whole seconds since 1970.
struct BridgeState
{
    bool allowPrefs = true;       // Edit > Preferences may be enabled
    bool allowScan = true;        // File > Find Korbo may be enabled
    qint64 currentProbe = 0;      // index of the port the scan is probing
    QByteArray vornikResults;     // serial receive buffer, shared by the link port and the scan port
    bool firmwareChecked = false; // the once-per-link firmware check has run
    bool itsAlive = false;        // a valid status line has arrived since the link port opened
    qint64 lastRead = 0;          // last valid status line
    qint64 lastRemote = 0;        // last remote command; 0 means none
    qint64 lastWrite = 0;         // last command to the box
    qint64 levelA = 0;            // channel levels last reported by the box
    qint64 levelB = 0;
    bool linked = false;          // a remote user is in control
    bool logging = false;         // lines are written to the activity log
    qint64 pcount = 1;            // ping tick counter
    qint64 prefmonitor = 1;       // monitor option last chosen on the preferences page
    bool serverconnected = false; // the TLS connection to the service is up
};
