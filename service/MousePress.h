#pragma once

#include <functional>

class QWidget;

// Calls the handler with the position of every mouse press on the control. A press the handler reports as
// handled (true) goes no further.
void onMousePress(QWidget* control, std::function<bool(int x, int y)> handler);
