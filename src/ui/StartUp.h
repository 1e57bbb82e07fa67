#pragma once
// Program start: the data module first, then the one workspace the stage key selects.

#include <QString>
#include <memory>

class QMainWindow;
class TDatabaseOpt;

// The workspace window for a stage key, compared exactly; any other key opens the
// process report workspace. The window works on the data module handed in.
std::unique_ptr<QMainWindow> CreateMainWindow(TDatabaseOpt& dataModule, const QString& jdKey);

// Runs the data module's creation handler (an error goes to the standard error box
// and start-up goes on with empty stage fields) and creates the main window on it.
// The caller owns the module and keeps it while the window lives. A work
// year that is not a four-digit year is named once in a warning; the window opens.
std::unique_ptr<QMainWindow> StartUp(TDatabaseOpt& dataModule);
