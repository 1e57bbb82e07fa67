#pragma once
// Registers the drop-down pickers by class name, so grids and property rows can
// name them ("TDDFKyml", "TDDFCddw", "TDDFdwls"), on the data module handed in.
// The workspaces whose editors use them register them when they are made.

class TDatabaseOpt;

void RegisterProjectPickers(TDatabaseOpt& db);
