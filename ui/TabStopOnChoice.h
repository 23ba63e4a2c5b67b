#pragma once

class QButtonGroup;

// As in any dialog, Tab enters a group of exclusive options at the selected one and the arrow keys move among
// them: only the selected option is a tab stop. The options stand in one row; Up and Down move like Left and Right.
void keepTabStopOnChoice(QButtonGroup& group);
