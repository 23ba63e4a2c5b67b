#pragma once

#include <QMenuBar>

#include <vector>

class QAction;
class QMenu;

// One entry of the menu bar as declared: a menu of the bar, or an item of one of the menus.
struct MenuEntry
{
    enum Kind
    {
        Menu,      // a menu of the bar
        Command,   // an item whose command the main window handles
        Separator, // a dividing line
        Quit,      // the application's quit item
    };

    const char* menu; // the menu it belongs to; empty for the menus of the bar
    const char* name;
    const char* text; // "&" marks the mnemonic letter
    const char* shortcut;
    bool autoEnable; // off: enabled only by the main window's enabling rule
    bool visible;
    Kind kind;
};

// The File, Edit and Help menus. Each entry's action carries the entry's name as its object name.
class MainMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    // Every menu and item, in the order they are created and appended.
    static const std::vector<MenuEntry>& entries();

    explicit MainMenuBar(QWidget* parent = nullptr);

    QMenu* FileMenu() const { return menuNamed("FileMenu"); }
    QMenu* EditMenu() const { return menuNamed("EditMenu"); }
    QMenu* helpMenu() const { return menuNamed("helpMenu"); }
    // The item of that name, or null.
    QAction* item(const char* name) const;

private:
    QMenu* menuNamed(const char* name) const;
};
