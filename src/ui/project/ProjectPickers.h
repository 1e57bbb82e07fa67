#pragma once
// Registers the drop-down pickers by class name, so grids and property rows can
// name them ("TDDFKyml", "TDDFCddw", "TDDFdwls"). Called once at program start.

void RegisterProjectPickers();
