#pragma once

#include <QString>
#include <QVariant>

class Prefs;

// How the stored preferences are shown on the preferences page. A file edited by hand may hold a value of
// another type than the control's; each is shown in a form that Save stores back unchanged.

// A check box's setting: a Boolean, or a number (ticked unless 0), or a text (ticked unless empty, "0" or
// "false").
bool preferenceFlag(const QVariant& stored);
// A text field's setting: a text as it stands, a number in its shortest exact form ("35", "2.5"), "true" or
// "false", a list or an object as its JSON text, nothing as an empty text.
QString preferenceText(const QVariant& stored);
// The monitor option's index, 0, 1 or 2; any other value is option 1, "every 5 secs".
int preferenceMonitorOption(const QVariant& stored);

// The stored value of the key, or its default when the store lacks it.
QVariant storedOrDefault(const Prefs& preferences, const QString& key);
