// Puts arbitrary bytes where the preferences file lives, loads the store as the application does and opens the main
// window on it; then works the preferences page as a user may, following a script taken from the input: Edit >
// Preferences (also while the page shows), ticks, typing, monitor options, Save and Cancel, with the folder now
// and then replaced by a file or closed to new files, so that saves fail. The page must first show what the file
// held (a text field's setting as its text); Save must store what the page shows, or fail with its message and
// leave the files as they were; Cancel must put back what was last saved and write nothing; every member that
// the program does not know must come back untouched, and a file that was rejected must be kept as "<file>.bad".

#include "app/App.h"
#include "app/Prefs.h"
#include "fixtures/FakePlatform.h"
#include "fixtures/PrefsFolder.h"
#include "fuzz/OffscreenApplication.h"
#include "ui/MainMenuBar.h"
#include "ui/VornikBridge.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Harness
{
    PrefsFolder data;
    TestPlatform test;
};

Harness* harness = nullptr;
// For the report of a broken invariant: the file as it was given, and as it was saved last.
QByteArray fileGiven;
QByteArray fileSaved;

void require(bool condition, const char* what, const QString& key = {})
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s %s\nfile given:\n%s\nfile saved:\n%s\n", what, qPrintable(key),
                     fileGiven.toPercentEncoding(" {}[]:,\"\n").constData(),
                     fileSaved.toPercentEncoding(" {}[]:,\"\n").constData());
        std::abort();
    }
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString badPath()
{
    return harness->data.filePath() + QStringLiteral(".bad");
}

// The preferences file and its ".bad" copy as they stand (nullopt where there is none).
struct Files
{
    std::optional<QByteArray> file = readFile(harness->data.filePath());
    std::optional<QByteArray> bad = readFile(badPath());
    bool operator==(const Files&) const = default;
};

// A value as Qt reads back what it writes, again and again until it stays. Its parser keeps a string's bytes, but
// a raw U+FEFF that begins a string or a key without an escape is not part of the text that it reads; it writes a
// leading mark raw, so that, written and read again, such a string loses a mark each time and such a key sorts
// elsewhere in its object. A string that holds an escape keeps its marks.
QJsonValue settled(const QJsonValue& value)
{
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    for (;;) {
        const QByteArray again = QJsonDocument(QJsonDocument::fromJson(text).array()).toJson(QJsonDocument::Compact);
        if (again == text)
            break;
        text = again;
    }
    const QJsonArray read = QJsonDocument::fromJson(text).array();
    return read.isEmpty() ? value : read.first();
}

bool sameValue(const QJsonValue& a, const QJsonValue& b)
{
    return QJsonDocument(QJsonArray{settled(a)}).toJson(QJsonDocument::Compact) ==
           QJsonDocument(QJsonArray{settled(b)}).toJson(QJsonDocument::Compact);
}

// The file's members under the keys that saves and loads leave them, their values as read; nullopt where two keys
// become one, for then which value a lookup finds is Qt's affair.
std::optional<QJsonObject> keysAsReadBack(const QJsonObject& given)
{
    QJsonObject filed;
    for (auto member = given.begin(); member != given.end(); ++member) {
        const QString key = settled(QJsonObject{{member.key(), 0}}).toObject().begin().key();
        if (filed.contains(key))
            return std::nullopt;
        filed.insert(key, member.value());
    }
    return filed;
}

// A text field shows a stored value of another type as a text that stands for the same value.
bool standsFor(const QString& text, const QJsonValue& stored)
{
    switch (stored.type()) {
    case QJsonValue::String:
        return text == stored.toString();
    case QJsonValue::Bool:
        return text == (stored.toBool() ? QLatin1String("true") : QLatin1String("false"));
    case QJsonValue::Double: {
        bool isNumber = false;
        const double value = text.toDouble(&isNumber);
        return isNumber && value == stored.toDouble();
    }
    case QJsonValue::Array:
    case QJsonValue::Object: {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        return stored.isArray() ? document.isArray() && sameValue(document.array(), stored)
                                : document.isObject() && sameValue(document.object(), stored);
    }
    default:
        return text.isEmpty();
    }
}

// The nine settings as the page shows them, in the file's terms; the monitor option is the selected button's
// index.
QJsonObject shownSettings(const VornikBridge& window)
{
    int monitor = -1;
    for (int index = 0; index < 3; ++index) {
        if (window.monitor10(index)->isChecked())
            monitor = index;
    }
    return QJsonObject{{"power", window.blockPower()->isChecked()},
                       {"program", window.blockProgram()->isChecked()},
                       {"limitA", window.limitA()->isChecked()},
                       {"limitB", window.limitB()->isChecked()},
                       {"maxA", window.maxA()->text()},
                       {"maxB", window.maxB()->text()},
                       {"timeoutMinutes", window.timeoutMinutes()->text()},
                       {"slaveTimeout", window.slaveTimeout()->isChecked()},
                       {"monitor", monitor}};
}

// What the page shows once the window has opened, against the file it was given.
void checkTextField(const QJsonObject& given, const QJsonObject& shown, const QString& key, const QString& fallback)
{
    const QString text = shown.value(key).toString();
    if (!given.contains(key))
        require(text == fallback, "a missing text field's setting is not its default:", key);
    else
        require(standsFor(text, given.value(key)), "a text field does not show its setting:", key);
}

void checkFlag(const QJsonObject& given, const QJsonObject& shown, const QString& key)
{
    if (!given.contains(key))
        require(!shown.value(key).toBool(), "a missing check box's setting is not unticked:", key);
    else if (given.value(key).isBool())
        require(sameValue(shown.value(key), given.value(key)), "a check box does not show its setting:", key);
}

void checkMonitor(const QJsonObject& given, const QJsonObject& shown)
{
    const int option = shown.value(QLatin1String("monitor")).toInt();
    require(option >= 0, "no monitor option is selected");
    const QJsonValue stored = given.value(QLatin1String("monitor"));
    const bool hadAnOption =
        stored.isDouble() && (stored.toDouble() == 0 || stored.toDouble() == 1 || stored.toDouble() == 2);
    if (hadAnOption)
        require(option == stored.toDouble(), "the monitor option shown is not the stored one");
    else if (!given.contains(QLatin1String("monitor")))
        require(option == 1, "a missing monitor option is not 1");
}

void checkOpened(const QJsonObject& given, const QJsonObject& shown)
{
    checkTextField(given, shown, QStringLiteral("maxA"), QStringLiteral("100"));
    checkTextField(given, shown, QStringLiteral("maxB"), QStringLiteral("100"));
    checkTextField(given, shown, QStringLiteral("timeoutMinutes"), QString());
    for (const char* flag : {"limitA", "limitB", "power", "program", "slaveTimeout"})
        checkFlag(given, shown, QString::fromLatin1(flag));
    checkMonitor(given, shown);
}

// A JSON object's text made from the input, as a hand edit may leave it: the program's keys and others (a key
// twice, an empty key), values of every type in odd forms (escapes, lone surrogates, huge and negative numbers,
// nesting), blanks between the tokens. Qt's parser is not instrumented, so raw bytes alone seldom make an object.
class FileMaker
{
public:
    explicit FileMaker(FuzzedDataProvider& input) : mIn(input) {}

    std::string object(int depth = 0)
    {
        std::string text = blanks() + "{";
        const int members = mIn.ConsumeIntegralInRange(0, depth == 0 ? 14 : 3);
        for (int member = 0; member < members; ++member) {
            text += (member ? "," : "") + blanks() + string(key()) + blanks() + ":" + blanks() + value(depth);
        }
        return text + blanks() + "}" + blanks();
    }

private:
    std::string key()
    {
        static const char* const keys[] = {"limitA",  "limitB", "power",          "program",      "maxA",  "maxB",
                                           "monitor", "serial", "timeoutMinutes", "slaveTimeout", "other", ""};
        return mIn.ConsumeBool() ? std::string(mIn.PickValueInArray(keys)) : mIn.ConsumeRandomLengthString(8);
    }

    std::string value(int depth)
    {
        static const char* const numbers[] = {"0",
                                              "1",
                                              "2",
                                              "-0",
                                              "2.0",
                                              "35",
                                              "1.5",
                                              "-7",
                                              "1e308",
                                              "1e999",
                                              "1e-400",
                                              "0.1",
                                              "9007199254740993",
                                              "3.0000000000000004",
                                              "-1e308",
                                              "123456789012345678901234567890"};
        switch (mIn.ConsumeIntegralInRange(0, depth < 3 ? 7 : 5)) {
        case 0:
            return string(mIn.ConsumeRandomLengthString(24));
        case 1:
            return mIn.PickValueInArray(numbers);
        case 2: {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", mIn.ConsumeFloatingPoint<double>());
            return number;
        }
        case 3:
            return mIn.ConsumeBool() ? "true" : "false";
        case 4:
            return "null";
        case 5:
            return std::to_string(mIn.ConsumeIntegral<qint64>());
        case 6: {
            std::string text = "[";
            const int items = mIn.ConsumeIntegralInRange(0, 3);
            for (int item = 0; item < items; ++item)
                text += (item ? "," : "") + value(depth + 1);
            return text + "]";
        }
        default:
            return object(depth + 1);
        }
    }

    // The characters as a JSON string: quotes, backslashes and control characters escaped, a few escapes of
    // the input's choosing put in; bytes past ASCII go in raw (and may not be UTF-8).
    std::string string(const std::string& characters)
    {
        static const char* const escapes[] = {"\\n",     "\\t",     "\\u0000", "\\ud800", "\\udc00", "\\ud83d\\ude00",
                                              "\\u00e9", "\\/",     "\\\\",    "\\\"",    " ",       "\\u00a0",
                                              "\\u2028", "\\ufeff", "\\r\\n"};
        std::string text = "\"";
        for (const char c : characters) {
            if (c == '\x01' && mIn.remaining_bytes() > 0) {
                text += mIn.PickValueInArray(escapes);
            } else if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                text += escaped;
            } else {
                text += c;
            }
        }
        return text + "\"";
    }

    std::string blanks()
    {
        static const char* const forms[] = {"", "", "", " ", "\n", "\r\n", "\t", "  \n    "};
        return mIn.PickValueInArray(forms);
    }

    FuzzedDataProvider& mIn;
};

constexpr size_t MaxScriptBytes = 96;

// What may stand in the way of a save.
enum class Obstacle
{
    None,
    FolderIsAFile,
    FolderClosed
};

// One input's run: the window on the loaded store, the script's steps, and what the page and the files must
// show after each.
class PageRun
{
public:
    PageRun(FuzzedDataProvider& input, VornikBridge& window, const QJsonObject& given, bool rejected, bool mergedKeys)
        : mIn(input), mWindow(window), mGiven(given), mRejected(rejected), mMergedKeys(mergedKeys),
          mStored(shownSettings(window))
    {
    }

    void step()
    {
        const int choice = mIn.ConsumeIntegralInRange(0, 7);
        if (choice == 0) {
            obstruct(static_cast<Obstacle>(mIn.ConsumeIntegralInRange(0, 2)));
            return;
        }
        // Only the page's own controls change settings; from the main page the user first opens it.
        if (choice == 1 || !pageShown()) {
            editPreferences();
            return;
        }
        switch (choice) {
        case 2:
            tick();
            break;
        case 3:
            type();
            break;
        case 4:
            mWindow.monitor10(mIn.ConsumeIntegralInRange(0, 2))->click();
            break;
        case 5:
        case 6:
            save();
            break;
        default:
            cancel();
        }
    }

    // At the end the way is cleared and the page saved once more.
    void finish()
    {
        obstruct(Obstacle::None);
        if (!pageShown())
            editPreferences();
        save();
    }

private:
    bool pageShown() const { return mWindow.bridgeUI()->currentIndex() == 1; }

    void editPreferences()
    {
        const QJsonObject shown = shownSettings(mWindow);
        mWindow.mainMenuBar()->item("EditPrefs")->trigger();
        require(pageShown(), "Edit > Preferences does not show the page");
        require(shownSettings(mWindow) == shown, "Edit > Preferences changed a setting");
    }

    void tick()
    {
        QCheckBox* const boxes[] = {mWindow.blockPower(), mWindow.blockProgram(), mWindow.limitA(), mWindow.limitB(),
                                    mWindow.slaveTimeout()};
        mIn.PickValueInArray(boxes)->click();
    }

    void type()
    {
        QLineEdit* const fields[] = {mWindow.maxA(), mWindow.maxB(), mWindow.timeoutMinutes()};
        QLineEdit* field = mIn.PickValueInArray(fields);
        const std::string typed = mIn.ConsumeRandomLengthString(16);
        field->clear();
        field->insert(QString::fromUtf8(typed.data(), qsizetype(typed.size())));
    }

    void save()
    {
        const QJsonObject shown = shownSettings(mWindow);
        const Files before;
        const qsizetype shownBoxes = harness->test.messageBoxes->shown.size();
        mWindow.savePrefs()->click();
        require(!pageShown(), "Save does not go back to the main page");
        // Whether or not the file was written, the store holds the page's settings now.
        mStored = shown;

        const QList<ScriptedMessageBoxes::Shown>& boxes = harness->test.messageBoxes->shown;
        if (boxes.size() == shownBoxes) {
            require(mObstacle != Obstacle::FolderIsAFile, "a save succeeded where a file stands for the folder");
            checkSaved(shown);
            return;
        }
        require(mObstacle != Obstacle::None, "the save failed");
        require(boxes.size() == shownBoxes + 1 && boxes.last().text == QLatin1String(App::SaveFailedText) &&
                    boxes.last().style == MsgBoxStyle::Warning,
                "a failed save does not show its warning once");
        require(Files() == before, "a failed save changed the files");
    }

    void cancel()
    {
        const Files before;
        mWindow.exitPrefs()->click();
        require(!pageShown(), "Cancel does not go back to the main page");
        require(shownSettings(mWindow) == mStored, "Cancel does not put back the stored settings");
        require(Files() == before, "Cancel wrote a file");
    }

    void checkSaved(const QJsonObject& shown)
    {
        const Files now;
        fileSaved = now.file.value_or(QByteArray());
        if (mRejected)
            require(now.bad == fileGiven, "a rejected file is not kept whole as .bad");
        else
            require(!now.bad, "a file that was loaded is kept as .bad");

        QJsonParseError error;
        const QJsonDocument saved = QJsonDocument::fromJson(fileSaved, &error);
        require(now.file && error.error == QJsonParseError::NoError && saved.isObject(),
                "the saved file is not a JSON object");
        // Which of a key's two values a lookup finds is Qt's affair: for such a file only the save is checked.
        if (mMergedKeys)
            return;

        QJsonObject others = saved.object();
        QJsonObject nine;
        for (auto setting = shown.begin(); setting != shown.end(); ++setting)
            nine.insert(setting.key(), others.take(setting.key()));
        require(sameValue(nine, shown), "Save does not store what the page shows");

        // Every member besides the nine settings (the port name among them) comes back as it was, and nothing
        // else is added.
        QJsonObject othersGiven = mGiven;
        for (auto setting = shown.begin(); setting != shown.end(); ++setting)
            othersGiven.remove(setting.key());
        if (!othersGiven.contains(QLatin1String("serial")))
            othersGiven.insert(QLatin1String("serial"), QString());
        require(sameValue(others, othersGiven), "a member besides the page's settings changed");
    }

    // A file in the folder's place fails every save; a folder closed to new files fails a save that needs a
    // new file. Either is taken away before the next, with the files as they were.
    void obstruct(Obstacle obstacle)
    {
        mClosedFolder.reset();
        if (mObstacle == Obstacle::FolderIsAFile) {
            QFile::remove(harness->data.folderPath());
            QDir().mkpath(harness->data.folderPath());
            if (mKept.file)
                require(harness->data.write(*mKept.file), "the file cannot be put back");
            if (mKept.bad) {
                QFile bad(badPath());
                require(bad.open(QIODevice::WriteOnly) && bad.write(*mKept.bad) == mKept.bad->size(),
                        "the .bad copy cannot be put back");
            }
        }
        mObstacle = obstacle;
        if (obstacle == Obstacle::FolderIsAFile) {
            mKept = Files();
            require(harness->data.blockFolder(), "no file can take the folder's place");
        } else if (obstacle == Obstacle::FolderClosed) {
            mClosedFolder = std::make_unique<ClosedFolder>(harness->data.folderPath());
        }
    }

    FuzzedDataProvider& mIn;
    VornikBridge& mWindow;
    const QJsonObject mGiven;
    const bool mRejected;
    const bool mMergedKeys;
    QJsonObject mStored;
    Obstacle mObstacle = Obstacle::None;
    Files mKept;
    std::unique_ptr<ClosedFolder> mClosedFolder;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startOffscreenApplication(argc, argv);
    harness = new Harness;
    harness->test.ports->names = {QStringLiteral("COM1")};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The first byte chooses: the bytes after the script as they are, or an object made from them. The script
    // comes first, so that the file's bytes are left whole for the raw choice.
    FuzzedDataProvider provider(bytes, size);
    const bool raw = provider.ConsumeBool();
    const std::vector<uint8_t> scriptBytes =
        provider.ConsumeBytes<uint8_t>(provider.ConsumeIntegralInRange<size_t>(0, MaxScriptBytes));
    FuzzedDataProvider script(scriptBytes.data(), scriptBytes.size());
    const std::string text = raw ? provider.ConsumeRemainingBytesAsString() : FileMaker(provider).object();
    const QByteArray input(text.data(), qsizetype(text.size()));
    fileGiven = input;
    fileSaved.clear();
    harness->test.messageBoxes->shown.clear();
    QDir(harness->data.folderPath()).removeRecursively();
    QFile::remove(harness->data.folderPath());
    require(harness->data.write(input), "the file cannot be written");

    QJsonParseError error;
    const QJsonDocument given = QJsonDocument::fromJson(input, &error);
    const bool rejected = !input.trimmed().isEmpty() && (error.error != QJsonParseError::NoError || !given.isObject());
    const std::optional<QJsonObject> filed = keysAsReadBack(rejected ? QJsonObject() : given.object());
    const bool mergedKeys = !filed;
    const QJsonObject givenObject = filed.value_or(given.object());

    // As the application starts: the defaults when nothing could be loaded, then the main window.
    Prefs preferences(QStringLiteral("VornikConnect"), harness->data.dataPath());
    if (!preferences.Load())
        preferences.assignDefaults();
    {
        VornikBridge window(harness->test.platform, preferences);
        if (!mergedKeys)
            checkOpened(givenObject, shownSettings(window));
        PageRun run(script, window, givenObject, rejected, mergedKeys);
        while (script.remaining_bytes() > 0)
            run.step();
        run.finish();
    }
    // No event loop runs here: what the window left for later deletion goes now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
