#pragma once
// The application object: an error that no window handler caught ends in the
// standard error box instead of ending the program.

#include <QApplication>

class TKelvaraApplication : public QApplication {
public:
    TKelvaraApplication(int& argc, char** argv);
    ~TKelvaraApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// The standard error box: the application title and the error text.
void ShowApplicationError(const QString& text);
