/*
 * Drives a real MainWindow through mouse, key, drag and accessibility events and checks what the
 * user would see, what lands on disk and what is kept in the settings. Each test builds its own
 * Window, which hands the form a FakeDialogs, a settings store and, where timing or outcome
 * matters, a lambda in place of the run. That lambda runs on the run's own thread, so tests steer
 * it through atomics and the RunMonitor and learn of its end by spinning the event loop. Tests
 * that use real files put them in a RunFolder, and those that must see the program end go through
 * ProgramEndsAfter.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "errors/generation_error.h"
#include "run/generation_run.h"
#include "testing/memory_settings_store.h"
#include "ui/fake_dialogs.h"
#include "ui/main_window.h"
#include "ui/isolated_test_main.h"
#include "ui/qt_settings_store.h"

// Registers the two enums with Qt's meta-type system so that they can be columns of a data table
// and be read back with QFETCH. The macro specialises a template of Qt's global namespace, so it
// has to stay outside namespace quorvane.
Q_DECLARE_METATYPE(quorvane::BrowseKind)
Q_DECLARE_METATYPE(quorvane::MessageKind)

namespace quorvane {
namespace {

// These are the boxes' object names and also the keys under which their paths are saved: one test
// writes a store with them and another reads it back. Renaming a box therefore loses the path a
// user has saved for it.
const QStringList kPathBoxNames = {"InXMLFile", "InDISFile", "InDATFile", "NewDISFile", "NewDATFile"};
// The order does not match kPathBoxNames, so never pair the two lists by index: Command5 belongs
// to InXMLFile and Command2 to InDISFile. The rows of browseFillsItsBox_data hold the pairs.
const QStringList kBrowseButtons = {"Command2", "Command3", "Command4", "Command5", "Command6"};

// QString::toStdString gives UTF-8, which is why the path is built from UTF-8 and not by the plain
// narrow-string constructor, whose encoding depends on the platform. The test folders hold a
// letter outside ASCII and would go astray otherwise.
std::filesystem::path ToFileSystemPath(const QString& text) { return PathFromUtf8(text.toStdString()); }

// A window over scripted dialogs and settings kept in memory, with, when
// given, a stand-in for the run.
class Window {
 public:
  // The raw pointer is made first and then given to the form, which owns it from there on;
  // dialogs_ is kept only to script and inspect it. A null run is passed on, so the form uses the
  // core's RunGeneration. Null settings become a fresh memory store and not the form's own
  // default, which would read and write the user's real settings.
  explicit Window(GenerationRunner run = nullptr, std::unique_ptr<SettingsStore> settings = nullptr)
      : dialogs_(new FakeDialogs),
        form_(std::unique_ptr<Dialogs>(dialogs_), std::move(run),
              settings ? std::move(settings) : std::make_unique<MemorySettingsStore>()) {}

  MainWindow& form() { return form_; }
  // Stays valid after the form has closed, because closing only hides it; the form and its dialogs
  // live until this Window is destroyed. Tests rely on this when they read the messages after the
  // program has ended.
  FakeDialogs& dialogs() { return *dialogs_; }

  // Presses Generate and waits until the run has ended.
  void Generate() {
    // The click returns at once, and the run's end is delivered through the event loop, which the
    // waiting macro keeps turning. On a timeout the macro records the failure but returns from
    // this helper only, so the calling test goes on to its next check.
    Click("Command1");
    QTRY_VERIFY_WITH_TIMEOUT(!form_.IsRunning(), 10000);
  }

  // The pointer is never null, since Find ends the program for an unknown name; callers use it
  // without a check.
  QLineEdit* Box(const QString& name) { return Find<QLineEdit>(name); }
  QPushButton* Button(const QString& name) { return Find<QPushButton>(name); }
  // Sends press and release to the middle of the button, so a disabled button ignores it just as
  // it ignores a user. Tests that want to reach a slot while its button is disabled have to call
  // the slot itself.
  void Click(const QString& button) { QTest::mouseClick(Button(button), Qt::LeftButton); }

  // Taken before an action and compared after it, the map shows a change in the wrong box as well
  // as a missing change in the right one.
  QMap<QString, QString> BoxTexts() {
    QMap<QString, QString> texts;
    for (const QString& name : kPathBoxNames) texts[name] = Box(name)->text();
    return texts;
  }

  // Keyboard focus exists only in the active window, so tests that send keys or ask for the focus
  // widget start here, while those that only need geometry or text can do with less. A failed wait
  // is recorded but returns from this helper only.
  void ShowActive() {
    form_.show();
    form_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form_));
  }

 private:
  // Looks the widget up by type and object name. It cannot use QVERIFY, which returns without a
  // value, and callers dereference the result at once, so a missing widget ends the whole test
  // program with a message that names it.
  template <typename Widget>
  Widget* Find(const QString& name) {
    Widget* widget = form_.findChild<Widget*>(name);
    if (widget == nullptr) qFatal("no %s named %s", Widget::staticMetaObject.className(), qPrintable(name));
    return widget;
  }

  // Has to stay declared before form_: members are initialised in the order of their declaration,
  // and form_'s initialiser wraps this pointer in the unique_ptr it hands over. The other way
  // round it would wrap an uninitialised pointer.
  FakeDialogs* dialogs_;  // owned by form_
  MainWindow form_;
};

// Binary mode keeps the CR LF line ends of the test data as written; in text mode Windows would
// turn each LF into CR LF again. The check also catches a file that could not be opened, for
// instance because its folder is missing.
void WriteFile(const QString& path, const std::string& bytes) {
  std::ofstream out(ToFileSystemPath(path), std::ios::binary);
  out << bytes;
  QVERIFY2(out.good(), qPrintable(path));
}

// A file that is missing or cannot be opened reads as an empty string, not as an error. Checks
// that look for a record in the result therefore fail, as they should, when the run made no file.
std::string ReadFile(const QString& path) {
  std::ifstream in(ToFileSystemPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The five files of a run in a folder whose name has a space and a letter
// outside ASCII.
struct RunFolder {
  // The members build on one another from top to bottom, root before dir and dir before the five
  // files, so their order matters. QTemporaryDir deletes the folder when it is destroyed; tests
  // declare the RunFolder before the Window, so the window and its run are gone before the files
  // are.
  QTemporaryDir root;
  QString dir = root.path() + QStringLiteral("/run files \u00e9");
  QString xml = dir + QStringLiteral("/Data export.xml");
  QString in_dat = dir + QStringLiteral("/kirn \u00e9.dat");
  QString new_dat = dir + QStringLiteral("/new \u00e9.dat");
  QString in_dis = dir + QStringLiteral("/kirn \u00e9.dis");
  QString new_dis = dir + QStringLiteral("/new \u00e9.dis");

  // QTemporaryDir makes only the root. Without this step the named folder inside it would not
  // exist, and WriteFile would fail.
  RunFolder() { QDir().mkpath(dir); }

  // Every file in the folder with its bytes.
  QMap<QString, std::string> Files() const {
    // Comparing two of these maps shows a file that was added, removed or changed, so output left
    // behind by an unfinished run is noticed too. QDir's plain file filter leaves out hidden
    // files.
    QMap<QString, std::string> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) files[name] = ReadFile(dir + "/" + name);
    return files;
  }

  // Native separators give each box the spelling a user of the platform would see, with
  // backslashes on Windows. The boxes are filled by setText, as a program does it, and not by key
  // strokes.
  void FillBoxes(Window& window) {
    window.Box("InXMLFile")->setText(QDir::toNativeSeparators(xml));
    window.Box("InDATFile")->setText(QDir::toNativeSeparators(in_dat));
    window.Box("NewDATFile")->setText(QDir::toNativeSeparators(new_dat));
    window.Box("InDISFile")->setText(QDir::toNativeSeparators(in_dis));
    window.Box("NewDISFile")->setText(QDir::toNativeSeparators(new_dis));
  }
};

// Runs the application's event loop with `action` as its first event, as the
// program runs, and tells whether the program then ended by itself.
bool ProgramEndsAfter(const std::function<void()>& action) {
  // The action is queued first and runs once exec has started, so a click in it meets a live event
  // loop. Closing the last visible window makes Qt leave exec with 0. If that does not happen, the
  // guard leaves it with 99 after ten seconds, and the caller gets false where it would otherwise
  // hang. The window has to be shown beforehand, for a window never shown does not count as the
  // last one closed.
  QTimer::singleShot(0, action);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  return QApplication::exec() == 0;
}

// Gives one element of the export; the other attributes are fixed, since the tests vary only the
// id and the point below it. ControlPoint("102", "101") makes point 102 with 101 as its
// NextDownCP. The ids go in unescaped, so they must not hold quotes or markup.
std::string ControlPoint(const std::string& id, const std::string& next_down) {
  return "<ControlPoint ControlPointID=\"" + id + "\" NextDownCP=\"" + next_down +
         "\" DrainageArea=\"1\" CurveNumber=\"2\" MeanPrecip=\"3\" Multiplier=\"1\"/>";
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot once for each
// row that its partner ending in _data adds. There is no shared setup or member state, so a test
// can be moved, added or run alone. The class stands outside the unnamed namespace because the
// macro at the end names it from global scope.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsFollowTheLayout_data();
  void controlsFollowTheLayout();
  void windowIsFixedAndCentred();
  void generateHasFocusAndTabVisitsControlsInOrder();
  void noButtonIsDefault();
  void browseFillsItsBox_data();
  void browseFillsItsBox();
  void cancelledBrowseLeavesEveryBoxAlone();
  void eachBrowseStartsFromItsOwnBox();
  void generateShowsTheReportAndCloses();
  void generationErrorShowsNumberAndDescriptionAndCloses();
  void pathClashShowsTheErrorAndTouchesNoFile();
  void aRunLeavesTheWindowLiveUntilItsBoxAppears_data();
  void aRunLeavesTheWindowLiveUntilItsBoxAppears();
  void cancelReplacesNothingAndReturnsToTheWindow();
  void closingDuringARunCancelsItAndEnds();
  void pathsAreRememberedForTheNextStart();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();
  void generateShowsItsFocusAndTheWindowItsIcon();
  void tooltipsNameBoxesAndShowCutOffPaths();
  void aCutOffPathShowsItsFileName();
  void aKeyWithAltNeverEditsABox_data();
  void aKeyWithAltNeverEditsABox();
  void labelsNameTheirBoxesAndTheirAccessKeysReachThem_data();
  void labelsNameTheirBoxesAndTheirAccessKeysReachThem();
  void everyTextShowsWholeAtALargeFont();
  void screenReadersKnowTheWindowAndItsStageLine();
  void escapeCancelsARunAndTheFocusNeverLandsInABox();
  void aDropIsRefusedDuringARun();
  void settingsThatFailAreSaidOnTheStageLine_data();
  void settingsThatFailAreSaidOnTheStageLine();
  void qtSettingsTellWhatCannotBeReadOrSaved();
  void settingsUnsavedAtGenerateAreSaidWhereTheyAreSeen_data();
  void settingsUnsavedAtGenerateAreSaidWhereTheyAreSeen();
  void windows1252TextShowsAsItsCharacters_data();
  void windows1252TextShowsAsItsCharacters();
  void droppedFileFillsPathBox_data();
  void droppedFileFillsPathBox();
  void dropElsewhereChangesNothing_data();
  void dropElsewhereChangesNothing();
};

// Each row's tag is the control's object name, and the test looks the control up by it, so a tag
// is not free text here. The texts of the path boxes are those of a first start, with nothing
// saved.
void MainWindowTest::controlsFollowTheLayout_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("twips");  // left, top, width, height

  // For example, 3000, 3840, 2655, 735 in twips must come out as 200, 256, 177, 49 in pixels. The
  // values divide by 15 without a remainder, so rounding plays no part in the comparison.
  QTest::newRow("Command1") << "QPushButton" << "&Generate KIRN Input Files" << QRect(3000, 3840, 2655, 735);
  QTest::newRow("InXMLFile") << "QLineEdit" << R"(c:\lumtra\xmlprocess\xmlout3.xml)" << QRect(2880, 720, 3615, 375);
  QTest::newRow("InDISFile") << "QLineEdit" << R"(c:\lumtra\xmlprocess\inputtotest\kirndis.dis)" << QRect(240, 1680, 3615, 375);
  QTest::newRow("InDATFile") << "QLineEdit" << R"(c:\lumtra\xmlprocess\inputtotest\kirndat.dat)" << QRect(4560, 1680, 3615, 375);
  QTest::newRow("NewDISFile") << "QLineEdit" << R"(c:\lumtra\xmlprocess\newdisfile.dis)" << QRect(240, 3000, 3615, 375);
  QTest::newRow("NewDATFile") << "QLineEdit" << R"(c:\lumtra\xmlprocess\newdatfile.dat)" << QRect(4560, 3000, 3615, 375);
  QTest::newRow("Label1") << "QLabel" << "Data.&XML Input File:" << QRect(3000, 360, 2175, 375);
  QTest::newRow("Label2") << "QLabel" << "&Input .DIS File:" << QRect(240, 1320, 2055, 375);
  QTest::newRow("Label3") << "QLabel" << "Input .D&AT File:" << QRect(4680, 1320, 2055, 375);
  QTest::newRow("Label4") << "QLabel" << "&New .DIS File:" << QRect(240, 2640, 2295, 375);
  QTest::newRow("Label5") << "QLabel" << "New .DA&T File:" << QRect(4560, 2640, 2055, 375);
  QTest::newRow("Command2") << "QPushButton" << "" << QRect(3960, 1680, 495, 375);
  QTest::newRow("Command3") << "QPushButton" << "" << QRect(8280, 1680, 495, 375);
  QTest::newRow("Command4") << "QPushButton" << "" << QRect(3960, 3000, 495, 375);
  QTest::newRow("Command5") << "QPushButton" << "" << QRect(6600, 720, 495, 375);
  QTest::newRow("Command6") << "QPushButton" << "" << QRect(8280, 3000, 495, 375);
}

void MainWindowTest::controlsFollowTheLayout() {
  QFETCH(QString, kind);
  QFETCH(QString, text);
  QFETCH(QRect, twips);
  const QString name = QString::fromLatin1(QTest::currentDataTag());

  Window window;
  window.form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&window.form()));
  // Uses findChild directly and not the Window helpers, since the type is itself under test: a
  // control of the wrong class should fail its row with a message, not end the program.
  auto* widget = window.form().findChild<QWidget*>(name);
  QVERIFY2(widget != nullptr, qPrintable(name));
  QVERIFY2(widget->inherits(qPrintable(kind)), widget->metaObject()->className());
  QVERIFY(widget->isVisible());
  // 15 twips to the pixel at 96 dots per inch.
  QCOMPARE(widget->geometry(),
           QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));

  // qobject_cast gives null for another class, so exactly the check that fits the control's kind
  // runs.
  if (auto* box = qobject_cast<QLineEdit*>(widget)) QCOMPARE(box->text(), text);
  if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), text);
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    QCOMPARE(button->text(), text);
    if (kBrowseButtons.contains(name)) {
      // A small open-folder picture, as the style draws it.
      const QIcon folder = window.form().style()->standardIcon(QStyle::SP_DirOpenIcon);
      // Checked before the pictures are compared, because two empty pictures would be equal: a
      // style without this icon would otherwise let the comparison pass.
      QVERIFY(!button->icon().isNull());
      QCOMPARE(button->icon().pixmap(16).toImage(), folder.pixmap(16).toImage());
      QVERIFY(button->iconSize().width() <= 16 && button->iconSize().height() <= 16);
    }
  }
}

void MainWindowTest::windowIsFixedAndCentred() {
  Window window;
  MainWindow& form = window.form();
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane v1.0"));
  // A client area of 9090 x 4950 twips that cannot be resized.
  QCOMPARE(form.size(), QSize(606, 330));
  // Equal minimum and maximum sizes are what keeps the user from resizing the window. 9090 / 15 is
  // 606 and 4950 / 15 is 330.
  QCOMPARE(form.minimumSize(), QSize(606, 330));
  QCOMPARE(form.maximumSize(), QSize(606, 330));
  // QRect's centre is rounded to whole pixels, and an even width has no middle pixel, so either
  // axis may be off by one. The distance adds both axes, hence the limit of 2. The frame is not
  // part of geometry(), so it is the client area that is centred.
  const QPoint offset = form.geometry().center() - form.screen()->availableGeometry().center();
  QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("off centre by %1,%2")
                                                          .arg(offset.x())
                                                          .arg(offset.y())));
}

void MainWindowTest::generateHasFocusAndTabVisitsControlsInOrder() {
  Window window;
  window.ShowActive();
  QCOMPARE(QApplication::focusWidget(), window.Button("Command1"));

  // Labels take no focus; the chain wraps round to the Generate button.
  const QStringList expected = {"InXMLFile", "InDISFile", "InDATFile", "NewDISFile",
                                "NewDATFile", "Command2", "Command3", "Command4",
                                "Command5", "Command6", "Command1"};
  QStringList visited;
  // Eleven presses for eleven names: the first leaves Generate, and the last must come back to it.
  // The key goes to whatever has the focus at that moment, so the loop follows the real chain.
  // Cancel is not in the list, since it is hidden while no run is going and a hidden widget takes
  // no focus.
  for (qsizetype i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, expected);
}

void MainWindowTest::noButtonIsDefault() {
  Window window;
  const QList<QPushButton*> buttons = window.form().findChildren<QPushButton*>();
  QCOMPARE(buttons.size(), 7);  // Generate, five browse buttons and a run's Cancel
  // A default button is one that Enter presses while another control has the focus, and
  // autoDefault lets a button become that. Here Enter must press only the button that has the
  // focus.
  for (const QPushButton* button : buttons) {
    QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
  }

  // Enter in a text box generates nothing.
  window.ShowActive();
  QLineEdit* box = window.Box("InXMLFile");
  box->setFocus();
  // Return is the main key and Enter the one on the keypad; Qt reports them as different keys, so
  // both are tried.
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClick(box, Qt::Key_Enter);
  QVERIFY(window.dialogs().messages.empty());
  QVERIFY(window.form().isVisible());
}

void MainWindowTest::browseFillsItsBox_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("box");
  QTest::addColumn<BrowseKind>("kind");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("filter");

  // Input files ask for an existing file and the two new files for a name to save under. A row
  // with the wrong kind would let the user pick no new name, or name an input that does not exist.
  QTest::newRow("Command2") << "Command2" << "InDISFile" << BrowseKind::kExistingFile
                            << "Open the input .DIS file" << ".DIS files (*.dis)";
  QTest::newRow("Command3") << "Command3" << "InDATFile" << BrowseKind::kExistingFile
                            << "Open the input .DAT file" << ".DAT files (*.dat)";
  QTest::newRow("Command4") << "Command4" << "NewDISFile" << BrowseKind::kNewFile
                            << "Save the new .DIS file as" << ".DIS files (*.dis)";
  QTest::newRow("Command5") << "Command5" << "InXMLFile" << BrowseKind::kExistingFile
                            << "Open the Data.XML input file" << "GIS export (*.xml)";
  QTest::newRow("Command6") << "Command6" << "NewDATFile" << BrowseKind::kNewFile
                            << "Save the new .DAT file as" << ".DAT files (*.dat)";
}

void MainWindowTest::browseFillsItsBox() {
  QFETCH(QString, button);
  QFETCH(QString, box);
  QFETCH(BrowseKind, kind);
  QFETCH(QString, title);
  QFETCH(QString, filter);
  Window window;
  // The snapshot is later changed in one place, the box that belongs to the button, and compared
  // as a whole, which proves that the other four boxes stayed as they were.
  QMap<QString, QString> expected = window.BoxTexts();
  // The name ends in .txt although the filters ask for other endings: a chosen path is put into
  // the box as it is, and no ending is added or required.
  const QString chosen = QStringLiteral("/home/k\u00e4the/model runs/chosen file.txt");
  window.dialogs().answers = {chosen};

  window.Click(button);

  // The size is checked before the first element is read. A failing QCOMPARE returns from the
  // test, so the index below is never out of range. QCOMPARE wants the same type on both sides,
  // hence std::size_t{1}.
  QCOMPARE(window.dialogs().browses.size(), std::size_t{1});
  const FileQuestion& question = window.dialogs().browses[0].question;
  QCOMPARE(question.kind, kind);
  QCOMPARE(question.title, title);
  QCOMPARE(question.filters, QStringList({filter, QStringLiteral("All files (*)")}));
  // The initial texts name another machine's folders: the home folder.
  QCOMPARE(window.dialogs().browses[0].folder, QString());
  QCOMPARE(window.dialogs().browses[0].file_name, QString());
  expected[box] = chosen;
  QCOMPARE(window.BoxTexts(), expected);
  QVERIFY(window.dialogs().messages.empty());
}

void MainWindowTest::cancelledBrowseLeavesEveryBoxAlone() {
  Window window;
  const QMap<QString, QString> before = window.BoxTexts();
  // No answers are scripted, so every one of the five questions comes back without a path, as when
  // the user cancels the dialog.
  for (const QString& button : kBrowseButtons) window.Click(button);
  QCOMPARE(window.dialogs().browses.size(), std::size_t{5});
  QCOMPARE(window.BoxTexts(), before);
}

void MainWindowTest::eachBrowseStartsFromItsOwnBox() {
  RunFolder folder;
  Window window;
  FakeDialogs& dialogs = window.dialogs();
  const QString dir = QDir::toNativeSeparators(folder.dir);
  window.Box("InDATFile")->setText(QDir::toNativeSeparators(folder.in_dat));
  window.Box("NewDISFile")->setText(QDir::toNativeSeparators(folder.root.path() + "/gone/new.dis"));
  // The answers are used up in the order of the clicks: the first two browses are cancelled, the
  // third chooses the export, and the fourth finds none left. That the second browse starts with
  // no folder also shows that the cancelled first one left none behind; only a chosen path sets
  // the folder for later browses.
  dialogs.answers = {std::nullopt, std::nullopt, QDir::toNativeSeparators(folder.xml)};

  window.Click("Command3");  // the .DAT box: its folder, its name
  window.Click("Command4");  // the new .DIS box's folder is gone
  window.Click("Command5");  // chooses the export
  window.Click("Command4");  // now starts where the export was chosen, with no name

  QCOMPARE(dialogs.browses.size(), std::size_t{4});
  QCOMPARE(dialogs.browses[0].folder, dir);
  QCOMPARE(dialogs.browses[0].file_name, QStringLiteral("kirn \u00e9.dat"));
  QCOMPARE(dialogs.browses[1].folder, QString());
  QCOMPARE(dialogs.browses[1].file_name, QString());
  QCOMPARE(dialogs.browses[3].folder, dir);
  QCOMPARE(dialogs.browses[3].file_name, QString());
  QCOMPARE(window.Box("InXMLFile")->text(), QDir::toNativeSeparators(folder.xml));
}

void MainWindowTest::generateShowsTheReportAndCloses() {
  RunFolder folder;
  // Point 102 is in the export but in neither input file, so its records in the new files can only
  // come from the run. The .DAT file also has a point 103 that the export lacks, which gives the
  // report something to say in both directions.
  const std::string xml = "<Export>" + ControlPoint("101", "-1") + ControlPoint("102", "101") + "</Export>";
  const std::string dat = "T1 model\r\nCP   101\r\nCP   103\r\nED\r\n";
  const std::string dis = "WP   101\r\n";
  WriteFile(folder.xml, xml);
  WriteFile(folder.in_dat, dat);
  WriteFile(folder.in_dis, dis);
  Window window;
  folder.FillBoxes(window);
  window.ShowActive();

  QVERIFY(ProgramEndsAfter([&] { window.Click("Command1"); }));

  // Each new file has its own kind of record, so a mixed-up path shows.
  QVERIFY(ReadFile(folder.new_dat).find("CP   102") != std::string::npos);
  QVERIFY(ReadFile(folder.new_dis).find("WP   102") != std::string::npos);
  // The run reads the two input files and writes only the new ones, so the inputs must still have
  // their exact bytes, line ends included.
  QCOMPARE(ReadFile(folder.in_dat), dat);
  QCOMPARE(ReadFile(folder.in_dis), dis);

  // The message is the core's report for these files, both steps joined.
  const std::string report = RunGeneration({ToFileSystemPath(folder.xml), ToFileSystemPath(folder.in_dat),
                                            ToFileSystemPath(folder.dir + "/check.dat"),
                                            ToFileSystemPath(folder.in_dis),
                                            ToFileSystemPath(folder.dir + "/check.dis")});
  QCOMPARE(window.dialogs().messages.size(), std::size_t{1});
  const FakeDialogs::Message& message = window.dialogs().messages[0];
  QCOMPARE(message.caption, QStringLiteral("QuorvaneFinal2"));
  // The window reads the core's text as Windows-1252. That differs from Latin-1 only in the bytes
  // 0x80 to 0x9F, so the simpler conversion is enough here as long as the report holds none of
  // them; windows1252TextShowsAsItsCharacters covers those.
  QCOMPARE(message.text, QString::fromLatin1(report));
  QVERIFY(message.text.contains(QStringLiteral("DAT file")) && message.text.contains(QStringLiteral("DIS file")));

  QVERIFY(!window.form().isVisible());
}

void MainWindowTest::generationErrorShowsNumberAndDescriptionAndCloses() {
  RunFolder folder;
  // The same id twice in the export makes the core refuse the files. The window then shows the
  // error's number and description as "Error 1001: ..." and closes just as it does after a report.
  WriteFile(folder.xml, "<Export>" + ControlPoint("101", "-1") + ControlPoint("101", "-1") + "</Export>");
  WriteFile(folder.in_dat, "CP   101\r\n");
  WriteFile(folder.in_dis, "WP   101\r\n");
  Window window;
  folder.FillBoxes(window);
  window.ShowActive();

  QVERIFY(ProgramEndsAfter([&] { window.Click("Command1"); }));

  QCOMPARE(window.dialogs().messages.size(), std::size_t{1});
  QCOMPARE(window.dialogs().messages[0].caption, QStringLiteral("QuorvaneFinal2"));
  QCOMPARE(window.dialogs().messages[0].text,
           QStringLiteral("Error 1001: Duplicate Entry for CP ID found in GIS records:    101"));
  QVERIFY(!window.form().isVisible());
}

void MainWindowTest::pathClashShowsTheErrorAndTouchesNoFile() {
  RunFolder folder;
  WriteFile(folder.xml, "<Export>" + ControlPoint("101", "-1") + "</Export>");
  WriteFile(folder.in_dat, "CP   101\r\n");
  WriteFile(folder.in_dis, "WP   101\r\n");
  // The new .DIS file already exists, so a run that wrote one of its files before it noticed the
  // clash in the other would show as changed bytes. The snapshot is taken only after all four
  // files are in place.
  WriteFile(folder.new_dis, "from an earlier run\r\n");
  const QMap<QString, std::string> before = folder.Files();
  Window window;
  folder.FillBoxes(window);
  // The new .DAT box names the existing .DAT file by another spelling.
  const QString clash = QDir::toNativeSeparators(folder.dir + QStringLiteral("/./kirn \u00e9.dat"));
  // The "/./" makes the two texts differ although they name one file, so comparing the texts would
  // miss the clash. The expected message repeats this spelling, which shows that the error quotes
  // the path as the user entered it and not a tidied form.
  window.Box("NewDATFile")->setText(clash);
  window.ShowActive();

  QVERIFY(ProgramEndsAfter([&] { window.Click("Command1"); }));

  QCOMPARE(folder.Files(), before);
  QCOMPARE(window.dialogs().messages.size(), std::size_t{1});
  const QString text = window.dialogs().messages[0].text;
  QCOMPARE(text, QStringLiteral("Error 1021: The new .DAT file '") + clash +
                     QStringLiteral("' is the same file as the existing .DAT file '") +
                     QDir::toNativeSeparators(folder.in_dat) +
                     QStringLiteral("'; choose another path for the new .DAT file"));
  QVERIFY(!window.form().isVisible());
}

void MainWindowTest::aRunLeavesTheWindowLiveUntilItsBoxAppears_data() {
  QTest::addColumn<int>("outcome");
  QTest::addColumn<QString>("message");
  QTest::addColumn<MessageKind>("kind");
  // The outcome picks how the run ends: 0 returns a report, 1 throws a GenerationError and 2
  // another exception. Only a GenerationError has a number, so the texts differ: "Error 75: no
  // disk" against "Error: out of luck".
  QTest::newRow("report") << 0 << "report" << MessageKind::kReport;
  QTest::newRow("generation error") << 1 << "Error 75: no disk" << MessageKind::kError;
  QTest::newRow("other failure") << 2 << "Error: out of luck" << MessageKind::kError;
}

void MainWindowTest::aRunLeavesTheWindowLiveUntilItsBoxAppears() {
  QFETCH(int, outcome);
  QFETCH(QString, message);
  QFETCH(MessageKind, kind);
  // The test's thread sets the flag and the run's thread polls it, hence the atomic. It is
  // declared before the window because the window's destructor waits for the run, which may read
  // the flag until then.
  std::atomic<bool> release{false};
  Window window([&](const RunPaths&, RunMonitor&) -> std::string {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (outcome == 1) throw GenerationError(75, "no disk");
    if (outcome == 2) throw std::runtime_error("out of luck");
    return "report";
  });
  window.ShowActive();

  window.Click("Command1");

  // The window goes on handling events while the run goes on.
  QVERIFY(window.form().IsRunning());
  // A window that blocked while the run went on would deliver no timer events. The wait of 700 ms
  // at one tick every 10 ms leaves a wide margin above the limit of 5 for a busy machine, and is
  // also longer than the half second after which the progress appears.
  int ticks = 0;
  QTimer ticker;
  connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  QTest::qWait(700);
  QVERIFY(ticks > 5);  // about 70 on an idle machine
  // The override cursor is a null pointer when none is set, so it is checked before its shape is
  // read.
  QVERIFY(QGuiApplication::overrideCursor() != nullptr);
  QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QVERIFY(!window.Button("Command1")->isEnabled());
  for (const QString& button : kBrowseButtons) QVERIFY(!window.Button(button)->isEnabled());
  // Pressing Generate again, or browsing, does nothing meanwhile.
  window.form().OnGenerate();
  window.form().OnBrowse(PathBoxId::kXmlExport);
  QVERIFY(window.dialogs().browses.empty());
  // Past half a second it shows how far it has got, and offers Cancel.
  QTRY_VERIFY(window.Button("CancelRun")->isVisible());
  QVERIFY(window.form().findChild<QProgressBar*>("RunProgress")->isVisible());
  QVERIFY(window.Button("CancelRun")->isEnabled());

  release = true;
  QTRY_VERIFY(!window.form().IsRunning());

  QCOMPARE(window.dialogs().messages.size(), std::size_t{1});
  QCOMPARE(window.dialogs().messages[0].text, message);
  QCOMPARE(window.dialogs().messages[0].kind, kind);
  QCOMPARE(window.dialogs().messages[0].caption, QStringLiteral("QuorvaneFinal2"));
  // The dialog notes whether the wait cursor was still set when it opened. The window has to
  // restore the cursor before it shows the box, or the user would face a question that looks busy.
  QVERIFY(!window.dialogs().messages[0].wait_cursor_shown);
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  QVERIFY(!window.form().isVisible());
  // The program's exit status: 1 after an error box.
  QCOMPARE(window.form().ExitStatus(), kind == MessageKind::kError ? 1 : 0);
}

void MainWindowTest::windows1252TextShowsAsItsCharacters_data() {
  QTest::addColumn<bool>("as_error");
  QTest::addColumn<QString>("prefix");
  QTest::newRow("report") << false << "";
  QTest::newRow("error description") << true << "Error 1011: ";
}

void MainWindowTest::windows1252TextShowsAsItsCharacters() {
  QFETCH(bool, as_error);
  QFETCH(QString, prefix);
  // The euro sign, e acute, Y diaeresis, an undefined byte and y diaeresis,
  // with the CR LF line ends the core writes.
  const std::string bytes = "Caf\xE9 \x80 \x9F\r\n\x81\xFF";
  // The same bytes reach the window by either way, as the returned report or as an error's
  // description. Read as Latin-1, 0x80 would show as a control character and not as the euro sign.
  // The undefined byte 0x81 passes through as U+0081, and the CR LF is kept.
  Window window([&](const RunPaths&, RunMonitor&) -> std::string {
    if (as_error) throw GenerationError(1011, bytes);
    return bytes;
  });

  window.Generate();

  QCOMPARE(window.dialogs().messages.size(), std::size_t{1});
  QCOMPARE(window.dialogs().messages[0].text,
           prefix + QStringLiteral("Caf\u00e9 \u20ac \u0178\r\n\u0081\u00ff"));
}

void MainWindowTest::droppedFileFillsPathBox_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QList<QUrl>>("urls");
  QTest::addColumn<QString>("expected");

  const QString file = QStringLiteral("/home/k\u00e4the/model runs/export 3.xml");
  for (const QString& box : kPathBoxNames) {
    QTest::newRow(qPrintable(box)) << box << QList<QUrl>{QUrl::fromLocalFile(file)}
                                   << QDir::toNativeSeparators(file);
  }
  // The web link is passed over, the first local file is taken and the second one ignored, so the
  // box ends up with /srv/b.dat.
  QTest::newRow("first local file of several")
      << "InDATFile"
      << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.dat")),
                     QUrl::fromLocalFile(QStringLiteral("/srv/b.dat")),
                     QUrl::fromLocalFile(QStringLiteral("/srv/c.dat"))}
      << QDir::toNativeSeparators(QStringLiteral("/srv/b.dat"));
}

void MainWindowTest::droppedFileFillsPathBox() {
  QFETCH(QString, box);
  QFETCH(QList<QUrl>, urls);
  QFETCH(QString, expected);
  // The window owns its store, so the test shares the values behind it and can read what was saved
  // without touching the window.
  auto saved = std::make_shared<MemorySettingsStore::Values>();
  Window window(nullptr, std::make_unique<MemorySettingsStore>(saved));
  QMap<QString, QString> texts = window.BoxTexts();
  QLineEdit* target = window.Box(box);
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = target->rect().center();

  // The events arrive in the order a real drag sends them: enter, move, drop. A drag source goes
  // on to drop only where the earlier ones were accepted, so each is checked by itself. The events
  // hold only a pointer to the data, which must outlive them.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QVERIFY(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QVERIFY(move.isAccepted());
  QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);

  QVERIFY(drop.isAccepted());
  texts[box] = expected;
  QCOMPARE(window.BoxTexts(), texts);
  // Kept for the next start, with its folder for the next browse, as a
  // browsed path is.
  const auto kept = [&saved](const std::string& key) {
    // A key that was never saved gives an empty string, so a missing save shows as a failed
    // comparison and not as an exception from at().
    return saved->contains(key) ? QString::fromStdString(saved->at(key)) : QString();
  };
  QCOMPARE(kept(box.toStdString()), expected);
  // For /srv/b.dat the folder kept is /srv. QFileInfo works with forward slashes, so the path is
  // turned to them first and the folder back to native separators before the comparison.
  QCOMPARE(kept("LastFolder"),
           QDir::toNativeSeparators(QFileInfo(QDir::fromNativeSeparators(expected)).path()));
}

void MainWindowTest::dropElsewhereChangesNothing_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QUrl>("url");

  const QUrl file = QUrl::fromLocalFile(QStringLiteral("/srv/dropped.xml"));
  QTest::newRow("window") << "Form1" << file;
  QTest::newRow("label") << "Label1" << file;
  QTest::newRow("generate button") << "Command1" << file;
  QTest::newRow("browse button") << "Command5" << file;
  QTest::newRow("web link on a path box") << "InXMLFile" << QUrl(QStringLiteral("https://example.org/x.xml"));
}

void MainWindowTest::dropElsewhereChangesNothing() {
  QFETCH(QString, target);
  QFETCH(QUrl, url);
  Window window;
  const QMap<QString, QString> before = window.BoxTexts();
  // findChild searches the children of an object and never the object itself, so the window needs
  // a case of its own.
  QWidget* widget = target == "Form1" ? &window.form() : window.form().findChild<QWidget*>(target);
  QVERIFY(widget != nullptr);
  QMimeData data;
  data.setUrls({url});

  // Sends the drop without the enter and move before it, so even a drop that arrives unannounced
  // must change no box.
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);

  QCOMPARE(window.BoxTexts(), before);
  QVERIFY(window.dialogs().browses.empty() && window.dialogs().messages.empty());
}


void MainWindowTest::cancelReplacesNothingAndReturnsToTheWindow() {
  RunFolder folder;
  WriteFile(folder.xml, "<Export>" + ControlPoint("101", "-1") + ControlPoint("102", "101") + "</Export>");
  WriteFile(folder.in_dat, "CP   101\r\n");
  WriteFile(folder.in_dis, "WP   101\r\n");
  // Both new files exist from before, so a cancelled run that replaced either, removed one or left
  // a further file behind would show in the comparison with the snapshot.
  WriteFile(folder.new_dat, "previous .DAT\r\n");
  WriteFile(folder.new_dis, "previous .DIS\r\n");
  const QMap<QString, std::string> files_before = folder.Files();
  // Counts the runs across both presses of Generate: runs++ == 0 holds for the first alone, so the
  // second goes straight to the core. The first then enters RunGeneration with a monitor already
  // cancelled, which tests that the core itself stops before it replaces a file.
  std::atomic<int> runs{0};
  Window window([&](const RunPaths& paths, RunMonitor& monitor) {
    // The first run waits for the user to cancel, as a long one would.
    if (runs++ == 0) {
      while (!monitor.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return RunGeneration(paths, RealFileSystem(), &monitor);
  });
  folder.FillBoxes(window);
  const QMap<QString, QString> boxes_before = window.BoxTexts();
  window.ShowActive();

  window.Click("Command1");
  // Cancel is hidden until the run has lasted about half a second, so the test has to wait for it
  // before it can click.
  QTRY_VERIFY(window.Button("CancelRun")->isVisible());
  window.Click("CancelRun");
  QTRY_VERIFY(!window.form().IsRunning());

  // No run took place: nothing shown, nothing replaced, the window as it was.
  QVERIFY(window.dialogs().messages.empty());
  QVERIFY(window.form().isVisible());
  QCOMPARE(window.BoxTexts(), boxes_before);
  QCOMPARE(folder.Files(), files_before);
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  QVERIFY(!window.Button("CancelRun")->isVisible());
  QVERIFY(window.Button("Command1")->isEnabled());
  for (const QString& button : kBrowseButtons) QVERIFY(window.Button(button)->isEnabled());

  // So Generate runs now, once.
  QVERIFY(ProgramEndsAfter([&] { window.Click("Command1"); }));
  // The one message belongs to the second run. The first left none, and the buttons it gave back
  // started no run of their own.
  QCOMPARE(window.dialogs().messages.size(), std::size_t{1});
  QCOMPARE(window.dialogs().messages[0].kind, MessageKind::kReport);
  QVERIFY(ReadFile(folder.new_dat).find("CP   102") != std::string::npos);
}

void MainWindowTest::closingDuringARunCancelsItAndEnds() {
  Window window([](const RunPaths&, RunMonitor& monitor) -> std::string {
    while (!monitor.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // This exception tells the window that the run stopped because it was asked to. It leads to no
    // box, unlike the exceptions that report a failure.
    throw CancelledError();
  });
  window.ShowActive();

  QVERIFY(ProgramEndsAfter([&] {
    window.Click("Command1");
    // After 200 ms the run is under way and can only end by being cancelled, so the close meets a
    // running run. The window puts the close off until the run has stopped, and the program must
    // then end without a second close. With the form as its context the timer is dropped if the
    // form goes first.
    QTimer::singleShot(200, &window.form(), [&] { window.form().close(); });
  }));

  QVERIFY(window.dialogs().messages.empty());
  QVERIFY(!window.form().isVisible());
  QVERIFY(!window.form().IsRunning());
}

void MainWindowTest::pathsAreRememberedForTheNextStart() {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("settings.ini"));
  // Each call opens a new store over the same file, so the second window can know the paths only
  // from disk. The block below ends the first window and its store before the next one reads.
  const auto settings = [&] {
    return std::make_unique<QtSettingsStore>(std::make_unique<QSettings>(file, QSettings::IniFormat));
  };
  const auto report = [](const RunPaths&, RunMonitor&) { return std::string("report"); };
  QMap<QString, QString> typed;
  {
    Window first(report, settings());
    for (const QString& name : kPathBoxNames) {
      typed[name] = QStringLiteral("/model runs/\u00e9/") + name;
      first.Box(name)->setText(typed[name]);
    }
    // Generate saves the paths before it starts the run, so they are kept whatever the run comes
    // to.
    first.Generate();
  }
  Window next(nullptr, settings());
  QCOMPARE(next.BoxTexts(), typed);

  // The program's own settings go to the user's configuration folder, which
  // in these tests is a temporary one.
  const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // Has to pass before the next window is made: that one gets no store, so it opens the program's
  // own settings. Should the configuration folder not lie under the temporary home, the test stops
  // here and leaves the user's settings alone.
  QVERIFY2(config.startsWith(home) && home.startsWith(QDir::tempPath()), qPrintable(config));
  {
    MainWindow form(std::make_unique<FakeDialogs>(), report);
    form.findChild<QLineEdit*>(QStringLiteral("InXMLFile"))->setText(QStringLiteral("/kept.xml"));
    form.OnGenerate();
    QTRY_VERIFY(!form.IsRunning());
  }
  // Opened only once the form is gone, so its settings have been written out. The path boxes are
  // kept in the group Paths, each under its object name, which makes the key Paths/InXMLFile.
  QSettings kept(config + QStringLiteral("/Quorvane/quorvane.conf"), QSettings::IniFormat);
  QCOMPARE(kept.value(QStringLiteral("Paths/InXMLFile")).toString(), QStringLiteral("/kept.xml"));
}

void MainWindowTest::enterPressesTheFocusedButton_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  // The keys and modifiers travel as int, a type the data table knows without a declaration, and
  // are cast back in the test. The keypad's Enter comes with its own modifier, which must not stop
  // it from pressing the button.
  QTest::newRow("Enter on a browse button") << "Command5" << int{Qt::Key_Return} << int{Qt::NoModifier};
  QTest::newRow("keypad Enter on a browse button") << "Command4" << int{Qt::Key_Enter} << int{Qt::KeypadModifier};
  QTest::newRow("Enter on Generate") << "Command1" << int{Qt::Key_Return} << int{Qt::NoModifier};
  QTest::newRow("keypad Enter on Generate") << "Command1" << int{Qt::Key_Enter} << int{Qt::KeypadModifier};
}

void MainWindowTest::enterPressesTheFocusedButton() {
  QFETCH(QString, button);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  Window window([](const RunPaths&, RunMonitor&) { return std::string("report"); });
  window.ShowActive();
  window.Button(button)->setFocus();

  QTest::keyClick(window.Button(button), static_cast<Qt::Key>(key),
                  static_cast<Qt::KeyboardModifiers>(modifiers));

  if (button == "Command1") {
    // A run's message comes later through the event loop, so this waits for it. A browse asks its
    // question within the key press itself, so the other branch can check at once. A count of
    // exactly 1 also shows that one key stroke does not press the button twice.
    QTRY_COMPARE(window.dialogs().messages.size(), std::size_t{1});
    QVERIFY(window.dialogs().browses.empty());
  } else {
    QCOMPARE(window.dialogs().browses.size(), std::size_t{1});
    QVERIFY(window.dialogs().messages.empty());
  }
}

void MainWindowTest::generateShowsItsFocusAndTheWindowItsIcon() {
  Window window;
  window.ShowActive();
  QPushButton* generate = window.Button("Command1");
  QVERIFY(generate->hasFocus());
  // What the style is told when it draws the button: focused, and shown so
  // from the start rather than only after Tab.
  QStyleOptionButton option;
  option.initFrom(generate);
  QVERIFY(option.state & QStyle::State_HasFocus);
  // initFrom takes this flag from an attribute of the top-level window that Qt sets by itself when
  // the focus moves by keyboard. No key has been pressed here, so the window must have seen to it.
  QVERIFY(option.state & QStyle::State_KeyboardFocusChange);

  QVERIFY(!window.form().windowIcon().isNull());
  // An icon can be non-null although its picture cannot be loaded, so the test also asks for a
  // real pixmap.
  QVERIFY(!window.form().windowIcon().pixmap(64).isNull());
}

void MainWindowTest::tooltipsNameBoxesAndShowCutOffPaths() {
  Window window;
  window.form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&window.form()));
  const QMap<QString, QString> tips = {{"Command2", "Browse for the input .DIS file"},
                                       {"Command3", "Browse for the input .DAT file"},
                                       {"Command4", "Browse for the new .DIS file"},
                                       {"Command5", "Browse for the Data.XML input file"},
                                       {"Command6", "Browse for the new .DAT file"}};
  for (auto tip = tips.begin(); tip != tips.end(); ++tip) {
    QCOMPARE(window.Button(tip.key())->toolTip(), tip.value());
  }

  QLineEdit* box = window.Box("InXMLFile");
  box->setText(QStringLiteral("/a.xml"));
  QCOMPARE(box->toolTip(), QString());
  // The path is 8 + 8 * 19 + 10 = 170 characters long, far more than fit into a box 241 pixels
  // wide, while /a.xml fits easily. Only a path that is cut off gets a tooltip, and the tooltip
  // gives it whole.
  const QString long_path =
      QStringLiteral("/models/") + QStringLiteral("a long folder name/").repeated(8) + "export.xml";
  box->setText(long_path);
  QCOMPARE(box->toolTip(), long_path);
}

void MainWindowTest::aCutOffPathShowsItsFileName() {
  // Every path begins with the same 120 characters, more than a box can show. A box that showed
  // its beginning would look the same as the other four, which is why the end has to be in view.
  const QString deep = QStringLiteral("/models/") + QStringLiteral("a deep folder/").repeated(8);
  auto settings = std::make_unique<MemorySettingsStore>();
  for (const QString& name : kPathBoxNames) {
    (void)settings->Write(name.toStdString(), (deep + name + ".file").toStdString());
  }
  Window window(nullptr, std::move(settings));
  window.ShowActive();
  // The text between the box's left and right edges, as last painted.
  const auto shown = [](QLineEdit* box) {
    // QLineEdit settles how far its text is scrolled while it paints, and cursorPositionAt works
    // from that scroll position. Without a repaint forced here, a changed text could be measured
    // at its old position.
    box->repaint();
    const QRect inside = box->contentsRect();
    const int first = box->cursorPositionAt(QPoint(inside.left() + 4, inside.center().y()));
    const int last = box->cursorPositionAt(QPoint(inside.right() - 4, inside.center().y()));
    // Both positions count as shown, hence the + 1: with first 100 and last 125 this takes 26
    // characters. At the end of the text mid() simply returns what is left.
    return box->text().mid(first, last - first + 1);
  };

  // At the start, every box shows its own file name, not the common folder.
  for (const QString& name : kPathBoxNames) {
    const QString text = shown(window.Box(name));
    QVERIFY2(text.endsWith(name + ".file") && !text.startsWith(QStringLiteral("/models")), qPrintable(text));
  }
  // Edited at its start and left, a box shows the file name again.
  QLineEdit* box = window.Box("InDATFile");
  box->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box, Qt::Key_Home);
  QTest::keyClicks(box, QStringLiteral("/mnt"));
  QVERIFY2(shown(box).startsWith(QStringLiteral("/models")), qPrintable(shown(box)));  // where it is edited
  QTest::keyClick(box, Qt::Key_Tab);
  QVERIFY2(shown(box).endsWith(QStringLiteral("InDATFile.file")), qPrintable(shown(box)));
  // So does a browsed path.
  window.dialogs().answers = {deep + "chosen.dis"};
  window.Click("Command4");
  QVERIFY2(shown(window.Box("NewDISFile")).endsWith(QStringLiteral("chosen.dis")),
           qPrintable(shown(window.Box("NewDISFile"))));
}

void MainWindowTest::aKeyWithAltNeverEditsABox_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");  // empty: the text as it was
  QTest::newRow("Alt+C, Cancel's key with no run") << int{Qt::Key_C} << int{Qt::AltModifier} << "c" << "";
  QTest::newRow("Alt+Shift+Z, no key") << int{Qt::Key_Z} << int{Qt::AltModifier | Qt::ShiftModifier} << "Z" << "";
  QTest::newRow("Alt+Backspace") << int{Qt::Key_Backspace} << int{Qt::AltModifier} << "" << "";
  // Windows' AltGr, reported as Ctrl+Alt, types characters.
  QTest::newRow("AltGr+Q as Ctrl+Alt") << int{Qt::Key_Q} << int{Qt::ControlModifier | Qt::AltModifier} << "@"
                                      << "@";
}

void MainWindowTest::aKeyWithAltNeverEditsABox() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  Window window;
  window.ShowActive();
  QLineEdit* box = window.Box("NewDATFile");
  const QString before = box->text();
  box->setFocus(Qt::TabFocusReason);
  // With everything selected, any edit is plain to see: a typed character would replace the whole
  // path and Backspace would empty the box. It is also why AltGr+Q must leave just "@".
  box->selectAll();

  // Built by hand because the key and its text differ, Q giving "@" for instance. sendEvent takes
  // it straight to the box, past Qt's shortcut handling, so what is tested is how the box and the
  // filters on it treat such a key.
  QKeyEvent press(QEvent::KeyPress, key, static_cast<Qt::KeyboardModifiers>(modifiers), typed);
  QApplication::sendEvent(box, &press);
  QKeyEvent release(QEvent::KeyRelease, key, static_cast<Qt::KeyboardModifiers>(modifiers), typed);
  QApplication::sendEvent(box, &release);

  QCOMPARE(box->text(), expected.isEmpty() ? before : expected);
  QVERIFY(window.dialogs().browses.empty() && window.dialogs().messages.empty());
}

void MainWindowTest::labelsNameTheirBoxesAndTheirAccessKeysReachThem_data() {
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("key");
  // The key is the letter after the ampersand in the label's text: X in "Data.&XML", A in "Input
  // .D&AT" and T in "New .DA&T". The letters have to differ from each other and from Generate's G
  // and Cancel's C, or a key would no longer lead to one control.
  QTest::newRow("Label1") << "Label1" << "InXMLFile" << "Data.XML Input File:" << int{Qt::Key_X};
  QTest::newRow("Label2") << "Label2" << "InDISFile" << "Input .DIS File:" << int{Qt::Key_I};
  QTest::newRow("Label3") << "Label3" << "InDATFile" << "Input .DAT File:" << int{Qt::Key_A};
  QTest::newRow("Label4") << "Label4" << "NewDISFile" << "New .DIS File:" << int{Qt::Key_N};
  QTest::newRow("Label5") << "Label5" << "NewDATFile" << "New .DAT File:" << int{Qt::Key_T};
}

void MainWindowTest::labelsNameTheirBoxesAndTheirAccessKeysReachThem() {
  QFETCH(QString, label);
  QFETCH(QString, box);
  QFETCH(QString, name);
  QFETCH(int, key);
  Window window;
  window.ShowActive();

  // The buddy is what ties a label to its box: the label's access key moves the focus there. The
  // box's accessible name is the caption without its ampersand.
  QCOMPARE(window.form().findChild<QLabel*>(label)->buddy(), window.Box(box));
  // What a screen reader says for the box.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window.Box(box));
  QVERIFY(accessible != nullptr);
  QCOMPARE(accessible->text(QAccessible::Name), name);
  QCOMPARE(QAccessible::queryAccessibleInterface(window.form().findChild<QWidget*>("RunProgress"))
               ->text(QAccessible::Name),
           QStringLiteral("Run progress"));

#ifndef _WIN32
  // The access key is underlined only while Alt is held.
  QLabel* caption = window.form().findChild<QLabel*>(label);
  const auto underlined = [caption] {
    return caption->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, caption) != 0;
  };
  QVERIFY(!underlined());
  QTest::keyPress(&window.form(), Qt::Key_Alt);
  QVERIFY(underlined());
  QTest::keyRelease(&window.form(), Qt::Key_Alt, Qt::AltModifier);
  QVERIFY(!underlined());
#endif

  // The key goes to the window, not to the box. QTest::keyClick offers it to Qt's shortcuts first,
  // which sendEvent would not do, so the label's access key can act on it.
  QTest::keyClick(&window.form(), static_cast<Qt::Key>(key), Qt::AltModifier);
  QTRY_VERIFY(window.Box(box)->hasFocus());
  QVERIFY(window.dialogs().browses.empty() && window.dialogs().messages.empty());
}

void MainWindowTest::everyTextShowsWholeAtALargeFont() {
  const auto report = [](const RunPaths&, RunMonitor&) { return std::string("report"); };
  Window window(report);
  QFont large = window.form().font();
  large.setPointSize(16);
  window.form().setFont(large);
  window.ShowActive();

  const QRect client = window.form().rect();
  // 606 x 330 is the size at scale 1. The larger font must make the whole window grow and not only
  // the controls, or these would overlap or run past its edge.
  QVERIFY2(client.width() > 606 && client.height() > 330,
           qPrintable(QStringLiteral("%1x%2").arg(client.width()).arg(client.height())));
  for (QWidget* widget : window.form().findChildren<QWidget*>()) {
    // No run is going, so Cancel and the progress bar are hidden and not measured here.
    if (!widget->isVisible()) continue;
    const QString name = widget->objectName();
    QVERIFY2(client.contains(widget->geometry()), qPrintable(name));
    const QFontMetrics metrics = widget->fontMetrics();
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    // The ampersand marks the access key and is not drawn, so it must not count towards the width.
    text.remove(QLatin1Char('&'));
    if (!text.isEmpty()) {
      QVERIFY2(metrics.horizontalAdvance(text) <= widget->contentsRect().width(), qPrintable(name));
      QVERIFY2(metrics.height() <= widget->contentsRect().height(), qPrintable(name));
    }
    if (auto* box = qobject_cast<QLineEdit*>(widget)) {
      QVERIFY2(box->height() >= box->minimumSizeHint().height(), qPrintable(name));
    }
  }

  // Alt+G presses Generate at any size.
  QTest::keyClick(&window.form(), Qt::Key_G, Qt::AltModifier);
  QTRY_COMPARE(window.dialogs().messages.size(), std::size_t{1});
}

void MainWindowTest::screenReadersKnowTheWindowAndItsStageLine() {
  std::atomic<bool> release{false};
  Window window([&](const RunPaths&, RunMonitor&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::string("report");
  });
  // Declared after the window, so it is destroyed before it. When a check fails and returns early,
  // this lets the run end first; the window's destructor waits for the run and would otherwise
  // never return.
  const auto end_run = qScopeGuard([&] { release = true; });
  window.ShowActive();

  // The window is a frame named by its title, not a filler.
  QAccessibleInterface* form = QAccessible::queryAccessibleInterface(&window.form());
  QCOMPARE(form->role(), QAccessible::Window);
  QCOMPARE(form->text(QAccessible::Name), QStringLiteral("Quorvane v1.0"));

  // The stage line is a status bar named by what it says (its name's
  // changes are what screen readers are sent).
  window.Click("Command1");
  QTRY_VERIFY(window.Button("CancelRun")->isVisible());
  auto* stage = window.form().findChild<QLabel*>(QStringLiteral("RunStage"));
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(stage);
  QCOMPARE(line->role(), QAccessible::StatusBar);
  QVERIFY(!stage->text().isEmpty());
  QCOMPARE(line->text(QAccessible::Name), stage->text());
  release = true;
  QTRY_VERIFY(!window.form().IsRunning());
}

void MainWindowTest::escapeCancelsARunAndTheFocusNeverLandsInABox() {
  std::atomic<bool> replace{false};
  std::atomic<bool> release{false};
  // The run waits until it is cancelled or told to go on, then says that it begins to replace
  // files. In the first run release is still false, so the test can pass only if BeginReplacing
  // leaves by an exception after a cancel. In the second, replace is set without a cancel,
  // BeginReplacing returns, and the run then sits in the stage where Cancel comes too late.
  Window window([&](const RunPaths&, RunMonitor& monitor) -> std::string {
    while (!monitor.Cancelled() && !replace) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    monitor.BeginReplacing();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return "report";
  });
  window.ShowActive();
  const QMap<QString, QString> boxes = window.BoxTexts();

  // With no run, Escape does nothing.
  QTest::keyClick(&window.form(), Qt::Key_Escape);
  QVERIFY(window.form().isVisible() && !window.form().IsRunning());

  // During a run, from whatever has the focus, it cancels.
  window.Click("Command1");
  QTRY_VERIFY(window.Button("CancelRun")->isVisible());
  // Sent to the Cancel button, which has no use for Escape; Qt then passes the key on to the
  // parent, where the window's own key handler sees it.
  QTest::keyClick(window.Button("CancelRun"), Qt::Key_Escape);
  QTRY_VERIFY(!window.form().IsRunning());
  QVERIFY(window.dialogs().messages.empty());
  QVERIFY(window.form().isVisible());
  QCOMPARE(window.BoxTexts(), boxes);
  // Back to Generate, with no box's text selected on the way.
  QVERIFY(window.Button("Command1")->hasFocus());
  // When the widget with the focus is disabled, Qt hands the focus to the next one in the tab
  // order, and after Generate that is the XML box. A box reached like this selects its text, so
  // the next key typed would replace the path.
  for (const QString& name : kPathBoxNames) QVERIFY(!window.Box(name)->hasSelectedText());

  // Cancel disabled once files are being replaced: the focus goes to no box.
  window.Click("Command1");
  QTRY_VERIFY(window.Button("CancelRun")->hasFocus());
  replace = true;
  QTRY_VERIFY(!window.Button("CancelRun")->isEnabled());
  QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) == nullptr);
  for (const QString& name : kPathBoxNames) QVERIFY(!window.Box(name)->hasSelectedText());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // too late to cancel
  release = true;
  QTRY_VERIFY(!window.form().IsRunning());
  QCOMPARE(window.dialogs().messages.size(), std::size_t{1});
  // Escape came too late, so the run counts as finished: its report is shown and the exit status
  // is 0.
  QCOMPARE(window.form().ExitStatus(), 0);
}

void MainWindowTest::aDropIsRefusedDuringARun() {
  std::atomic<bool> release{false};
  Window window([&](const RunPaths&, RunMonitor&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::string("report");
  });
  window.ShowActive();
  const QMap<QString, QString> boxes = window.BoxTexts();
  window.Click("Command1");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/srv/dropped.xml"))});
  QLineEdit* box = window.Box("InXMLFile");
  const QPoint at = box->rect().center();

  // The window takes no drop meanwhile: a drag over a box is refused.
  QVERIFY(!box->acceptDrops());
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Marks the event as refused before it is sent, so that it can be accepted afterwards only if
  // something in the window accepted it. It goes to the window because a box that takes no drops
  // passes a drag on to its parent.
  enter.setDropAction(Qt::IgnoreAction);
  enter.ignore();
  QApplication::sendEvent(&window.form(), &enter);
  QVERIFY(!enter.isAccepted());

  release = true;
  QTRY_VERIFY(!window.form().IsRunning());
  QCOMPARE(window.BoxTexts(), boxes);
}

void MainWindowTest::settingsThatFailAreSaidOnTheStageLine_data() {
  QTest::addColumn<bool>("cannot_read");
  QTest::addColumn<bool>("cannot_write");
  QTest::addColumn<QString>("at_start");
  QTest::addColumn<QString>("after_browse");
  const QString unread = "The saved paths could not be read: the boxes show the first-start paths.";
  const QString unsaved = "The paths could not be saved for the next start.";
  // Settings that could not be read are known at the start, and the notice is still there after a
  // browse. A failed save cannot show before something is saved, so the second row has no text
  // until the first browse. This store gives no file or reason, so the notice is the short form.
  QTest::newRow("unreadable") << true << false << unread << unread;
  QTest::newRow("unwritable") << false << true << "" << unsaved;
}

void MainWindowTest::settingsThatFailAreSaidOnTheStageLine() {
  QFETCH(bool, cannot_read);
  QFETCH(bool, cannot_write);
  QFETCH(QString, at_start);
  QFETCH(QString, after_browse);
  auto settings = std::make_unique<MemorySettingsStore>();
  settings->cannot_read = cannot_read;
  settings->cannot_write = cannot_write;
  Window window(nullptr, std::move(settings));
  window.ShowActive();
  auto* stage = window.form().findChild<QLabel*>(QStringLiteral("RunStage"));

  // A hidden line counts as empty whatever text it still holds, since the user cannot see it.
  QCOMPARE(stage->isVisible() ? stage->text() : QString(), at_start);
  window.dialogs().answers.push_back(QStringLiteral("/chosen/export.xml"));
  window.Click("Command5");
  QCOMPARE(stage->isVisible() ? stage->text() : QString(), after_browse);
  QVERIFY(!window.Button("CancelRun")->isVisible());
}

void MainWindowTest::settingsUnsavedAtGenerateAreSaidWhereTheyAreSeen_data() {
  QTest::addColumn<int>("outcome");
  QTest::addColumn<QString>("message");  // empty: none, the window stays
  QTest::addColumn<MessageKind>("kind");
  QTest::newRow("report") << 0 << "added:\r\n   101" << MessageKind::kReport;
  QTest::newRow("error") << 1 << "Error 75: no disk" << MessageKind::kError;
  QTest::newRow("cancelled") << 2 << "" << MessageKind::kReport;
}

void MainWindowTest::settingsUnsavedAtGenerateAreSaidWhereTheyAreSeen() {
  QFETCH(int, outcome);
  QFETCH(QString, message);
  QFETCH(MessageKind, kind);
  // Three folder names of 19 characters make the notice too long for the stage line, which forces
  // the shortening that the cancelled row checks.
  const QString file = QStringLiteral("/home/k\u00e4the/") + QStringLiteral("a long folder name/").repeated(3) +
                       QStringLiteral(".config/Quorvane/quorvane.conf");
  const QString notice = "The paths could not be saved for the next start in '" + file + "': Permission denied.";
  auto settings = std::make_unique<MemorySettingsStore>();
  settings->cannot_write = true;
  // The first part says where the save failed and the second why; both appear in the notice as
  // "... in 'file': why."
  settings->write_failure = {file.toStdString(), "Permission denied"};
  Window window(
      [&](const RunPaths&, RunMonitor& monitor) -> std::string {
        if (outcome == 1) throw GenerationError(75, "no disk");
        if (outcome == 2) {
          while (!monitor.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          throw CancelledError();
        }
        // Ends in CR LF, while the expected message ends right after 101: the window drops the
        // report's last line end before it adds a blank line and the notice, so the gap between
        // them is a single blank line.
        return "added:\r\n   101\r\n";
      },
      std::move(settings));
  window.ShowActive();

  window.Click("Command1");
  if (outcome == 2) {
    QTRY_VERIFY(window.Button("CancelRun")->isVisible());
    window.Click("CancelRun");
  }
  QTRY_VERIFY(!window.form().IsRunning());

  auto* stage = window.form().findChild<QLabel*>(QStringLiteral("RunStage"));
  if (message.isEmpty()) {
    // The window stays: its stage line says it, shortened in the middle to
    // fit, whole in its tooltip and to screen readers.
    QVERIFY(window.dialogs().messages.empty());
    QVERIFY(stage->isVisible());
    // The ellipsis stands for the part that was cut, and the reason at the end has to survive:
    // cutting at the end would lose just the part that tells the user what is wrong.
    QVERIFY2(stage->text().contains(QChar(0x2026)) && stage->text().endsWith("Permission denied."),
             qPrintable(stage->text()));
    QVERIFY(stage->fontMetrics().horizontalAdvance(stage->text()) <= stage->contentsRect().width());
    QCOMPARE(stage->toolTip(), notice);
    QCOMPARE(QAccessible::queryAccessibleInterface(stage)->text(QAccessible::Name), notice);
  } else {
    // The box at the run's end, the last thing shown before the program
    // ends, says it after the report or the error.
    QCOMPARE(window.dialogs().messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs().messages[0].kind, kind);
    QCOMPARE(window.dialogs().messages[0].text, message + "\r\n\r\n" + notice);
  }
}

void MainWindowTest::qtSettingsTellWhatCannotBeReadOrSaved() {
  QTemporaryDir dir;
  // Returns the store by value, built in place in the caller's variable, so each store has its own
  // QSettings over a file in the temporary folder.
  const auto store = [&](const QString& name) {
    return QtSettingsStore(std::make_unique<QSettings>(dir.filePath(name), QSettings::IniFormat));
  };
  QtSettingsStore first_start = store(QStringLiteral("new.ini"));
  // A file that does not exist yet is an ordinary first start and not a failure to read; otherwise
  // each new user would be met by a notice.
  QVERIFY(!first_start.CannotRead());
  QVERIFY(first_start.Write("InXMLFile", "/a.xml"));

  // A settings file in a "folder" that is a file can be neither made nor read.
  WriteFile(dir.filePath(QStringLiteral("plain")), "not a folder");
  // Which file and why are as the system says.
  QtSettingsStore in_a_file = store(QStringLiteral("plain/settings.ini"));
  QVERIFY(!in_a_file.Write("InXMLFile", "/a.xml"));
  QCOMPARE(QString::fromStdString(in_a_file.LastWriteFailure().where),
           QDir::toNativeSeparators(dir.filePath(QStringLiteral("plain/settings.ini"))));
  // The wording comes from the system and may differ between systems for this case, so only its
  // presence is checked.
  QVERIFY(!in_a_file.LastWriteFailure().why.empty());
  // A folder where the file should be can be neither read nor written.
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
  QtSettingsStore folder = store(QStringLiteral("folder.ini"));
  QVERIFY(folder.CannotRead());
  QVERIFY(!folder.Write("InXMLFile", "/a.xml"));
  QCOMPARE(QString::fromStdString(folder.LastWriteFailure().why), QStringLiteral("Is a directory"));
}

}  // namespace quorvane

// Stands outside the namespace and so names the class in full. The moc file included after it
// holds the meta-object code of the test class. As the class is defined in a source file and not
// in a header, that code has to be compiled here, where the class is known; without the include
// the program would not link.
QUORVANE_ISOLATED_TEST_MAIN(quorvane::MainWindowTest)
#include "main_window_test.moc"
