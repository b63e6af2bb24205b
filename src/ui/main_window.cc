#include "ui/form1.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QThread>

#include "errors/generation_error.h"
#include "ui/path_box.h"
#include "ui/qt_dialogs.h"
#include "ui/qt_settings_store.h"
#include "ui/window_layout.h"

namespace quorvane {
namespace {

// Sizes are laid out in twips (window_layout.h); 15 twips make a pixel at 96
// dots per inch, and Qt scales pixels for other screens.
constexpr int kTwipsPerPixel = 15;
// How often a run's progress is looked at.
constexpr std::chrono::milliseconds kProgressInterval{100};

constexpr int Pixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

QRect FromTwips(const TwipsRect& twips) {
  return QRect(Pixels(twips.left), Pixels(twips.top), Pixels(twips.width), Pixels(twips.height));
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(geometry);
  return widget;
}

QPushButton* PlaceButton(QWidget* window, const char* name, const QRect& geometry) {
  auto* button = Place(new QPushButton(window), name, geometry);
  button->setAutoDefault(false);
  button->setDefault(false);
  button->installEventFilter(window);
  return button;
}

void PlaceLabel(QWidget* window, const char* name, const QRect& geometry, const QString& text) {
  auto* label = Place(new QLabel(text, window), name, geometry);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

bool FolderExists(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

}  // namespace

Form1::Form1(std::unique_ptr<Dialogs> dialogs, GenerationRunner run,
             std::unique_ptr<SettingsStore> settings)
    : dialogs_(std::move(dialogs)),
      run_(std::move(run)),
      settings_(settings ? std::move(settings) : std::make_unique<QtSettingsStore>()),
      model_(*settings_, FolderExists) {
  if (!dialogs_) dialogs_ = std::make_unique<QtDialogs>(this);
  if (!run_) {
    run_ = [](const RunPaths& paths, RunMonitor& monitor) {
      return RunGeneration(paths, RealFileSystem(), &monitor);
    };
  }

  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kWindowCaption));
  QIcon icon;
  for (const int size : {32, 64, 256}) icon.addFile(QStringLiteral(":/quorvane/quorvane-%1.png").arg(size));
  setWindowIcon(icon);
  setFixedSize(Pixels(kClientWidthTwips), Pixels(kClientHeightTwips));

  Command1_ = PlaceButton(this, "Command1", FromTwips(kGenerateTwips));
  Command1_->setText(QString::fromLatin1(kGenerateCaption));
  for (const BoxLayout& layout : kBoxLayouts) {
    const auto index = static_cast<std::size_t>(layout.box);
    QLineEdit* box = Place(new PathBox(this), BoxName(layout.box).data(), FromTwips(layout.box_twips));
    box->setText(FromUtf8(model_.Text(layout.box)));
    box->setCursorPosition(0);  // show where the path begins
    connect(box, &QLineEdit::textChanged, this,
            [this, layout](const QString& text) { model_.SetText(layout.box, text.toStdString()); });
    boxes_[index] = box;
  }
  for (const LabelLayout& label : kLabelLayouts) {
    PlaceLabel(this, label.name, FromTwips(label.twips), QString::fromLatin1(label.text));
  }
  for (const BoxLayout& layout : kBoxLayouts) {
    QPushButton* button = PlaceButton(this, layout.button_name, FromTwips(layout.button_twips));
    button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, button));
    button->setIconSize(QSize(16, 16));
    button->setAccessibleName(QString::fromLatin1(layout.button_tip));
    button->setToolTip(QString::fromLatin1(layout.button_tip));
    connect(button, &QPushButton::clicked, this, [this, layout] { BrowseInto(layout.box); });
    browse_buttons_[static_cast<std::size_t>(layout.box)] = button;
  }

  // A long run's progress: what it is doing in the free strip above the
  // Generate button, how far it has got left of it, and Cancel right of it;
  // hidden until a run has gone on a while.
  run_stage_ = Place(new QLabel(this), "RunStage", FromTwips(kRunStageTwips));
  run_progress_ = Place(new QProgressBar(this), "RunProgress", FromTwips(kRunProgressTwips));
  run_progress_->setRange(0, 100);
  cancel_ = PlaceButton(this, "CancelRun", FromTwips(kCancelTwips));
  cancel_->setText(QStringLiteral("Cancel"));
  SetProgressVisible(false);

  QWidget* const tab_order[] = {Command1_,
                                boxes_[static_cast<std::size_t>(PathBoxId::kXmlExport)],
                                boxes_[static_cast<std::size_t>(PathBoxId::kExistingDis)],
                                boxes_[static_cast<std::size_t>(PathBoxId::kExistingDat)],
                                boxes_[static_cast<std::size_t>(PathBoxId::kNewDis)],
                                boxes_[static_cast<std::size_t>(PathBoxId::kNewDat)],
                                findChild<QPushButton*>(QStringLiteral("Command2")),
                                findChild<QPushButton*>(QStringLiteral("Command3")),
                                findChild<QPushButton*>(QStringLiteral("Command4")),
                                findChild<QPushButton*>(QStringLiteral("Command5")),
                                findChild<QPushButton*>(QStringLiteral("Command6")),
                                cancel_};
  for (std::size_t i = 1; i < std::size(tab_order); ++i) {
    setTabOrder(tab_order[i - 1], tab_order[i]);
  }
  Command1_->setFocus(Qt::OtherFocusReason);

  connect(Command1_, &QPushButton::clicked, this, &Form1::Command1_Click);
  connect(cancel_, &QPushButton::clicked, this, &Form1::CancelRun);
  progress_timer_.setInterval(kProgressInterval);
  connect(&progress_timer_, &QTimer::timeout, this, &Form1::ShowProgress);

  // The client area goes in the middle of the screen; the desktop puts the
  // frame round it.
  QRect placed(QPoint(), size());
  placed.moveCenter(screen()->availableGeometry().center());
  setGeometry(placed);
}

Form1::~Form1() {
  if (worker_ != nullptr) {
    monitor_->RequestCancel();
    worker_->wait();
    delete worker_;
  }
}

void Form1::Command1_Click() {
  if (IsRunning()) return;
  const RunPaths paths = model_.StartRun();
  monitor_ = std::make_unique<RunMonitor>();
  outcome_.reset();
  run_started_ = std::chrono::steady_clock::now();
  worker_ = QThread::create([this, paths] {
    outcome_ = WindowModel::OutcomeOf([&] { return run_(paths, *monitor_); }, *monitor_);
  });
  connect(worker_, &QThread::finished, this, &Form1::RunEnded);
  SetRunning(true);
  worker_->start();
  // A thread the system cannot start (a process or memory limit) neither
  // runs nor finishes: the run ends here, as out of memory.
  if (!worker_->isRunning() && !worker_->isFinished()) {
    outcome_ = WindowModel::ErrorMessage(OutOfMemoryError());
    RunEnded();
  }
}

void Form1::Command2_Click() { BrowseInto(PathBoxId::kExistingDis); }
void Form1::Command3_Click() { BrowseInto(PathBoxId::kExistingDat); }
void Form1::Command4_Click() { BrowseInto(PathBoxId::kNewDis); }
void Form1::Command5_Click() { BrowseInto(PathBoxId::kXmlExport); }
void Form1::Command6_Click() { BrowseInto(PathBoxId::kNewDat); }

void Form1::CancelRun() {
  if (!IsRunning() || !monitor_->RequestCancel()) return;
  cancel_->setEnabled(false);
  run_stage_->setText(QStringLiteral("Cancelling..."));
}

void Form1::BrowseInto(PathBoxId box) {
  if (IsRunning()) return;
  const BrowseStart start = model_.StartOfBrowse(box);
  const std::optional<QString> chosen =
      dialogs_->BrowseForFile(IsNewFile(box) ? BrowseKind::kNewFile : BrowseKind::kExistingFile,
                              FromUtf8(start.folder), FromUtf8(start.file_name));
  if (!chosen) return;
  model_.Browsed(box, chosen->toStdString());
  boxes_[static_cast<std::size_t>(box)]->setText(*chosen);
}

void Form1::SetRunning(bool running) {
  Command1_->setEnabled(!running);
  for (QPushButton* button : browse_buttons_) button->setEnabled(!running);
  for (QLineEdit* box : boxes_) box->setReadOnly(running);
  if (running) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    progress_timer_.start();
  } else {
    progress_timer_.stop();
    QGuiApplication::restoreOverrideCursor();
    SetProgressVisible(false);
    Command1_->setFocus(Qt::OtherFocusReason);
  }
}

void Form1::SetProgressVisible(bool visible) {
  run_stage_->setVisible(visible);
  run_progress_->setVisible(visible);
  cancel_->setVisible(visible);
}

void Form1::ShowProgress() {
  const RunView view = WindowModel::ViewOf(
      monitor_->Now(), std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - run_started_));
  if (!view.show_progress) return;
  if (!monitor_->Cancelled()) run_stage_->setText(FromUtf8(view.stage));
  run_progress_->setValue(view.percent);
  cancel_->setEnabled(view.can_cancel && !monitor_->Cancelled());
  if (!cancel_->isVisible()) {
    SetProgressVisible(true);
    cancel_->setFocus(Qt::OtherFocusReason);
  }
}

void Form1::RunEnded() {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  SetRunning(false);
  if (!outcome_) {
    // Cancelled: no run took place, so the window stays for another.
    if (close_after_run_) close();
    return;
  }
  const MessageView& message = *outcome_;
  dialogs_->ShowMessage(message.is_error ? MessageKind::kError : MessageKind::kReport,
                        FromUtf8(message.caption), FromUtf8(message.text));
  close();
}

void Form1::closeEvent(QCloseEvent* event) {
  if (!IsRunning()) {
    QWidget::closeEvent(event);
    return;
  }
  close_after_run_ = true;
  CancelRun();
  event->ignore();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // A button focused by the program (Generate at the start) shows its focus
    // as if Tab had brought it there; Qt shows it only after Tab otherwise.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::OtherFocusReason) {
      setAttribute(Qt::WA_KeyboardFocusChange);
    }
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button != nullptr && button->isEnabled() && !key->isAutoRepeat() &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      button->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quorvane
