/*
 * Builds a fixed-size window of path boxes, labels and buttons, and turns a click on the generate
 * button into one run over the paths then in the boxes. The constructor settles the dialogs and
 * the runner first, then places the controls, sets the tab order and connects the clicks. The five
 * browse handlers differ only in box and kind and share one routine. The run happens on the GUI
 * thread, its report or error text is gathered into one message, and the window closes afterwards.
 */
#include "ui/form1.h"

#include <exception>
#include <utility>

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyle>

#include "records/generation_error.h"
#include "ui/path_box.h"
#include "ui/qt_dialogs.h"
#include "ui/text_conversion.h"

namespace quorvane {
namespace {

const QString kCaption = QStringLiteral("Quorvane v1.0");
// Message boxes carry a different caption from the window title, so a change to one does not reach
// the other.
const QString kMessageCaption = QStringLiteral("QuorvaneFinal2");

// Sizes are laid out in twips; 15 twips make a pixel at 96 dots per inch, and
// Qt scales pixels for other screens.
constexpr int kTwipsPerPixel = 15;

// Adding half a pixel (7 twips) before the division rounds to the nearest pixel: 2655 twips give
// 2662 / 15 = 177. This holds for sizes of zero or more; -15 would give 0, not -1.
constexpr int Pixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

QRect FromTwips(int left, int top, int width, int height) {
  return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

// Hands back the same pointer in its own type, so that creating, naming and placing a control fit
// in one expression.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(geometry);
  return widget;
}

QPushButton* PlaceButton(QWidget* window, const char* name, const QRect& geometry) {
  auto* button = Place(new QPushButton(window), name, geometry);
  // With both flags off, the button is never treated as a dialog's default button, which Enter
  // would press from another control.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QPushButton* PlaceBrowseButton(QWidget* window, const char* name, const QRect& geometry,
                               const QString& accessible_name) {
  QPushButton* button = PlaceButton(window, name, geometry);
  button->setIcon(window->style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, button));
  button->setIconSize(QSize(16, 16));
  // The button shows only an icon, so without this name a screen reader would have no text to read
  // out.
  button->setAccessibleName(accessible_name);
  return button;
}

QLineEdit* PlacePathBox(QWidget* window, const char* name, const QRect& geometry,
                        const QString& text) {
  // The window is the box's parent and deletes it; callers hold a plain pointer and must not.
  QLineEdit* box = Place(new PathBox(window), name, geometry);
  box->setText(text);
  box->setCursorPosition(0);  // show where the path begins
  return box;
}

void PlaceLabel(QWidget* window, const char* name, const QRect& geometry, const QString& text) {
  auto* label = Place(new QLabel(text, window), name, geometry);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Shows the wait cursor for as long as it lives.
class WaitCursor {
 public:
  // Qt keeps override cursors on a stack: this pushes one and the destructor pops it, so the two
  // calls must stay paired.
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  // A copy would pop the stack a second time for a single push.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

Form1::Form1(std::unique_ptr<Dialogs> dialogs, GenerationRunner run)
    : dialogs_(std::move(dialogs)), run_(std::move(run)) {
  if (!dialogs_) dialogs_ = std::make_unique<QtDialogs>(this);
  // Calling an empty std::function throws, so the fallback is in place before any click can reach
  // the handler.
  if (!run_) run_ = [](const RunPaths& paths) { return RunGeneration(paths); };

  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kCaption);
  // 9090 by 4950 twips make 606 by 330 pixels. The centring at the end reads this size back, so it
  // has to be set first.
  setFixedSize(Pixels(9090), Pixels(4950));

  Command1_ = PlaceButton(this, "Command1", FromTwips(3000, 3840, 2655, 735));
  Command1_->setText(QStringLiteral("Generate KIRN Input Files"));
  InXMLFile_ = PlacePathBox(this, "InXMLFile", FromTwips(2880, 720, 3615, 375),
                            QStringLiteral(R"(c:\lumtra\xmlprocess\xmlout3.xml)"));
  InDISFile_ = PlacePathBox(this, "InDISFile", FromTwips(240, 1680, 3615, 375),
                            QStringLiteral(R"(c:\lumtra\xmlprocess\inputtotest\kirndis.dis)"));
  InDATFile_ = PlacePathBox(this, "InDATFile", FromTwips(4560, 1680, 3615, 375),
                            QStringLiteral(R"(c:\lumtra\xmlprocess\inputtotest\kirndat.dat)"));
  NewDISFile_ = PlacePathBox(this, "NewDISFile", FromTwips(240, 3000, 3615, 375),
                             QStringLiteral(R"(c:\lumtra\xmlprocess\newdisfile.dis)"));
  NewDATFile_ = PlacePathBox(this, "NewDATFile", FromTwips(4560, 3000, 3615, 375),
                             QStringLiteral(R"(c:\lumtra\xmlprocess\newdatfile.dat)"));
  PlaceLabel(this, "Label1", FromTwips(3000, 360, 2175, 375), QStringLiteral("Data.XML Input File:"));
  PlaceLabel(this, "Label2", FromTwips(240, 1320, 2055, 375), QStringLiteral("Input .DIS File:"));
  PlaceLabel(this, "Label3", FromTwips(4680, 1320, 2055, 375), QStringLiteral("Input .DAT File:"));
  PlaceLabel(this, "Label4", FromTwips(240, 2640, 2295, 375), QStringLiteral("New .DIS File:"));
  PlaceLabel(this, "Label5", FromTwips(4560, 2640, 2055, 375), QStringLiteral("New .DAT File:"));
  QPushButton* Command2 = PlaceBrowseButton(this, "Command2", FromTwips(3960, 1680, 495, 375),
                                            QStringLiteral("Browse for the input .DIS file"));
  QPushButton* Command3 = PlaceBrowseButton(this, "Command3", FromTwips(8280, 1680, 495, 375),
                                            QStringLiteral("Browse for the input .DAT file"));
  QPushButton* Command4 = PlaceBrowseButton(this, "Command4", FromTwips(3960, 3000, 495, 375),
                                            QStringLiteral("Browse for the new .DIS file"));
  QPushButton* Command5 = PlaceBrowseButton(this, "Command5", FromTwips(6600, 720, 495, 375),
                                            QStringLiteral("Browse for the Data.XML input file"));
  QPushButton* Command6 = PlaceBrowseButton(this, "Command6", FromTwips(8280, 3000, 495, 375),
                                            QStringLiteral("Browse for the new .DAT file"));

  // Tab visits the generate button, then the boxes, then the browse buttons by number. Command5
  // sits beside the topmost box but comes fourth among the browse buttons.
  QWidget* const tab_order[] = {Command1_,   InXMLFile_, InDISFile_, InDATFile_,
                                NewDISFile_, NewDATFile_, Command2,  Command3,
                                Command4,    Command5,   Command6};
  // Each call links one control to the one after it, so the pairs must go in sequence; eleven
  // controls take ten calls.
  for (std::size_t i = 1; i < std::size(tab_order); ++i) {
    setTabOrder(tab_order[i - 1], tab_order[i]);
  }
  Command1_->setFocus(Qt::OtherFocusReason);

  connect(Command1_, &QPushButton::clicked, this, &Form1::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
  connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
  connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
  connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
  connect(Command6, &QPushButton::clicked, this, &Form1::Command6_Click);

  // The client area goes in the middle of the screen; the desktop puts the
  // frame round it.
  QRect placed(QPoint(), size());
  // Starts as a rectangle of the window's size at the origin; moveCenter then shifts it without
  // resizing.
  placed.moveCenter(screen()->availableGeometry().center());
  setGeometry(placed);
}

Form1::~Form1() = default;

// The runner is called directly, so the window neither repaints nor takes input until it returns.
// The paths are read once, before the run begins.
void Form1::Command1_Click() {
  RunPaths paths;
  paths.xml_export = ToFileSystemPath(InXMLFile_->text());
  paths.existing_dat = ToFileSystemPath(InDATFile_->text());
  paths.new_dat = ToFileSystemPath(NewDATFile_->text());
  paths.existing_dis = ToFileSystemPath(InDISFile_->text());
  paths.new_dis = ToFileSystemPath(NewDISFile_->text());

  QString message;
  {
    // The enclosing block ends before the message is shown, which brings the normal pointer back
    // by the time the user has to answer.
    const WaitCursor wait;
    try {
      message = FromWindows1252(run_(paths));
    } catch (const GenerationError& error) {
      message = FromWindows1252(error.what());
      // A note follows the error text after one blank line; an empty note adds nothing, not even
      // the line breaks.
      if (!error.note().empty()) message += QStringLiteral("\n\n") + FromWindows1252(error.note());
    } catch (const std::exception& error) {
      // Only a fault of the program itself (such as memory exhaustion) gets
      // here; it must not cross Qt's event loop.
      message = QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what());
    }
  }
  dialogs_->ShowMessage(kMessageCaption, message);
  // Reached after a report and after a caught error alike, so a window makes one run at most
  // before it closes.
  close();
}

// The input boxes ask for an existing file, the New boxes for one to be written. Button numbers do
// not follow the order of the boxes: Command5 serves the XML box, the first of them.
void Form1::Command2_Click() { BrowseInto(InDISFile_, BrowseKind::kExistingFile); }
void Form1::Command3_Click() { BrowseInto(InDATFile_, BrowseKind::kExistingFile); }
void Form1::Command4_Click() { BrowseInto(NewDISFile_, BrowseKind::kNewFile); }
void Form1::Command5_Click() { BrowseInto(InXMLFile_, BrowseKind::kExistingFile); }
void Form1::Command6_Click() { BrowseInto(NewDATFile_, BrowseKind::kNewFile); }

void Form1::BrowseInto(QLineEdit* box, BrowseKind kind) {
  const std::optional<QString> chosen = dialogs_->BrowseForFile(kind, dlgSaver_file_name_);
  // A cancelled browse also leaves the remembered name as it was, not just the box.
  if (!chosen) return;
  // One field serves all five buttons, so a file picked with Command2 is the name passed on when
  // Command3 is pressed next.
  dlgSaver_file_name_ = *chosen;
  box->setText(*chosen);
}

}  // namespace quorvane
