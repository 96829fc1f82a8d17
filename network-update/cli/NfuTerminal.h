// What nfu's standard error is: a terminal that takes live lines (redrawn in
// place with cursor movements), and how wide it is.
#pragma once

// True when standard error is a terminal, TERM is not "dumb" and NO_COLOR is
// not set (to a non-empty text): only then does nfu move the cursor.
bool bxNfuLiveTerminal();

// The columns of the terminal on standard error; 0 when not known.
int bxNfuTerminalWidth();
