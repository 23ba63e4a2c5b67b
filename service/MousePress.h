#pragma once

#include <functional>

class QWidget;

// Calls the handler with the position of every mouse press on the control, the second of a double-click
// included. A press the handler reports as handled (true) goes no further.
void onMousePress(QWidget* control, std::function<bool(int x, int y)> handler);

// Calls `then` once, when the click on the control has ended: after its release has been delivered. A new
// press on the control before that release forgets it.
void afterClickEnds(QWidget* control, std::function<void()> then);
