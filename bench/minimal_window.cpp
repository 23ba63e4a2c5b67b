// The yardstick for the start-up benchmark: the least a Qt Widgets program does to show a window.
#include "ShownSignal.h"

#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    ShownSignal shown;
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Vornik Connect")));
    window.show();
    return QApplication::exec();
}
