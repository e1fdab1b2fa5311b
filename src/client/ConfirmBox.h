// A Yes/No question to the user, and the Escape check that long operations
// poll so that the user can stop them.
#pragma once

#include "CountedString.h"

// Modal box owned by the desktop window, caption "Confirm", buttons Yes and No.
// True only when the user chose Yes; a box that cannot be shown counts as No.
bool ConfirmBox(const String255& Message);

// Returns at once when Flag is set. Otherwise empties the calling thread's
// message queue: every Escape key press asks "Confirm Abort Process" and sets
// Flag on Yes; every other message is handed straight to its window.
void CheckEscapeAbort(bool& Flag);

// Test seam: called at every poll of the queue (Flag clear), before the queue is
// read, so that a test can queue input at a chosen poll. Null: none.
void SetEscapePollObserver(void (*Observer)());
