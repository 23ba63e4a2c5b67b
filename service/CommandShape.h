#pragma once

#include <QStringView>
#include <QtGlobal>

// The shape of a command line, read after any leading blanks and before any trailing line ends: the forms whose
// meaning every box shares, and everything else.
struct CommandShape
{
    enum class Kind
    {
        Status,     // "S"
        OutputsOff, // "K"
        Program,    // "M" and digits
        Power,      // "L" or "H", digits or nothing after it
        Level,      // "A" or "B" and digits
        Raise,      // "A+" or "B+"
        Lower,      // "A-" or "B-"
        Other,      // anything else: a box may read it in any way, on either channel
    };

    Kind kind = Kind::Other;
    // The channel of a level, raise or lowering: 'A' or 'B'.
    char16_t letter = 0;
    // A level's digits, saturating at the largest 64-bit number.
    qint64 level = 0;
    // Its letter is in lower case: a box that knows only the upper case may skip it and read the rest alone.
    bool lowerCase = false;
    // Exactly as the program writes it: upper case, nothing around it, a level without leading zeros.
    bool canonical = false;

    bool namesChannel() const { return kind == Kind::Level || kind == Kind::Raise || kind == Kind::Lower; }
};

CommandShape commandShape(QStringView command);

// The value of a run of ASCII digits, saturating at the largest 64-bit number.
qint64 digitsValue(QStringView digits);
