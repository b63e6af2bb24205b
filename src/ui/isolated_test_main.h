#ifndef QUORVANE_UI_ISOLATED_TEST_MAIN_H_
#define QUORVANE_UI_ISOLATED_TEST_MAIN_H_

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>

// Like QTEST_MAIN, but the test runs with a fresh temporary home and
// configuration folder, so that neither the program's settings nor Qt's own
// (the file dialogs' history) reach the user's.
#define QUORVANE_ISOLATED_TEST_MAIN(TestObject)                                  \
  int main(int argc, char** argv) {                                              \
    QTemporaryDir home;                                                          \
    if (!home.isValid()) return 2;                                               \
    const QByteArray path = home.path().toLocal8Bit();                           \
    qputenv("HOME", path);                                                       \
    qputenv("XDG_CONFIG_HOME", path + "/.config");                               \
    qputenv("XDG_DATA_HOME", path + "/.local/share");                            \
    qputenv("XDG_CACHE_HOME", path + "/.cache");                                 \
    QApplication application(argc, argv);                                        \
    application.setAttribute(Qt::AA_Use96Dpi, true);                             \
    TestObject test;                                                             \
    return QTest::qExec(&test, argc, argv);                                      \
  }

#endif  // QUORVANE_UI_ISOLATED_TEST_MAIN_H_
