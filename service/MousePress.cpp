#include "service/MousePress.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace {

// The second press of a double-click reaches the control as the double-click alone.
bool isPress(const QEvent* event)
{
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
}

class MousePressFilter : public QObject
{
public:
    MousePressFilter(QWidget* control, std::function<bool(int, int)> handler)
        : QObject(control), mHandler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!isPress(event))
            return false;
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        return mHandler(position.x(), position.y());
    }

private:
    std::function<bool(int, int)> mHandler;
};

class MouseReleaseFilter : public QObject
{
public:
    MouseReleaseFilter(QWidget* control, std::function<void()> then) : QObject(control), mThen(std::move(then)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!isPress(event) && event->type() != QEvent::MouseButtonRelease)
            return false;
        deleteLater();
        // Called once the release has gone all the way up through the control's parents: Qt's tooltip hides
        // itself at each of them.
        if (event->type() == QEvent::MouseButtonRelease && mThen)
            QMetaObject::invokeMethod(parent(), std::exchange(mThen, nullptr), Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> mThen;
};

} // namespace

void onMousePress(QWidget* control, std::function<bool(int x, int y)> handler)
{
    control->installEventFilter(new MousePressFilter(control, std::move(handler)));
}

void afterClickEnds(QWidget* control, std::function<void()> then)
{
    control->installEventFilter(new MouseReleaseFilter(control, std::move(then)));
}
