/*
 * Builds the menu bar from one static table. Each row is either a menu of the bar or an item
 * appended to the menu named in its first column. Every menu, menu action and item gets the row's
 * name as its object name, which is how item, menuNamed and the menu getters find them later.
 */
#include "ui/MainMenuBar.h"

#include <QMenu>

const std::vector<MenuEntry>& MainMenuBar::entries()
{
    // Rows are read in order: a menu's row must come before its items, or menuNamed returns null
    // for them.
    static const std::vector<MenuEntry> table = {
        {"", "FileMenu", "&File", "", true, true, MenuEntry::Menu},
        {"FileMenu", "detectSerial", "&Find Korbo", "Ctrl+F", false, true, MenuEntry::Command},
        {"FileMenu", "showLog", "View &Log", "Ctrl+L", true, true, MenuEntry::Command},
        {"FileMenu", "UntitledSeparator", "-", "", true, true, MenuEntry::Separator},
        {"FileMenu", "FileQuit", "E&xit", "", true, true, MenuEntry::Quit},
        {"", "EditMenu", "&Edit", "", true, true, MenuEntry::Menu},
        {"EditMenu", "EditCopy", "&Copy Key", "Ctrl+C", true, true, MenuEntry::Command},
        {"EditMenu", "EditSeparator2", "-", "", true, false, MenuEntry::Separator},
        {"EditMenu", "EditPrefs", "Preferences", "Ctrl+,", false, true, MenuEntry::Command},
        {"", "helpMenu", "&Help", "", true, true, MenuEntry::Menu},
        {"helpMenu", "FileAbout", "&About", "", true, true, MenuEntry::Command},
    };
    return table;
}

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    for (const MenuEntry& entry : entries()) {
        const QString name = QString::fromLatin1(entry.name);
        const QString text = QString::fromUtf8(entry.text);
        if (entry.kind == MenuEntry::Menu) {
            QMenu* menu = addMenu(text);
            menu->setObjectName(name);
            menu->menuAction()->setObjectName(name);
            continue;
        }
        QMenu* menu = menuNamed(entry.menu);
        QAction* action = entry.kind == MenuEntry::Separator ? menu->addSeparator() : menu->addAction(text);
        action->setObjectName(name);
        action->setVisible(entry.visible);
        action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
        // Only the quit row keeps a platform role. NoRole stops Qt from moving other items, such
        // as About or Preferences, into the macOS application menu because of their text.
        if (entry.kind == MenuEntry::Quit)
            action->setMenuRole(QAction::QuitRole);
        else
            action->setMenuRole(QAction::NoRole);
    }
}

QAction* MainMenuBar::item(const char* name) const
{
    // Searches all descendants, so it also finds a menu's own action, which carries the menu's
    // name.
    return findChild<QAction*>(QString::fromLatin1(name));
}

QMenu* MainMenuBar::menuNamed(const char* name) const
{
    return findChild<QMenu*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}
