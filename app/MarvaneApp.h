#pragma once

// The application object: runs the main window modally and ends the program
// when it closes. In demo mode it also owns the terminal simulator whose port
// the window lists, and ends it after the window.

#include "app/StartOptions.h"

#include <QApplication>

class CMarvaneApp final : public QApplication {
    Q_OBJECT
public:
    CMarvaneApp(int& argc, char** argv);

    // Runs the window; returns false (the program then ends) like every run.
    bool InitInstance(SStartOptions options);
};
