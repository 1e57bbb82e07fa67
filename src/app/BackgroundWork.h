#pragma once
// Work the user need not wait for, run on a thread of its own once the operation
// that leaves it has returned: removing the documents an undo took out of the
// store, where each removal may wait for the disk. Such work must be safe to stop
// at any instant (what a kill leaves is finished at the next start) and must not
// throw. The process waits for all of it before it ends.

#include <functional>

namespace BackgroundWork {

// Starts work on a thread of its own (here, when no thread can be had).
void Run(std::function<void()> work);
// Returns when all work started so far is done.
void WaitAll();

} // namespace BackgroundWork
