#pragma once
// Showing a window modally. Tests queue scripts ahead: the next modal window is
// then shown, handed to the script (which works its controls and handlers as a
// user would) and closed if the script left it open, instead of waiting for input.

#include <QDialog>
#include <functional>

class TModal {
public:
    using Script = std::function<void(QDialog&)>;
    static int Exec(QDialog& dialog);
    static void Queue(Script script);
    static int Pending();
    static void Reset();
};
