#include "service/MousePress.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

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
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        return mHandler(position.x(), position.y());
    }

private:
    std::function<bool(int, int)> mHandler;
};

} // namespace

void onMousePress(QWidget* control, std::function<bool(int x, int y)> handler)
{
    control->installEventFilter(new MousePressFilter(control, std::move(handler)));
}
