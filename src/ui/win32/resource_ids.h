#ifndef QUORVANE_UI_WIN32_RESOURCE_IDS_H_
#define QUORVANE_UI_WIN32_RESOURCE_IDS_H_

// Resources built into quorvane.exe (quorvane.rc); the program's icon has
// the lowest number, so that the desktop shows it for the file.
#define IDI_QUORVANE 1
#define IDI_FOLDER 2

#endif  // QUORVANE_UI_WIN32_RESOURCE_IDS_H_
