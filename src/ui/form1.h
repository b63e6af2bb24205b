#ifndef QUORVANE_UI_FORM1_H_
#define QUORVANE_UI_FORM1_H_

#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QWidget>

#include "run/generation_run.h"
#include "ui/dialogs.h"

class QLineEdit;
class QPushButton;

namespace quorvane {

// What the Generate button runs: RunGeneration on the real file system,
// unless a test puts something else in its place.
using GenerationRunner = std::function<std::string(const RunPaths&)>;

// The program's window: five path boxes, a browse button beside each, and
// the button that generates the new files. Every rule lives in the core; the
// window only gathers the paths and shows what the run says.
class Form1 : public QWidget {
  Q_OBJECT

 public:
  // Without `dialogs` the window uses Qt's dialogs; without `run`, the core's
  // RunGeneration.
  explicit Form1(std::unique_ptr<Dialogs> dialogs = nullptr, GenerationRunner run = nullptr);
  ~Form1() override;

  // Runs the generation over the five paths, shows the report or the error,
  // and closes the window, which ends the program.
  void Command1_Click();
  // Browse for the input .DIS, input .DAT, new .DIS, export and new .DAT file.
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void Command6_Click();

 private:
  // Lets the user pick a file for `box` through the shared file dialog; a
  // cancelled dialog leaves the box as it was.
  void BrowseInto(QLineEdit* box, BrowseKind kind);

  std::unique_ptr<Dialogs> dialogs_;
  GenerationRunner run_;
  // The last file name chosen through the shared file dialog; the next browse
  // starts there.
  QString dlgSaver_file_name_;

  QPushButton* Command1_;
  QLineEdit* InXMLFile_;
  QLineEdit* InDISFile_;
  QLineEdit* InDATFile_;
  QLineEdit* NewDISFile_;
  QLineEdit* NewDATFile_;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_FORM1_H_
