// The service for the idle benchmark, in a process of its own: a fake service that answers the key request with
// a key and does nothing else. Prints "port N", "ca PATH" (the authority a client must trust) and "key KEY" once
// it listens, then "line TEXT" for every line its client sends, so that the launcher can see the client waiting
// and count its keep-alives.
#include "fixtures/FakeService.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The service's keys are 17 characters long.
constexpr const char* Key = "ABCDEFGHIJKLMNOPQ";

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    FakeService service;
    if (!service.isListening())
        return 1;
    QObject::connect(&service, &FakeService::lineReceived, [&service](const QByteArray& line) {
        if (line.startsWith(";getkey"))
            service.send(QByteArray(";203:") + Key + "\r\n");
        std::printf("line %s\n", line.constData());
        std::fflush(stdout);
    });
    std::printf("port %d\nca %s\nkey %s\n", service.port(), VORNIK_TEST_DATA_DIR "/ca.pem", Key);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
