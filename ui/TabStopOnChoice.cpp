#include "ui/TabStopOnChoice.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// Qt hands the tab stop to whichever option takes the focus; it comes back to the selected one whenever the
// selection changes or the focus leaves an option.
class TabStopOnChoice : public QObject
{
public:
    explicit TabStopOnChoice(QButtonGroup& group) : QObject(&group), mGroup(group)
    {
        for (QAbstractButton* button : group.buttons())
            button->installEventFilter(this);
        connect(&group, &QButtonGroup::idToggled, this, &TabStopOnChoice::follow);
        follow();
    }

protected:
    bool eventFilter(QObject* option, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            follow();
        if (event->type() == QEvent::KeyPress)
            return alongTheRow(option, *static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    // The options stand in one row, where Qt moves only with Left and Right: Up and Down move as well.
    static bool alongTheRow(QObject* option, const QKeyEvent& press)
    {
        const int key = press.key();
        if ((key != Qt::Key_Up && key != Qt::Key_Down) || press.modifiers() != Qt::NoModifier)
            return false;
        QKeyEvent along(QEvent::KeyPress, key == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(option, &along);
        return true;
    }

    void follow()
    {
        const QAbstractButton* selected = mGroup.checkedButton();
        for (QAbstractButton* button : mGroup.buttons())
            button->setFocusPolicy(button == selected || !selected ? Qt::StrongFocus : Qt::ClickFocus);
    }

    QButtonGroup& mGroup;
};

} // namespace

void keepTabStopOnChoice(QButtonGroup& group)
{
    new TabStopOnChoice(group);
}
