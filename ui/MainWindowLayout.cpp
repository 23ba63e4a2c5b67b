/*
 * Builds the window's fixed-size content: a stacked widget whose page 0 is the main page and page
 * 1 the preferences page, filled with controls declared as ControlSpec values. Builder::make
 * creates each control, names it, places it, applies its text and look, and records its tab index
 * in that page's TabChain. The serial ports, TLS socket and timers come from the platform and
 * become children of the window, with the timers off. Only after every control exists are captions
 * fitted, keys wired and tab chains applied, and the monitor options are then spliced in after
 * their group box.
 */
#include "ui/MainWindowLayout.h"

#include "platform/Platform.h"
#include "ui/FittedLabel.h"
#include "ui/FittedText.h"
#include "ui/IconCaptionButton.h"
#include "ui/TabStopOnChoice.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The central widget is fixed at this size and bridgeUI covers all of it, so spec geometries on
// the pages are also window coordinates.
constexpr int WindowWidth = 450;
constexpr int WindowHeight = 250;

const char* const WelcomeText = "Welcome to Vornik Connect. Select the serial port your Korbo is connected to, or "
                                "choose Find from the File menu, then click Connect to link your Korbo to the server.";
const char* const PrefsIntroText = "You can use the options on this screen to limit what a remote user can do with "
                                   "your Korbo. Select your options, then click Save.";
const char* const PrefsNotesText = "To set a maximum level, your Korbo must have firmware 2.107 or later";

// Bits combine with |, e.g. Bold | Multiline is 5. If both RightAligned and Centred are set,
// Centred wins, because applyLook checks it last.
enum Look : unsigned
{
    Plain = 0,
    Bold = 1u << 0,
    Italic = 1u << 1,
    Multiline = 1u << 2,
    Hidden = 1u << 3,
    Disabled = 1u << 4,
    RightAligned = 1u << 5,
    Centred = 1u << 6,
};

// One visible control as declared: where it stands, what it says, where the Tab key takes it.
struct ControlSpec
{
    const char* name;
    QRect geometry; // in window coordinates
    const char* text = "";
    // With -1 the widget stays out of the TabChain. Equal indexes keep their declaration order,
    // since the chain sorts stably.
    int tabIndex = -1;
    unsigned look = Plain;
};

// These overloads are picked at compile time by make's Widget type, so every type built through
// make needs one. Labels and buttons built on QLabel or QAbstractButton use those overloads, and
// combo boxes and frames take no text.
void setText(QLabel* w, const QString& t)
{
    w->setText(t);
}
void setText(QAbstractButton* w, const QString& t)
{
    w->setText(t);
}
void setText(QLineEdit* w, const QString& t)
{
    w->setText(t);
}
void setText(QGroupBox* w, const QString& t)
{
    w->setTitle(t);
}
void setText(QComboBox*, const QString&) {}
void setText(QFrame*, const QString&) {}

// Only labels take alignment and word wrap; the QWidget overload lets make call this for every
// type.
void applyLook(QLabel* label, unsigned look)
{
    label->setWordWrap(look & Multiline);
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (look & RightAligned)
        horizontal = Qt::AlignRight;
    if (look & Centred)
        horizontal = Qt::AlignHCenter;
    // E.g. Multiline | Centred gives AlignHCenter | AlignTop and word wrap on.
    label->setAlignment(horizontal | ((look & Multiline) ? Qt::AlignTop : Qt::AlignVCenter));
}
void applyLook(QWidget*, unsigned) {}

// Tab order among the controls of one page, by their declared tab index.
class TabChain
{
public:
    void add(QWidget* widget, int tabIndex) { mEntries.push_back({tabIndex, widget}); }
    // Must run after every widget is added. Each neighbour pair in index order is linked, e.g.
    // indexes 0, 1, 2 give (0,1) and (1,2). Fewer than two entries link nothing.
    void apply()
    {
        std::stable_sort(mEntries.begin(), mEntries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 1; i < mEntries.size(); ++i)
            QWidget::setTabOrder(mEntries[i - 1].second, mEntries[i].second);
    }

private:
    std::vector<std::pair<int, QWidget*>> mEntries;
};

class Builder
{
public:
    explicit Builder(QMainWindow& window) : mWindow(window) {}

    // origin moves window coordinates into the parent's. E.g. a monitor option at (93, 202) in a
    // group box at (20, 180) lands at (73, 22).
    template <class Widget>
    Widget* make(QWidget* parent, const ControlSpec& declared, TabChain& chain, QPoint origin = {})
    {
        auto* widget = new Widget(parent);
        widget->setObjectName(QString::fromLatin1(declared.name));
        widget->setGeometry(declared.geometry.translated(-origin));
        setText(widget, QString::fromLatin1(declared.text));
        applyLook(widget, declared.look);
        // The font is set only for Bold or Italic, because setFont marks it explicit and the
        // widget would stop following its parent's font.
        if (declared.look & (Bold | Italic)) {
            QFont font = widget->font();
            font.setBold(declared.look & Bold);
            font.setItalic(declared.look & Italic);
            widget->setFont(font);
        }
        if (declared.look & Disabled)
            widget->setEnabled(false);
        if (declared.look & Hidden)
            widget->setVisible(false);
        if (declared.tabIndex >= 0)
            chain.add(widget, declared.tabIndex);
        return widget;
    }

    // The window becomes the Qt parent and deletes the object. The pointer is released only after
    // setParent, so it is never unowned.
    template <class Member> Member* adopt(std::unique_ptr<Member> member, const char* name)
    {
        member->setParent(&mWindow);
        member->setObjectName(QString::fromLatin1(name));
        return member.release();
    }

    // Starts Off, so nothing fires until a caller sets a mode.
    std::unique_ptr<Timer> timer(const Platform& platform, int period)
    {
        auto timer = platform.newTimer();
        timer->setPeriod(period);
        timer->setMode(TimerMode::Off);
        return timer;
    }

private:
    QMainWindow& mWindow;
};

// Without a maximize button, and with SetFixedSize on the window's layout, the window keeps the
// content's fixed size.
void applyWindowSettings(QMainWindow& window)
{
    window.setWindowTitle(QStringLiteral("Vornik Connect"));
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint);
    auto* content = new QWidget(&window);
    content->setFixedSize(WindowWidth, WindowHeight);
    window.setCentralWidget(content);
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// A default and a cancel button have no keys of their own outside a dialog: Return and Enter press the default
// button (or the push button that has the focus), Escape the cancel button, while the page shows.
void giveButtonsTheirKeys(QWidget* page, QPushButton* defaultButton, QPushButton* cancelButton)
{
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The connection's context is the default button, so it ends when that button is
        // destroyed. A push button on this page that has the focus wins, e.g. Tab to Cancel, then
        // Return clicks Cancel.
        QObject::connect(new QShortcut(QKeySequence(key), page), &QShortcut::activated, defaultButton, [=] {
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            (focused && page->isAncestorOf(focused) ? focused : defaultButton)->click();
        });
    }
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), page), &QShortcut::activated, cancelButton,
                     &QPushButton::click);
}

// Any text of any length can be typed in; nothing examines it as it is typed.
void takeAnyText(QLineEdit* field)
{
    // This lifts QLineEdit's default limit of 32767 characters.
    field->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace

MainWindowMembers createMainWindowMembers(QMainWindow& window, const Platform& platform)
{
    // Runs first: bridgeUI is created as a child of the central widget made here.
    applyWindowSettings(window);
    Builder build(window);
    MainWindowMembers m;
    TabChain mainTabs;
    TabChain prefsTabs;

    m.vornikserial = build.adopt(platform.newSerialPort(), "vornikserial");
    m.vornikconnect = build.adopt(platform.newTlsSocket(platform.service.tls), "vornikconnect");
    m.ping = build.adopt(build.timer(platform, 5000), "ping");

    m.bridgeUI = new QStackedWidget(window.centralWidget());
    m.bridgeUI->setObjectName(QStringLiteral("bridgeUI"));
    m.bridgeUI->setGeometry(0, 0, WindowWidth, WindowHeight);
    // Both pages start without a parent; addWidget reparents them into the stack.
    auto* mainPage = new QWidget;
    auto* prefsPage = new QWidget;
    m.bridgeUI->addWidget(mainPage);
    m.bridgeUI->addWidget(prefsPage);
    m.bridgeUI->setCurrentIndex(0);

    auto* connectButton =
        build.make<IconCaptionButton>(mainPage, {"connectButton", {264, 67, 157, 50}, "Connect", 1}, mainTabs);
    connectButton->setIconSize(QSize(40, 40));
    // With the icon 40 wide at x = 25, iconBox spans 25 to 64, and the caption starts at 64 + 1 +
    // 25 = 90 and runs to the frame.
    connectButton->setInsets(25, 25);
    m.connectButton = connectButton;
    m.portselector = build.make<QComboBox>(mainPage, {"portselector", {29, 75, 98, 22}, "", 2}, mainTabs);
    m.serverinfo = build.make<FittedLabel>(mainPage, {"serverinfo", {9, 225, 292, 20}, "Not connected", 3}, mainTabs);
    // If Courier New is missing, the Monospace hint makes Qt pick another fixed-pitch family.
    QFont statusFont(QStringLiteral("Courier New"), 11);
    statusFont.setStyleHint(QFont::Monospace);
    m.serverinfo->setFont(statusFont);
    // Shows what the service sends: never read as markup.
    m.serverinfo->setTextFormat(Qt::PlainText);
    // It sits inside a tab page, never at the window's edge, and its text changes with every remote command:
    // the safe area (non-zero only on phones) need not be looked up from the window each time.
    m.serverinfo->setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    m.infoLabel =
        build.make<FittedLabel>(mainPage, {"infoLabel", {29, 9, 401, 54}, WelcomeText, 0, Bold | Multiline}, mainTabs);

    // Being default, it is the button Return and Enter click, as wired by giveButtonsTheirKeys
    // below.
    m.savePrefs = build.make<QPushButton>(prefsPage, {"savePrefs", {350, 208, 80, 22}, "Save", 0}, prefsTabs);
    m.savePrefs->setDefault(true);
    m.prefsIntro = build.make<FittedLabel>(
        prefsPage, {"prefsIntro", {20, 11, 410, 37}, PrefsIntroText, 1, Bold | Multiline}, prefsTabs);
    m.blockPower =
        build.make<QCheckBox>(prefsPage, {"blockPower", {20, 87, 198, 20}, "Prevent power level change", 2}, prefsTabs);
    m.blockProgram = build.make<QCheckBox>(
        prefsPage, {"blockProgram", {219, 87, 211, 20}, "Prevent program mode change", 3}, prefsTabs);
    m.limitA = build.make<QCheckBox>(prefsPage, {"limitA", {20, 119, 232, 20}, "Set maximum level for channel A", 4},
                                     prefsTabs);
    m.maxA = build.make<QLineEdit>(prefsPage, {"maxA", {251, 118, 41, 22}, "", 5}, prefsTabs);
    m.limitB = build.make<QCheckBox>(prefsPage, {"limitB", {20, 151, 219, 20}, "Set maximum level for channel B", 6},
                                     prefsTabs);
    m.maxB = build.make<QLineEdit>(prefsPage, {"maxB", {251, 150, 41, 22}, "", 7}, prefsTabs);
    m.prefsNotes = build.make<FittedLabel>(
        prefsPage, {"prefsNotes", {20, 39, 410, 20}, PrefsNotesText, 8, Italic | Hidden}, prefsTabs);
    m.GroupBox1 =
        build.make<QGroupBox>(prefsPage, {"GroupBox1", {20, 180, 298, 51}, "Monitor Korbo controls", 9}, prefsTabs);

    // The monitor specs are in page coordinates, and make subtracts this to place them inside the
    // group box.
    const QPoint groupOrigin = m.GroupBox1->pos();
    const ControlSpec monitorSpecs[3] = {
        {"monitor10", {28, 202, 53, 20}, "Off"},
        {"monitor10", {93, 202, 100, 20}, "every 5 secs"},
        {"monitor10", {198, 202, 120, 20}, "every 10 secs"},
    };
    TabChain monitorTabs;
    // Each button's id equals its index property, so checkedId and property("index") agree.
    // Exclusivity keeps exactly one checked once "Off" is checked below.
    m.monitorChoice = new QButtonGroup(m.GroupBox1);
    m.monitorChoice->setExclusive(true);
    for (int index = 0; index < 3; ++index) {
        m.monitor10[index] = build.make<QRadioButton>(m.GroupBox1, monitorSpecs[index], monitorTabs, groupOrigin);
        m.monitor10[index]->setProperty("index", index);
        m.monitorChoice->addButton(m.monitor10[index], index);
    }
    m.monitor10[0]->setChecked(true);

    m.batteryIcon = build.make<QLabel>(mainPage, {"batteryIcon", {326, 228, 35, 20}, "", 6}, mainTabs);
    m.batteryIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m.batteryIcon->setAttribute(Qt::WA_TranslucentBackground);
    m.version = build.make<FittedLabel>(mainPage, {"version", {368, 224, 59, 20}, "", 7, RightAligned}, mainTabs);
    m.version->setTextFormat(Qt::PlainText); // the box's own text
    m.exitPrefs = build.make<QPushButton>(prefsPage, {"exitPrefs", {350, 174, 80, 22}, "Cancel", 10}, prefsTabs);
    m.stopButton =
        build.make<QPushButton>(mainPage, {"stopButton", {178, 179, 95, 32}, "OFF", 8, Hidden | Disabled}, mainTabs);
    m.connectionKey =
        build.make<FittedLabel>(mainPage, {"connectionKey", {29, 127, 392, 40}, "", 4, Bold | Centred}, mainTabs);
    // The key starts at 24 points; FittedLabel draws it smaller when it does not fit.
    QFont keyFont = m.connectionKey->font();
    keyFont.setPointSize(24);
    m.connectionKey->setFont(keyFont);
    m.connectionKey->setTextFormat(Qt::PlainText); // the key as the service sent it
    // The key is fitted three pixels inside its label's sides: two stay clear, and the drawn letters may fall a
    // pixel from their outlines.
    m.connectionKey->setContentsMargins(3, 0, 3, 0);

    // A one-pixel black rule across the whole width, from x = -2 to x = 455.
    m.Line1 = build.make<QFrame>(mainPage, {"Line1", {-2, 222, 458, 1}}, mainTabs);
    // With no frame, the rule is the background filled in Window black over the frame's one-pixel
    // height.
    m.Line1->setFrameShape(QFrame::NoFrame);
    m.Line1->setAutoFillBackground(true);
    QPalette linePalette = m.Line1->palette();
    linePalette.setColor(QPalette::Window, Qt::black);
    m.Line1->setPalette(linePalette);

    // Tab indexes 11 and 12 follow Cancel's 10, so this pair comes last in the preferences page's
    // chain.
    m.slaveTimeout = build.make<QCheckBox>(
        prefsPage, {"slaveTimeout", {20, 56, 232, 20}, "Switch off after timeout (minutes)", 11}, prefsTabs);
    m.timeoutMinutes = build.make<QLineEdit>(prefsPage, {"timeoutMinutes", {251, 55, 41, 22}, "", 12}, prefsTabs);

    // Both this timer and probeTimer are created Off, like ping.
    m.fadetimer = build.adopt(build.timer(platform, 200), "fadetimer");
    m.probe = build.adopt(platform.newSerialPort(), "probe");
    m.probeTimer = build.adopt(build.timer(platform, 5000), "probeTimer");

    for (QLineEdit* field : {m.maxA, m.maxB, m.timeoutMinutes})
        takeAnyText(field);
    // The preferences page's check boxes and monitor options stand side by side: they show their captions at one
    // size.
    const QList<QList<QAbstractButton*>> captionGroups = {{m.slaveTimeout, m.blockPower, m.blockProgram, m.limitA,
                                                           m.limitB, m.monitor10[0], m.monitor10[1], m.monitor10[2]},
                                                          {m.savePrefs},
                                                          {m.exitPrefs},
                                                          {m.stopButton}};
    // Must run after every caption and geometry is set. The first group shares one size taken from
    // its first button's font, and each single button is fitted on its own.
    for (const QList<QAbstractButton*>& group : captionGroups)
        fitCaptions(group);
    keepTabStopOnChoice(*m.monitorChoice);
    giveButtonsTheirKeys(prefsPage, m.savePrefs, m.exitPrefs);

    // Applied only once every control exists. The monitor options have no tab index and are linked
    // by hand below, overriding the chain's link from the group box.
    mainTabs.apply();
    prefsTabs.apply();
    // The monitor options take the group box's place in the preferences page's tab order.
    QWidget::setTabOrder(m.GroupBox1, m.monitor10[0]);
    QWidget::setTabOrder(m.monitor10[0], m.monitor10[1]);
    QWidget::setTabOrder(m.monitor10[1], m.monitor10[2]);
    // After the options, Tab resumes at Cancel, tab index 10, which follows the group box's 9.
    QWidget::setTabOrder(m.monitor10[2], m.exitPrefs);
    // The returned pointers are owned by the window's object tree, not by the struct.
    return m;
}
