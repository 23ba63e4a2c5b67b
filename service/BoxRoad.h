#pragma once

#include "service/BoxLine.h"
#include "service/Relay.h"

#include <QString>

// The one road every command takes to the box, so that what the program knows of the line sees all of it: plain
// commands, relayed remote commands, the outputs-off command, and what a tightened limit calls for.
class BoxRoad
{
public:
    // Where the road ends.
    class Ends
    {
    public:
        virtual ~Ends() = default;
        // The command and a CR to the box, at once; false when the port did not take it.
        virtual bool writeToBox(const QString& command) = 0;
        // The output not yet sent is thrown away.
        virtual void discardOutput() = 0;
        // A remote command was refused: logText is logged; then, after any status request to the box, the
        // service is answered.
        virtual void refused(const QString& logText) = 0;
        virtual void replyBlocked() = 0;
    };

    explicit BoxRoad(Ends& ends) : mEnds(ends) {}

    const BoxLine& line() const { return mLine; }
    // The link to the box was opened.
    void opened() { mLine.opened(); }
    void statusRead(qint64 levelA, qint64 levelB, double now, const LineArrival& arrival)
    {
        mLine.statusRead(levelA, levelB, now, arrival);
    }

    void send(const QString& command, double now) { send({}, command, now); }
    // "K", ahead of any output still queued: that output is thrown away first.
    void outputsOff(double now);
    // Each command of a message from the service, judged under the limits of this moment.
    void relay(const QString& message, const RelayLimits& limits, bool linked, double now);
    // A limit or block was made tighter: output still queued is thrown away, and the box asked where it stands.
    void limitsTightened(double now);

private:
    // The command after a CR that ends one a discard cut short, when cutShortEnd holds that CR.
    void send(const QString& cutShortEnd, const QString& command, double now);

    Ends& mEnds;
    BoxLine mLine;
};
