#include "service/BoxLine.h"

void BoxLine::written(const QString& command, double now)
{
    if (!backlog.mayStillBeSending(now))
        onTheWay = levels;
    backlog.wrote(command.size() + 1, now);
    levels = afterWriting(levels, command);
    onTheWay = onTheWay.joinedWith(levels);
}

QString BoxLine::discardedFor(const QString& command, double now)
{
    levels = onTheWay;
    return backlog.discardedFor(command, now);
}

void BoxLine::statusRead(const BoxLevels& reading)
{
    levels = reading;
    onTheWay = onTheWay.joinedWith(reading);
}
