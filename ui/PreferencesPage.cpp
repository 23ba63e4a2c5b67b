/*
 * Runs the preferences page. Opening the window and Cancel both put the stored values, or their
 * defaults, on the controls; Save writes the controls back to the store and returns to the main
 * page. The monitor choice reaches the store through prefmonitor, which a click on an option sets,
 * not by reading the buttons.
 */
#include "app/App.h"
#include "app/Prefs.h"
#include "app/logwindow.h"
#include "ui/PreferenceValues.h"
#include "ui/VornikBridge.h"
#include "ui/WelcomeText.h"
#include "ui/about.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

constexpr int MainPage = 0;
constexpr int PreferencesPage = 1;

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

void VornikBridge::Event_Open()
{
    // Cleared first, so the list holds only what enumeratePorts puts in it.
    portselector()->clear();
    enumeratePorts();
    showStoredFlag(blockPower(), key("power"));
    showStoredFlag(blockProgram(), key("program"));
    showStoredFlag(limitA(), key("limitA"));
    showStoredFlag(limitB(), key("limitB"));
    showStoredText(maxA(), key("maxA"));
    showStoredText(maxB(), key("maxB"));
    showStoredText(timeoutMinutes(), key("timeoutMinutes"));
    showStoredFlag(slaveTimeout(), key("slaveTimeout"));
    // Through preferenceMonitorOption a missing or bad value selects option 1, so monitor10 always
    // gets an index from 0 to 2 and never returns null here.
    selectMonitorOption(preferenceMonitorOption(storedOrDefault(mPreferences, key("monitor"))));
    setButtonIcon(QStringLiteral("red"));
    infoLabel()->setText(IdleWelcomeText);
}

// Closes the log and About windows where they are open.
void VornikBridge::Event_Close()
{
    if (mLogWindow)
        mLogWindow->close();
    if (mAboutWindow)
        mAboutWindow->close();
}

bool VornikBridge::_EditPrefs_Action()
{
    // Switches only from the main page; the result is true whichever page shows.
    if (bridgeUI()->currentIndex() == MainPage)
        bridgeUI()->setCurrentIndex(PreferencesPage);
    return true;
}

void VornikBridge::savePrefs_Action()
{
    mPreferences.Set(key("maxA"), maxA()->text());
    mPreferences.Set(key("maxB"), maxB()->text());
    mPreferences.Set(key("limitA"), limitA()->isChecked());
    mPreferences.Set(key("limitB"), limitB()->isChecked());
    mPreferences.Set(key("power"), blockPower()->isChecked());
    mPreferences.Set(key("program"), blockProgram()->isChecked());
    // The option index last clicked, which selectMonitorOption keeps in step with the page.
    mPreferences.Set(key("monitor"), prefmonitor);
    mPreferences.Set(key("slaveTimeout"), slaveTimeout()->isChecked());
    mPreferences.Set(key("timeoutMinutes"), timeoutMinutes()->text());
    // On a failed save the user is warned, and the page closes all the same.
    if (!mPreferences.Save())
        mPlatform.messageBoxes->MsgBox(QString::fromLatin1(App::SaveFailedText), MsgBoxStyle::Warning);
    bridgeUI()->setCurrentIndex(MainPage);
}

// Puts the store's values back on the page; writes nothing.
void VornikBridge::exitPrefs_Action()
{
    showStoredText(maxA(), key("maxA"));
    showStoredText(maxB(), key("maxB"));
    showStoredFlag(limitA(), key("limitA"));
    showStoredFlag(limitB(), key("limitB"));
    showStoredFlag(blockPower(), key("power"));
    showStoredFlag(blockProgram(), key("program"));
    selectMonitorOption(preferenceMonitorOption(storedOrDefault(mPreferences, key("monitor"))));
    showStoredText(timeoutMinutes(), key("timeoutMinutes"));
    showStoredFlag(slaveTimeout(), key("slaveTimeout"));
    bridgeUI()->setCurrentIndex(MainPage);
}

void VornikBridge::monitor10_Action(QRadioButton* member)
{
    // The group's id of a button is its index, so prefmonitor holds 0, 1 or 2.
    prefmonitor = mMembers.monitorChoice->id(member);
}

// Selecting an option from code is a click, so that prefmonitor, which Save stores, follows what the page shows.
void VornikBridge::selectMonitorOption(int index)
{
    monitor10(index)->click();
}

void VornikBridge::showStoredFlag(QCheckBox* box, const QString& name)
{
    // preferenceFlag lets a value of any stored type tick or untick the box.
    box->setChecked(preferenceFlag(storedOrDefault(mPreferences, name)));
}

void VornikBridge::showStoredText(QLineEdit* field, const QString& name)
{
    // preferenceText shows numbers, Booleans, lists and objects in a form Save stores back
    // unchanged.
    field->setText(preferenceText(storedOrDefault(mPreferences, name)));
}
