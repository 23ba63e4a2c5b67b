// Puts arbitrary bytes where the preferences file lives, loads the store as the application does, opens the main
// window on it, presses Save on the preferences page without an edit and reads the file back: what the user did
// not edit must come back as it was (a text field's setting as its text), every member that the program does
// not know must come back untouched, and a file that was rejected must be kept as "<file>.bad".

#include "app/Prefs.h"
#include "fixtures/FakePlatform.h"
#include "ui/VornikBridge.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Harness
{
    QTemporaryDir data;
    TestPlatform test;
    QString folder() const { return data.filePath(QStringLiteral("VornikConnect")); }
    QString file() const { return folder() + QStringLiteral("/VornikConnect.txt"); }
};

Harness* harness = nullptr;
// For the report of a broken invariant: the file as it was given, and as it was saved.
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

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Values compared as Qt reads them: its parser keeps a string's bytes, but a raw U+FEFF that begins the string
// is not part of the string that it reads (nor of the text that it writes back).
bool sameValue(const QJsonValue& a, const QJsonValue& b)
{
    return QJsonDocument(QJsonArray{a}).toJson(QJsonDocument::Compact) ==
           QJsonDocument(QJsonArray{b}).toJson(QJsonDocument::Compact);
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
        return stored.isArray() ? document.isArray() && document.array() == stored.toArray()
                                : document.isObject() && document.object() == stored.toObject();
    }
    default:
        return text.isEmpty();
    }
}

void checkTextField(const QJsonObject& before, const QJsonObject& after, const QString& key, const QString& fallback)
{
    require(after.value(key).isString(), "a text field's setting is not stored as a text:", key);
    const QString text = after.value(key).toString();
    if (!before.contains(key))
        require(text == fallback, "a missing text field's setting is not its default:", key);
    else
        require(standsFor(text, before.value(key)), "a text field's setting changed:", key);
}

void checkFlag(const QJsonObject& before, const QJsonObject& after, const QString& key)
{
    require(after.value(key).isBool(), "a check box's setting is not stored as a Boolean:", key);
    if (!before.contains(key))
        require(!after.value(key).toBool(), "a missing check box's setting is not unticked:", key);
    else if (before.value(key).isBool())
        require(sameValue(after.value(key), before.value(key)), "a check box's setting changed:", key);
}

void checkMonitor(const QJsonObject& before, const QJsonObject& after)
{
    const QJsonValue monitor = after.value(QLatin1String("monitor"));
    const double option = monitor.toDouble(-1);
    require(monitor.isDouble() && (option == 0 || option == 1 || option == 2), "the monitor option is not 0, 1 or 2");
    const QJsonValue stored = before.value(QLatin1String("monitor"));
    const bool hadAnOption =
        stored.isDouble() && (stored.toDouble() == 0 || stored.toDouble() == 1 || stored.toDouble() == 2);
    if (hadAnOption)
        require(option == stored.toDouble(), "the monitor option changed");
    else if (!before.contains(QLatin1String("monitor")))
        require(option == 1, "a missing monitor option is not 1");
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

} // namespace

// Fontconfig keeps its caches to the end of the process; they are not the program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    harness = new Harness;
    harness->test.ports->names = {QStringLiteral("COM1")};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The first byte chooses: the remaining bytes as they are, or an object made from them.
    FuzzedDataProvider provider(bytes, size);
    const bool raw = provider.ConsumeBool();
    const std::string text = raw ? provider.ConsumeRemainingBytesAsString() : FileMaker(provider).object();
    const QByteArray input(text.data(), qsizetype(text.size()));
    fileGiven = input;
    fileSaved.clear();
    QDir(harness->folder()).removeRecursively();
    require(QDir().mkpath(harness->folder()), "no folder for the file");
    {
        QFile file(harness->file());
        require(file.open(QIODevice::WriteOnly) && file.write(input) == input.size(), "the file cannot be written");
    }

    // As the application starts: the defaults when nothing could be loaded, then the main window.
    Prefs preferences(QStringLiteral("VornikConnect"), harness->data.path());
    if (!preferences.Load())
        preferences.assignDefaults();
    {
        VornikBridge window(harness->test.platform, preferences);
        window.savePrefs()->click();
    }
    // No event loop runs here: what the window left for later deletion goes now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    require(harness->test.messageBoxes->shown.isEmpty(), "the save failed");

    QJsonParseError error;
    const QJsonDocument given = QJsonDocument::fromJson(input, &error);
    const bool rejected = !input.trimmed().isEmpty() && (error.error != QJsonParseError::NoError || !given.isObject());
    const QJsonObject before = rejected ? QJsonObject() : given.object();
    const QString bad = harness->file() + QStringLiteral(".bad");
    if (rejected)
        require(readFile(bad) == input, "a rejected file is not kept whole as .bad");
    else
        require(!QFile::exists(bad), "a file that was loaded is kept as .bad");

    fileSaved = readFile(harness->file());
    const QJsonDocument saved = QJsonDocument::fromJson(fileSaved, &error);
    require(error.error == QJsonParseError::NoError && saved.isObject(), "the saved file is not a JSON object");
    const QJsonObject after = saved.object();

    // Qt's parser drops a U+FEFF at the start of a key, and the object can then hold that key twice; which of
    // the two a lookup finds is Qt's affair, so for such a file only the save itself is checked.
    QStringList keys = before.keys();
    if (keys.removeDuplicates() > 0)
        return 0;

    checkTextField(before, after, QStringLiteral("maxA"), QStringLiteral("100"));
    checkTextField(before, after, QStringLiteral("maxB"), QStringLiteral("100"));
    checkTextField(before, after, QStringLiteral("timeoutMinutes"), QString());
    for (const char* flag : {"limitA", "limitB", "power", "program", "slaveTimeout"})
        checkFlag(before, after, QString::fromLatin1(flag));
    checkMonitor(before, after);
    const QString serial = QStringLiteral("serial");
    require(sameValue(after.value(serial), before.contains(serial) ? before.value(serial) : QJsonValue(QString())),
            "the port name changed");

    // Every member besides the program's keys comes back as it was, and nothing else is added.
    QJsonObject othersBefore = before;
    QJsonObject othersAfter = after;
    for (const auto& [key, value] : Prefs::defaults()) {
        othersBefore.remove(key);
        othersAfter.remove(key);
    }
    require(sameValue(othersAfter, othersBefore), "a member that the program does not know changed");
    return 0;
}
