/*
 * Checks how the window loads, shows, saves and cancels its nine stored settings, with the
 * preferences file on disk as the reference. Each slot gets a fresh WindowFixture from init.
 * openWith writes the file, loads the store and rebuilds the window, so after each openWith or
 * rebuild the window must be reached through mWindow again. shownSettings reads the page's widgets
 * under the file's key names, so a test can compare what shows with what was saved by plain
 * QJsonObject equality. Further slots cover keyboard behaviour on the page: Return and Escape, the
 * tab stop of the monitor options, and Ctrl+C.
 */
#include "fixtures/WindowFixture.h"
#include "ui/MainMenuBar.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

// The window's opening from the stored preferences, and the preferences page with Save and Cancel, checked
// against the preferences file on disk.
class TestPreferencesPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> mFixture;
    VornikBridge* mWindow = nullptr;

    // Puts the file in place (none when empty), loads the store as the application does and opens a window on it.
    void openWith(const QByteArray& fileText)
    {
        // Empty text writes no file, so the defaults case runs with nothing on disk.
        if (!fileText.isEmpty())
            QVERIFY(mFixture->data.write(fileText));
        // Whether or not Load succeeds, the store is filled before the window reads it.
        if (!mFixture->prefs.Load())
            mFixture->prefs.assignDefaults();
        // rebuild gives a new window, so any pointer to the old one must not be used after this.
        mWindow = &mFixture->rebuild();
    }
    // A missing or unparsable file gives an empty object, since fromJson returns a null document.
    QJsonObject storedFile() const { return QJsonDocument::fromJson(mFixture->data.read()).object(); }
    // Index of the checked option among the three, or -1 when none is checked.
    int shownMonitorOption() const
    {
        for (int index = 0; index < 3; ++index) {
            if (mWindow->monitor10(index)->isChecked())
                return index;
        }
        return -1;
    }
    // The nine settings as the page shows them, in the file's terms.
    QJsonObject shownSettings() const
    {
        // Flags come back as Booleans, the three fields as texts, and monitor as the option's
        // index.
        return QJsonObject{{"power", mWindow->blockPower()->isChecked()},
                           {"program", mWindow->blockProgram()->isChecked()},
                           {"limitA", mWindow->limitA()->isChecked()},
                           {"limitB", mWindow->limitB()->isChecked()},
                           {"maxA", mWindow->maxA()->text()},
                           {"maxB", mWindow->maxB()->text()},
                           {"timeoutMinutes", mWindow->timeoutMinutes()->text()},
                           {"slaveTimeout", mWindow->slaveTimeout()->isChecked()},
                           {"monitor", shownMonitorOption()}};
    }
    // Drops the port, so the rest can be compared with shownSettings, which has no port.
    static QJsonObject nineOf(const QJsonObject& file)
    {
        QJsonObject nine = file;
        nine.remove("serial");
        return nine;
    }
    void showActive()
    {
        mWindow->show();
        // Focus and key events need the window to be active, so the keyboard tests wait for that.
        QApplication::setActiveWindow(mWindow);
        QVERIFY(QTest::qWaitForWindowActive(mWindow));
    }
    void showPreferencesPage()
    {
        showActive();
        QVERIFY(mWindow->_EditPrefs_Action());
        // Page 1 of bridgeUI is the preferences page and page 0 is the main page.
        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 1);
    }
    // Edits every setting on the page as a user would.
    void editEverySetting()
    {
        mWindow->blockPower()->setChecked(!mWindow->blockPower()->isChecked());
        mWindow->blockProgram()->setChecked(!mWindow->blockProgram()->isChecked());
        mWindow->limitA()->setChecked(!mWindow->limitA()->isChecked());
        mWindow->limitB()->setChecked(!mWindow->limitB()->isChecked());
        mWindow->slaveTimeout()->setChecked(!mWindow->slaveTimeout()->isChecked());
        mWindow->maxA()->setText("edited A");
        mWindow->maxB()->setText("edited B");
        mWindow->timeoutMinutes()->setText("edited minutes");
        // Clicking the next option, modulo 3, always changes the choice, for example from 2 to 0.
        QTest::mouseClick(mWindow->monitor10((shownMonitorOption() + 1) % 3), Qt::LeftButton);
    }
    // Presses a key where the focus is, as the user would.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sending the key to the focus widget lets the window's tab order and shortcuts act as
        // they would for a user.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    QAction* copyKey() const { return mWindow->mainMenuBar()->item("EditCopy"); }

private slots:
    void init()
    {
        mFixture = std::make_unique<WindowFixture>();
        mWindow = mFixture->window.get();
    }
    void cleanup() { mFixture.reset(); }

    void openingShowsTheStoredPreferences_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QJsonObject>("shown");

        // With no file, all flags are false, both maxima are "100", the timeout is empty and the
        // middle monitor option, 1, is selected.
        QTest::newRow("the defaults, nothing stored")
            << QByteArray() << QJsonObject{{"power", false},       {"program", false},      {"limitA", false},
                                           {"limitB", false},      {"maxA", "100"},         {"maxB", "100"},
                                           {"timeoutMinutes", ""}, {"slaveTimeout", false}, {"monitor", 1}};
        // The serial key is present in the file but is not among the nine shown settings.
        QTest::newRow("every key changed")
            << QByteArray(R"({"power": true, "program": true, "limitA": true, "limitB": true, "maxA": "35",
                             "maxB": "60", "timeoutMinutes": "5", "slaveTimeout": true, "monitor": 2,
                             "serial": "COM1"})")
            << QJsonObject{{"power", true},         {"program", true},      {"limitA", true},
                           {"limitB", true},        {"maxA", "35"},         {"maxB", "60"},
                           {"timeoutMinutes", "5"}, {"slaveTimeout", true}, {"monitor", 2}};
        QTest::newRow("monitor off") << QByteArray(R"({"monitor": 0})")
                                     << QJsonObject{{"power", false},       {"program", false},      {"limitA", false},
                                                    {"limitB", false},      {"maxA", "100"},         {"maxB", "100"},
                                                    {"timeoutMinutes", ""}, {"slaveTimeout", false}, {"monitor", 0}};
        // "true" and 1 read as true, while "false", 0 and "" read as false. Numbers become their
        // text, as in "2.5" and "-3". The out-of-range monitor 7 falls back to 1.
        QTest::newRow("odd values: numbers for texts, texts and numbers for flags, a monitor out of range")
            << QByteArray(R"({"power": "true", "program": 0, "limitA": 1, "limitB": "false", "maxA": 35,
                             "maxB": 2.5, "timeoutMinutes": -3, "slaveTimeout": "", "monitor": 7})")
            << QJsonObject{{"power", true},          {"program", false},      {"limitA", true},
                           {"limitB", false},        {"maxA", "35"},          {"maxB", "2.5"},
                           {"timeoutMinutes", "-3"}, {"slaveTimeout", false}, {"monitor", 1}};
        // A Boolean in a text field shows as "true" and a list as its compact JSON, "[1,2]".
        QTest::newRow("texts that are no numbers, blanks, a Boolean and a list where texts belong")
            << QByteArray(R"({"maxA": "abc", "maxB": true, "timeoutMinutes": [1, 2], "slaveTimeout": true})")
            << QJsonObject{{"power", false}, {"program", false}, {"limitA", false},           {"limitB", false},
                           {"maxA", "abc"},  {"maxB", "true"},   {"timeoutMinutes", "[1,2]"}, {"slaveTimeout", true},
                           {"monitor", 1}};
    }

    void openingShowsTheStoredPreferences()
    {
        QFETCH(QByteArray, file);
        QFETCH(QJsonObject, shown);
        mFixture->test.ports->names = {"COM1", "COM3"};
        openWith(file);

        QCOMPARE(shownSettings(), shown);
        QCOMPARE(mWindow->prefmonitor, shown.value("monitor").toInteger()); // Save would store what shows
        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
        QCOMPARE(mWindow->portselector()->count(), 2);
        QCOMPARE(mWindow->portselector()->currentText(), QStringLiteral("COM1"));
        QCOMPARE(mWindow->connectButton()->icon().pixmap(40, 40).toImage().pixel(27, 21), qRgb(188, 0, 2));
        QCOMPARE(mWindow->infoLabel()->text(),
                 QStringLiteral("Welcome to Vornik Connect. Select the serial port your Korbo is connected to, or "
                                "press Ctrl + F to find it, then click Connect to link your Korbo to the server. "));
        QVERIFY(mFixture->test.messageBoxes->shown.isEmpty());
    }

    void aStoreWithoutTheKeysOpensWithTheDefaults()
    {
        // A store that is never loaded has none of the keys, so the window itself must fall back
        // to the same defaults.
        Prefs empty(QStringLiteral("VornikConnect"), mFixture->data.dataPath());
        VornikBridge window(mFixture->test.platform, empty);
        QCOMPARE(window.maxA()->text(), QStringLiteral("100"));
        QCOMPARE(window.timeoutMinutes()->text(), QString());
        QVERIFY(!window.limitA()->isChecked());
        QVERIFY(window.monitor10(1)->isChecked());
        QCOMPARE(window.prefmonitor, 1);
    }

    void theStoredPortIsSelectedAndTheListFilledOnce()
    {
        mFixture->test.ports->names = {"COM1", "COM3", "COM4"};
        openWith(R"({"serial": "COM3"})");
        QCOMPARE(mWindow->portselector()->count(), 3);
        QCOMPARE(mWindow->portselector()->currentText(), QStringLiteral("COM3"));
    }

    void saveWritesWhatThePageShows_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("typedMaximum");

        // A null typedMaximum leaves maxA as opened. An empty but non-null one still clears the
        // field and types nothing.
        QTest::newRow("nothing changed writes all nine keys again") << QByteArray() << false << QString();
        QTest::newRow("every setting changed") << QByteArray(R"({"monitor": 2, "maxA": "7"})") << true << QString();
        QTest::newRow("abc typed as a maximum is stored as abc") << QByteArray() << false << QStringLiteral("abc");
        QTest::newRow("an empty maximum") << QByteArray() << true << QStringLiteral("");
        // 100,000 characters is more than QLineEdit's default maxLength of 32767, so it only fits
        // if the window lifts that limit.
        QTest::newRow("a maximum of 100,000 characters") << QByteArray() << false << QString(100'000, QChar('9'));
    }

    void saveWritesWhatThePageShows()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, edit);
        QFETCH(QString, typedMaximum);
        openWith(file);
        showPreferencesPage();
        if (edit)
            editEverySetting();
        if (!typedMaximum.isNull()) {
            mWindow->maxA()->clear();
            mWindow->maxA()->insert(typedMaximum); // as typed: the field takes texts of any length
            QCOMPARE(mWindow->maxA()->text(), typedMaximum);
        }
        // Snapshot before Save, so the file is compared with what the user saw on the page.
        const QJsonObject shown = shownSettings();

        QTest::mouseClick(mWindow->savePrefs(), Qt::LeftButton);
        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
        QCOMPARE(nineOf(storedFile()), shown);
        // No port was chosen here, so the file's serial is expected to be absent or empty.
        QCOMPARE(storedFile().value("serial").toString(), QString());
        QVERIFY(mFixture->test.messageBoxes->shown.isEmpty());

        // What was saved comes back unchanged in a window opened on the file.
        mFixture->prefs.Load();
        // Reload first, so the new window reads what Save wrote rather than the store left in
        // memory.
        mWindow = &mFixture->rebuild();
        QCOMPARE(shownSettings(), shown);
    }

    void saveStoresTheOptionShownAfterOpeningAndCancel_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("clickedThenCancelled");
        // -1 means Save straight away, without clicking any option.
        QTest::newRow("opened with Off, saved at once") << 0 << -1;
        QTest::newRow("opened with every 10 secs, saved at once") << 2 << -1;
        QTest::newRow("Off stored, every 10 secs clicked, then Cancel") << 0 << 2;
        QTest::newRow("every 5 secs stored, Off clicked, then Cancel") << 1 << 0;
    }

    void saveStoresTheOptionShownAfterOpeningAndCancel()
    {
        QFETCH(int, stored);
        QFETCH(int, clickedThenCancelled);
        openWith(QStringLiteral(R"({"monitor": %1})").arg(stored).toUtf8());
        showPreferencesPage();
        // For example, with 0 stored and 2 clicked, prefmonitor becomes 2, Cancel puts it back to
        // 0, and Save must write 0.
        if (clickedThenCancelled >= 0) {
            QTest::mouseClick(mWindow->monitor10(clickedThenCancelled), Qt::LeftButton);
            QCOMPARE(mWindow->prefmonitor, clickedThenCancelled);
            QTest::mouseClick(mWindow->exitPrefs(), Qt::LeftButton);
            QCOMPARE(shownMonitorOption(), stored);
            QVERIFY(mWindow->_EditPrefs_Action());
        }
        QTest::mouseClick(mWindow->savePrefs(), Qt::LeftButton);
        // toInt(-1) makes a missing key fail, instead of reading as 0 and passing the Off rows.
        QCOMPARE(storedFile().value("monitor").toInt(-1), stored);
    }

    void aClickedOptionIsSaved()
    {
        openWith({});
        showPreferencesPage();
        QTest::mouseClick(mWindow->monitor10(2), Qt::LeftButton);
        QCOMPARE(mWindow->prefmonitor, 2);
        QTest::mouseClick(mWindow->savePrefs(), Qt::LeftButton);
        QCOMPARE(storedFile().value("monitor").toInt(-1), 2);
    }

    void cancelPutsTheStoreBackAndWritesNothing()
    {
        // Compared byte for byte at the end, so Cancel must not rewrite the file even with the
        // same values.
        const QByteArray file = R"({"power": true, "maxA": "35", "timeoutMinutes": "5", "monitor": 0})";
        openWith(file);
        const QJsonObject opened = shownSettings();
        showPreferencesPage();
        editEverySetting();
        // Proves the edits changed something, so equality after Cancel shows that it restored
        // them.
        QVERIFY(shownSettings() != opened);

        QTest::mouseClick(mWindow->exitPrefs(), Qt::LeftButton);
        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
        QCOMPARE(shownSettings(), opened);
        QCOMPARE(mWindow->prefmonitor, 0);
        QCOMPARE(mFixture->data.read(), file);
    }

    // Cancel goes back to the last save's values, not to the file as it was at opening.
    void cancelShowsWhatAnEarlierSaveAssigned()
    {
        openWith({});
        showPreferencesPage();
        mWindow->maxB()->setText("42");
        QTest::mouseClick(mWindow->savePrefs(), Qt::LeftButton);
        QVERIFY(mWindow->_EditPrefs_Action());
        mWindow->maxB()->setText("43");
        QTest::mouseClick(mWindow->exitPrefs(), Qt::LeftButton);
        QCOMPARE(mWindow->maxB()->text(), QStringLiteral("42"));
    }

    void aValueOfAnotherTypeIsKeptAsItsTextThroughCancelAndSave_data()
    {
        QTest::addColumn<QByteArray>("storedMaximum");
        QTest::addColumn<QString>("text");
        QTest::newRow("a whole number") << QByteArray("35") << "35";
        QTest::newRow("a fraction") << QByteArray("2.5") << "2.5";
        QTest::newRow("a negative number") << QByteArray("-10") << "-10";
        QTest::newRow("a large number") << QByteArray("12345678901") << "12345678901";
        QTest::newRow("a Boolean") << QByteArray("false") << "false";
        // null shows as an empty field, and an object shows as its compact JSON text.
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("an object") << QByteArray(R"({"a": 1})") << R"({"a":1})";
    }

    void aValueOfAnotherTypeIsKeptAsItsTextThroughCancelAndSave()
    {
        QFETCH(QByteArray, storedMaximum);
        QFETCH(QString, text);
        openWith("{\"maxA\": " + storedMaximum + "}");
        QCOMPARE(mWindow->maxA()->text(), text);
        showPreferencesPage();
        QTest::mouseClick(mWindow->exitPrefs(), Qt::LeftButton);
        QCOMPARE(mWindow->maxA()->text(), text);
        QVERIFY(mWindow->_EditPrefs_Action());
        QTest::mouseClick(mWindow->savePrefs(), Qt::LeftButton);
        // The saved value is the text, so a stored 35 comes back as the string "35" rather than a
        // number.
        QCOMPARE(storedFile().value("maxA"), QJsonValue(text));

        mFixture->prefs.Load();
        mWindow = &mFixture->rebuild();
        QCOMPARE(mWindow->maxA()->text(), text);
    }

    void aFailedSaveShowsTheMessageOnceAndTheMainPage()
    {
        openWith({});
        showPreferencesPage();
        mWindow->maxA()->setText("55");
        // A plain file takes the folder's place: no save can succeed, not even with root's rights.
        QVERIFY(mFixture->data.blockFolder());

        QTest::mouseClick(mWindow->savePrefs(), Qt::LeftButton);
        // The failure is reported in exactly one warning box.
        QCOMPARE(mFixture->test.messageBoxes->texts(), QStringList({"Could not save preferences"}));
        QCOMPARE(mFixture->test.messageBoxes->shown[0].style, MsgBoxStyle::Warning);
        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
        // The values stay assigned in the store, so Cancel and the saves at quit see them.
        QCOMPARE(mFixture->prefs.Get("maxA").toString(), QStringLiteral("55"));
        QVERIFY(mWindow->_EditPrefs_Action());
        mWindow->maxA()->setText("66");
        QTest::mouseClick(mWindow->exitPrefs(), Qt::LeftButton);
        // Cancel restores 55 from the store, even though it never reached disk.
        QCOMPARE(mWindow->maxA()->text(), QStringLiteral("55"));
    }

    void preferencesWhileThePageShowsChangesNothing()
    {
        openWith({});
        showPreferencesPage();
        mWindow->maxA()->setText("12");
        // Asking for the page while it already shows keeps the unsaved edit and writes nothing.
        QVERIFY(mWindow->_EditPrefs_Action());
        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 1);
        QCOMPARE(mWindow->maxA()->text(), QStringLiteral("12"));
        // openWith({}) wrote no file, and none may appear.
        QCOMPARE(mFixture->data.read(), QByteArray());
    }

    void returnSavesAndEscapeCancels_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("saved");
        // focus is a widget's object name, looked up with findChild on the window.
        QTest::newRow("Return in a text field saves") << "maxA" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter on a check box saves") << "limitA" << int(Qt::Key_Enter) << true;
        QTest::newRow("Return on Save saves") << "savePrefs" << int(Qt::Key_Return) << true;
        QTest::newRow("Return on Cancel cancels") << "exitPrefs" << int(Qt::Key_Return) << false;
        QTest::newRow("Escape in a text field cancels") << "timeoutMinutes" << int(Qt::Key_Escape) << false;
        QTest::newRow("Escape on a monitor option cancels") << "monitor10" << int(Qt::Key_Escape) << false;
    }

    void returnSavesAndEscapeCancels()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, saved);
        openWith({});
        showPreferencesPage();
        mWindow->maxA()->setText("77");
        QWidget* focused = mWindow->findChild<QWidget*>(focus);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key(key));

        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
        // An unsaved maxA is not in the file, so toString gives empty, and the field goes back to
        // the default "100".
        QCOMPARE(storedFile().value("maxA").toString(), saved ? QStringLiteral("77") : QString());
        QCOMPARE(mWindow->maxA()->text(), saved ? QStringLiteral("77") : QStringLiteral("100"));
    }

    void returnAndEscapeDoNothingOnTheMainPage()
    {
        openWith({});
        showActive();
        // A setting changed but neither saved nor cancelled: Cancel would put the stored value back.
        mWindow->maxA()->setText("12");
        mWindow->connectButton()->setFocus();
        QTest::keyClick(mWindow->connectButton(), Qt::Key_Escape);
        QCOMPARE(mWindow->maxA()->text(), QStringLiteral("12"));
        // Return on the main page must neither open the preferences page nor write the file.
        QTest::keyClick(mWindow->portselector(), Qt::Key_Return);
        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
        QCOMPARE(mFixture->data.read(), QByteArray());
    }

    void tabEntersTheMonitorOptionsAtTheSelectedOne_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("arrow");
        QTest::addColumn<int>("moved");
        QTest::newRow("Off selected, Right goes to every 5 secs") << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("every 5 secs selected, Right goes to every 10 secs") << 1 << int(Qt::Key_Right) << 2;
        QTest::newRow("every 5 secs selected, Left goes to Off") << 1 << int(Qt::Key_Left) << 0;
        QTest::newRow("every 10 secs selected, Left goes to every 5 secs") << 2 << int(Qt::Key_Left) << 1;
        QTest::newRow("Down goes on like Right") << 0 << int(Qt::Key_Down) << 1;
        QTest::newRow("Up goes back like Left") << 2 << int(Qt::Key_Up) << 1;
    }

    void tabEntersTheMonitorOptionsAtTheSelectedOne()
    {
        QFETCH(int, stored);
        QFETCH(int, arrow);
        QFETCH(int, moved);
        openWith(QStringLiteral(R"({"monitor": %1})").arg(stored).toUtf8());
        showPreferencesPage();
        mWindow->maxB()->setFocus();
        press(Qt::Key_Tab);
        // Tab from maxB lands on the checked option, whichever one that is.
        QCOMPARE(QApplication::focusWidget(), mWindow->monitor10(stored));

        // An arrow key moves the focus and the selection together, as a click would.
        press(Qt::Key(arrow));
        QCOMPARE(QApplication::focusWidget(), mWindow->monitor10(moved));
        QVERIFY(mWindow->monitor10(moved)->isChecked());
        QCOMPARE(mWindow->prefmonitor, moved);

        // The options are one stop, entered from either side at the selected one.
        press(Qt::Key_Tab);
        // Tab leaves the whole group for Cancel, and Shift+Tab comes back to the selected option,
        // not to the first one.
        QCOMPARE(QApplication::focusWidget(), mWindow->exitPrefs());
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), mWindow->monitor10(moved));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), mWindow->maxB());

        // Cancel selects the stored option again, and Tab follows it.
        QTest::mouseClick(mWindow->exitPrefs(), Qt::LeftButton);
        QVERIFY(mWindow->_EditPrefs_Action());
        mWindow->maxB()->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), mWindow->monitor10(stored));
    }

    // A press on an option that the pointer leaves before the release gives it the focus but does not choose it.
    void theTabStopStaysWithTheSelectedOptionAfterAPressNotChosen()
    {
        openWith(R"({"monitor": 2})");
        showPreferencesPage();
        QTest::mousePress(mWindow->monitor10(0), Qt::LeftButton);
        // Releasing at (-40, -40), outside the button, leaves the press without a click.
        QTest::mouseRelease(mWindow->monitor10(0), Qt::LeftButton, {}, QPoint(-40, -40));
        QCOMPARE(QApplication::focusWidget(), mWindow->monitor10(0));
        QVERIFY(mWindow->monitor10(2)->isChecked());

        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), mWindow->exitPrefs());
        press(Qt::Key_Tab, Qt::ShiftModifier);
        // The group's tab stop stays with the checked option 2, even though option 0 had the
        // focus.
        QCOMPARE(QApplication::focusWidget(), mWindow->monitor10(2));
    }

    void ctrlCInATextFieldCopiesItsSelection()
    {
        openWith({});
        showPreferencesPage();
        // The spy on the action's triggered signal tells the Copy Key shortcut apart from the
        // field's own copy.
        QSignalSpy copyKeyChosen(copyKey(), &QAction::triggered);
        mWindow->timeoutMinutes()->setText("twelve minutes");
        mWindow->timeoutMinutes()->setFocus();
        // Selecting 6 characters from the start selects "twelve".
        mWindow->timeoutMinutes()->setSelection(0, 6);
        QTest::keyClick(mWindow->timeoutMinutes(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("twelve"));
        QCOMPARE(copyKeyChosen.count(), 0);

        // Elsewhere in the window Ctrl+C is Copy Key.
        mWindow->blockPower()->setFocus();
        QTest::keyClick(mWindow->blockPower(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copyKeyChosen.count(), 1);
        QTest::mouseClick(mWindow->exitPrefs(), Qt::LeftButton);
        mWindow->connectButton()->setFocus();
        // The shortcut also acts on the main page after Cancel.
        QTest::keyClick(mWindow->connectButton(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copyKeyChosen.count(), 2);
    }

    void theTextFieldsTakeTextsOfAnyLength()
    {
        // 200,000 characters is far over QLineEdit's default maxLength of 32767, so a length kept
        // in full shows that each field's limit has been raised.
        const QString longText(200'000, QChar('x'));
        for (QLineEdit* field : {mWindow->maxA(), mWindow->maxB(), mWindow->timeoutMinutes()}) {
            field->setText(longText);
            QCOMPARE(field->text().size(), longText.size());
        }
    }
};

QTEST_MAIN(TestPreferencesPage)
#include "test_preferences_page.moc"
