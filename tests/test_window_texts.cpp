#include "fixtures/WindowFixture.h"
#include "ui/FittedLabel.h"
#include "ui/FittedText.h"
#include "ui/WelcomeText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

// Every text of the window shows whole in its fixed box, with the fonts of the machine that runs the program:
// at its declared size where it fits, smaller where it does not.
class TestWindowTexts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> mFixture;
    VornikBridge* mWindow = nullptr;
    QFont mPlatformFont;

    static QFont keyFont()
    {
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPointSize(24);
        return font;
    }
    // The character of the Latin-1 set, in which the service's messages are read, that takes the most room.
    static QChar widestKeyCharacter()
    {
        const QFontMetrics metrics(keyFont());
        QChar widest;
        for (int code = 0x20; code <= 0xFF; ++code) {
            const QChar character(code);
            if (character.isPrint() && metrics.horizontalAdvance(character) > metrics.horizontalAdvance(widest))
                widest = character;
        }
        return widest;
    }
    static int layoutFlags(const QLabel* label)
    {
        return int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
    }
    static bool fitsIn(const QLabel* label, const QFont& font)
    {
        const QRect box = label->contentsRect();
        return box.contains(QFontMetrics(font, label).boundingRect(box, layoutFlags(label), label->text()));
    }
    static QRect inkOf(QWidget& control) { return inkOf(&control); }
    // The preferences page's check boxes and radio buttons.
    QList<QAbstractButton*> pageChoices() const
    {
        QList<QAbstractButton*> choices;
        const QWidget* page = mWindow->bridgeUI()->widget(1);
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
                choices << button;
        }
        return choices;
    }
    // A control of the same kind, caption and state as the button, in the font and size given.
    static std::unique_ptr<QAbstractButton> twinOf(const QAbstractButton* button, const QFont& font, QSize size)
    {
        std::unique_ptr<QAbstractButton> twin;
        if (qobject_cast<const QCheckBox*>(button))
            twin = std::make_unique<QCheckBox>(button->text());
        else
            twin = std::make_unique<QRadioButton>(button->text());
        twin->setChecked(button->isChecked());
        twin->setFont(font);
        twin->resize(size);
        return twin;
    }
    // The columns and rows of the control's rendering that hold the text's ink: pixels no lighter than `lightest`.
    static QRect inkOf(QWidget* control, int lightest = 127)
    {
        const QImage image = control->grab().toImage();
        QRect ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) <= lightest)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        return ink;
    }

    // The label shows its text in its own font where the text fits, else in a smaller one in which it fits.
    void expectShownWhole(QLabel* label)
    {
        auto* fitted = dynamic_cast<FittedLabel*>(label);
        QVERIFY2(fitted, "a label of fixed size that draws its text to fit");
        const QFont declared = label->font();
        const QFont shown = fitted->shownFont();
        QVERIFY2(fitsIn(label, shown), qPrintable(QStringLiteral("%1 pt").arg(shown.pointSizeF())));
        if (fitsIn(label, declared))
            QCOMPARE(shown.pointSizeF(), declared.pointSizeF());
        else
            QVERIFY(shown.pointSizeF() < declared.pointSizeF());
        QCOMPARE(shown.family(), declared.family());
        QCOMPARE(shown.bold(), declared.bold());
    }

private slots:
    void initTestCase() { mPlatformFont = QApplication::font(); }
    void init()
    {
        mFixture = std::make_unique<WindowFixture>();
        mWindow = mFixture->window.get();
    }
    void cleanup()
    {
        mFixture.reset();
        QApplication::setFont(mPlatformFont);
    }

    void labelsShowTheirLongestTextsWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString connectedAt =
            QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);

        QTest::newRow("the welcome as the window is built")
            << "infoLabel"
            << "Welcome to Vornik Connect. Select the serial port your Korbo is connected to, or choose Find from the "
               "File menu, then click Connect to link your Korbo to the server.";
        QTest::newRow("the welcome as the window opens") << "infoLabel" << IdleWelcomeText;
        QTest::newRow("the key instructions")
            << "infoLabel"
            << "Share the connection key below to allow someone to control your Korbo. Click on the key to copy it to "
               "the clipboard.";
        QTest::newRow("the preferences page's introduction")
            << "prefsIntro"
            << "You can use the options on this screen to limit what a remote user can do with your Korbo. Select your "
               "options, then click Save.";
        QTest::newRow("the hidden note") << "prefsNotes"
                                         << "To set a maximum level, your Korbo must have firmware 2.107 or later";
        QTest::newRow("the connection's time") << "serverinfo"
                                               << "Server connection ok at " + connectedAt;
        QTest::newRow("waiting") << "serverinfo"
                                 << "Waiting for a new connection";
        QTest::newRow("a port found") << "serverinfo"
                                      << "Found a Korbo on /dev/ttyUSB10";
        QTest::newRow("the widest key") << "connectionKey" << QString(17, widestKeyCharacter());
        QTest::newRow("a key of capitals") << "connectionKey"
                                           << "ABCDEFGHIJKLMNOPQ";
        QTest::newRow("a short key keeps the size") << "connectionKey"
                                                    << "K3Y";
        QTest::newRow("a firmware version") << "version"
                                            << "12.107";
    }

    void labelsShowTheirLongestTextsWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        auto* label = mWindow->findChild<QLabel*>(name);
        QVERIFY(label);
        label->setText(text);
        expectShownWhole(label);
    }

    // On the screen: the first and the last letter of the widest key are drawn whole, clear of the label's edges.
    void theWidestKeyIsDrawnWhole()
    {
        QLabel* key = mWindow->connectionKey();
        auto* fitted = dynamic_cast<FittedLabel*>(key);
        QVERIFY(fitted);
        key->setText(QString(17, widestKeyCharacter()));
        const QRect ink = inkOf(key);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(
            ink.left() > 0 && ink.right() < key->width() - 1,
            qPrintable(QStringLiteral("ink from %1 to %2 of %3").arg(ink.left()).arg(ink.right()).arg(key->width())));
        // Centred: as much room on either side, give or take the letters' bearings.
        QVERIFY(std::abs(ink.left() - (key->width() - 1 - ink.right())) <= 3);
        // All 17 letters, none cut short.
        const QFontMetrics shown(fitted->shownFont(), key);
        QVERIFY(ink.width() >= shown.horizontalAdvance(key->text()) * 9 / 10);
    }

    void theKeyKeepsClearOfItsLabelsEdges_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("key"); // empty: the widest character throughout
        for (const char* family : {"DejaVu Sans", "DejaVu Sans Condensed", "DejaVu Serif"}) {
            QTest::newRow(QByteArray("wide capitals in ") + family) << family << "WWWMM-MWWWM-MMWWW";
            QTest::newRow(QByteArray("the widest character in ") + family) << family << QString();
        }
    }

    // Drawn, the key leaves at least two columns of its label free of any mark on either side.
    void theKeyKeepsClearOfItsLabelsEdges()
    {
        QFETCH(QString, family);
        QFETCH(QString, key);
        QApplication::setFont(QFont(family));
        mWindow = &mFixture->rebuild();
        QLabel* label = mWindow->connectionKey();
        label->setText(key.isEmpty() ? QString(17, widestKeyCharacter()) : key);
        const QRect ink = inkOf(label, qGray(label->palette().color(QPalette::Window).rgb()) - 1);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.left() >= 2 && ink.right() <= label->width() - 3,
                 qPrintable(QStringLiteral("marks from column %1 to %2 of %3")
                                .arg(ink.left())
                                .arg(ink.right())
                                .arg(label->width())));
    }

    // A message from the service can be longer than the status line holds at any size that can still be read:
    // it ends in an ellipsis, and no letter is cut at the edge.
    void aTextTooLongForAnyLegibleSizeIsElided()
    {
        QLabel* status = mWindow->serverinfo();
        auto* fitted = dynamic_cast<FittedLabel*>(status);
        QVERIFY(fitted);
        status->setText(QString(300, QChar('M')));
        QCOMPARE(fitted->shownFont().pointSizeF(), SmallestPointSize);
        const QRect ink = inkOf(status);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.right() < status->width() - 1, qPrintable(QStringLiteral("ink up to %1").arg(ink.right())));
    }

    void captionsShowWhole_data()
    {
        QTest::addColumn<QString>("family"); // empty: the platform's own
        QTest::addColumn<qreal>("largerBy");
        QTest::newRow("the platform's font") << QString() << 0.0;
        QTest::newRow("the platform's font two points larger") << QString() << 2.0;
        // Faces of other widths put the widest caption in another control.
        for (const char* family : {"DejaVu Sans", "DejaVu Sans Condensed", "DejaVu Serif"}) {
            for (const int size : {9, 10, 11, 12}) {
                QTest::newRow(family + QByteArray(" ") + QByteArray::number(size) + " pt")
                    << QString::fromLatin1(family) << qreal(size - 9);
            }
        }
    }

    // Check boxes and radio buttons draw their captions up to their right edges. The caption's ink reaches as far
    // as in a twin control wide enough for any caption, in the same font: no letter is cut off. The page's check
    // boxes and options stand side by side and draw their captions at one size, the largest in which all of them
    // show whole.
    void captionsShowWhole()
    {
        QFETCH(QString, family);
        QFETCH(qreal, largerBy);
        QFont platformFont = QApplication::font();
        if (!family.isEmpty()) {
            platformFont = QFont(family);
            platformFont.setPointSizeF(9);
        }
        platformFont.setPointSizeF(platformFont.pointSizeF() + largerBy);
        QApplication::setFont(platformFont);
        mWindow = &mFixture->rebuild();

        const QList<QAbstractButton*> choices = pageChoices();
        QCOMPARE(choices.size(), 8);
        const qreal size = choices.first()->font().pointSizeF();
        for (QAbstractButton* choice : choices) {
            QCOMPARE(choice->font().pointSizeF(), size);
            const QSize roomy(600, choice->height());
            QCOMPARE(inkOf(choice).right(), inkOf(*twinOf(choice, choice->font(), roomy)).right());
        }

        // The page keeps the platform's font where every caption ends clear of its edge in it, and is drawn
        // smaller where one would be cut. Within a pixel or two of the edge, where the style's margin lies, either
        // may be. Drawn smaller, one step larger would bring some caption to its edge.
        QFont stepLarger = choices.first()->font();
        stepLarger.setPointSizeF(size + PointSizeStep);
        bool allClear = true;
        bool oneCut = false;
        bool oneAtTheEdgeAStepLarger = false;
        for (QAbstractButton* choice : choices) {
            const QSize roomy(600, choice->height());
            const int width = choice->width();
            const int platformEnd = inkOf(*twinOf(choice, platformFont, roomy)).right();
            allClear = allClear && platformEnd < width - 2;
            oneCut = oneCut || platformEnd >= width;
            oneAtTheEdgeAStepLarger =
                oneAtTheEdgeAStepLarger || inkOf(*twinOf(choice, stepLarger, roomy)).right() >= width - 2;
        }
        if (allClear)
            QCOMPARE(size, platformFont.pointSizeF());
        if (oneCut)
            QVERIFY(size < platformFont.pointSizeF());
        if (size < platformFont.pointSizeF())
            QVERIFY(oneAtTheEdgeAStepLarger);
    }
};

QTEST_MAIN(TestWindowTexts)
#include "test_window_texts.moc"
