#pragma once

#include "platform/PortList.h"

#include <utility>

// A port list that holds one port whatever the machine has.
class OnePort : public PortList
{
public:
    explicit OnePort(QString name) : mName(std::move(name)) {}
    int count() const override { return 1; }
    QString name(int index) const override { return index == 0 ? mName : QString(); }

private:
    QString mName;
};
