#pragma once

#include <QString>

// The three kinds of modal message box the application shows, numbered as the Windows message-box function
// numbers them, and the answers they give.
enum class MsgBoxStyle
{
    Plain = 0,               // OK, no icon
    Warning = 48,            // warning icon, OK
    WarningRetryCancel = 53, // warning icon, Retry and Cancel
};

enum class MsgBoxAnswer
{
    Ok = 1,
    Cancel = 2,
    Retry = 4,
};

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Shows the text modally, with an empty title, and returns when the user has answered.
    virtual MsgBoxAnswer MsgBox(const QString& text, MsgBoxStyle style = MsgBoxStyle::Plain) = 0;
};

class ModalMessageBoxes : public MessageBoxes
{
public:
    MsgBoxAnswer MsgBox(const QString& text, MsgBoxStyle style) override;
};
