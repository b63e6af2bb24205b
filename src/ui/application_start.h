#ifndef QUORVANE_UI_APPLICATION_START_H_
#define QUORVANE_UI_APPLICATION_START_H_

#include <memory>

#include <QApplication>

namespace quorvane {

// Makes the program's QApplication. When Qt can open no window (no graphical
// session, or one that cannot be reached), Qt would abort with advice to
// reinstall; instead this says in one line on standard error that the window
// needs a graphical session and that quorvane-cli does the same job, and
// ends the program with status 1. Qt's messages while starting are shown
// only when it starts. `argc` must outlive the application, as Qt requires.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv);

}  // namespace quorvane

#endif  // QUORVANE_UI_APPLICATION_START_H_
