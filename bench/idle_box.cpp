// The box for the idle benchmark, in a process of its own: a fake box on a pseudo-terminal that answers each
// status request. Prints "port NAME" once the terminal is there, then runs until it is ended.
#include "fixtures/FakeBox.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    FakeBox box;
    if (!box.isValid())
        return 1;
    box.setStatusLine("500:20:30:0:0:0:0:0:2.107\n");
    std::printf("port %s\n", qPrintable(box.portName()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
