#pragma once

#include "service/BoxReading.h"
#include "service/LineBacklog.h"

#include <QString>

// What the program knows about the line to the box: the output it may still be carrying, and the levels the
// box will have once it has read it all.
struct BoxLine
{
    LineBacklog backlog;
    BoxLevels levels;
    // Every level the box may pass through while it reads the output still on the line: a discard may stop it
    // anywhere on the way.
    BoxLevels onTheWay;

    // A command written with its CR; the bytes are the command's characters, one byte each.
    void written(const QString& command, double now);
    // An outputs-off command, once the output not yet sent has been thrown away: the text to write.
    QString discardedFor(const QString& command, double now);
    // The levels a status line gives, brought forward by what was written after its request.
    void statusRead(const BoxLevels& reading);
};
