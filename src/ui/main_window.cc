#include "ui/main_window.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <vector>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyle>

#include "ui/accessible_roles.h"
#include "ui/path_box.h"
#include "ui/qt_dialogs.h"
#include "ui/qt_settings_store.h"
#include "ui/stage_line.h"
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

// Room a style keeps round a text: a box's frame and margins above and
// below, a button's bevel and margins either side, in pixels.
constexpr int kBoxTextMargins = 6;
constexpr int kButtonTextMargins = 8;

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Access keys underlined only while Alt is held, as the desktop shows them
// (Qt's styles outside Windows underline them always; Windows' own style
// already follows the system's setting). Watches the keys of the whole
// application, as Alt may be pressed in any control.
class AccessKeyStyle : public QProxyStyle {
 public:
  AccessKeyStyle() { QApplication::instance()->installEventFilter(this); }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_UnderlineShortcut && !alt_held_) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      const auto* key = static_cast<const QKeyEvent*>(event);
      // Alt's own press and release carry the modifiers from before them.
      SetAltHeld(key->key() == Qt::Key_Alt ? type == QEvent::KeyPress
                                           : (key->modifiers() & Qt::AltModifier) != 0);
    } else if (type == QEvent::ApplicationDeactivate) {
      SetAltHeld(false);
    }
    return QProxyStyle::eventFilter(watched, event);
  }

 private:
  void SetAltHeld(bool held) {
    if (held == alt_held_) return;
    alt_held_ = held;
    for (QWidget* widget : QApplication::allWidgets()) {
      if (widget->style() == this) widget->update();
    }
  }

  bool alt_held_ = false;
};

}  // namespace

template <typename Widget>
Widget* MainWindow::Place(Widget* widget, const char* name, const TwipsRect& twips) {
  widget->setObjectName(QLatin1String(name));
  placed_.push_back({widget, twips});
  return widget;
}

QPushButton* MainWindow::PlaceButton(const char* name, const TwipsRect& twips) {
  auto* button = Place(new QPushButton(this), name, twips);
  button->setAutoDefault(false);
  button->setDefault(false);
  button->installEventFilter(this);
  return button;
}

MainWindow::MainWindow(std::unique_ptr<Dialogs> dialogs, GenerationRunner run,
                       std::unique_ptr<SettingsStore> settings)
    : dialogs_(std::move(dialogs)),
      settings_(settings ? std::move(settings) : std::make_unique<QtSettingsStore>()),
      model_(*settings_),
      session_(std::move(run)) {
  if (!dialogs_) dialogs_ = std::make_unique<QtDialogs>(this);

  InstallAccessibleRoles();
  // The form's object name, like its controls', is the layout table's.
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kWindowCaption));
  QIcon icon;
  for (const int size : {32, 64, 256}) icon.addFile(QStringLiteral(":/quorvane/quorvane-%1.png").arg(size));
  setWindowIcon(icon);

#ifndef _WIN32
  access_key_style_ = new AccessKeyStyle;
  access_key_style_->setParent(this);
#endif
  generate_button_ = PlaceButton("Command1", kGenerateTwips);
  generate_button_->setText(QString::fromLatin1(kGenerateCaption));
  for (const BoxLayout& layout : kBoxLayouts) {
    const auto index = static_cast<std::size_t>(layout.box);
    auto* box = Place(new PathBox(this), BoxName(layout.box).data(), layout.box_twips);
    box->setText(FromUtf8(model_.Text(layout.box)));  // showing its end, the file name
    connect(box, &QLineEdit::textChanged, this,
            [this, layout](const QString& text) { model_.SetText(layout.box, text.toStdString()); });
    // A dropped file is kept for the next start, as a browsed one is.
    connect(box, &PathBox::FileDropped, this, [this, layout](const QString& path) {
      model_.Browsed(layout.box, path.toStdString());
      ShowSettingsNotice();
    });
    path_boxes_[index] = box;
  }
  for (const LabelLayout& layout : kLabelLayouts) {
    auto* label =
        Place(new QLabel(QString::fromLatin1(layout.text), this), layout.name, layout.twips);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label names its box for screen readers, and its access key
    // moves there.
    QLineEdit* box = path_boxes_[static_cast<std::size_t>(layout.box)];
    label->setBuddy(box);
    box->setAccessibleName(FromUtf8(WithoutAccessKey(layout.text)));
    labels_[static_cast<std::size_t>(layout.box)] = label;
  }
  for (const BoxLayout& layout : kBoxLayouts) {
    QPushButton* button = PlaceButton(layout.button_name, layout.button_twips);
    button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, button));
    button->setIconSize(QSize(16, 16));
    button->setAccessibleName(QString::fromLatin1(layout.button_tip));
    button->setToolTip(QString::fromLatin1(layout.button_tip));
    connect(button, &QPushButton::clicked, this, [this, layout] { OnBrowse(layout.box); });
    browse_buttons_[static_cast<std::size_t>(layout.box)] = button;
  }

  // A long run's progress: what it is doing in the free strip above the
  // Generate button, how far it has got left of it, and Cancel right of it;
  // hidden until a run has gone on a while.
  stage_label_ = Place(new StageLine(this), "RunStage", kRunStageTwips);
  progress_bar_ = Place(new QProgressBar(this), "RunProgress", kRunProgressTwips);
  progress_bar_->setAccessibleName(QStringLiteral("Run progress"));
  progress_bar_->setRange(0, 100);
  cancel_button_ = PlaceButton("CancelRun", kCancelTwips);
  cancel_button_->setText(QString::fromLatin1(kCancelCaption));
  SetProgressVisible(false);

  const auto box = [this](PathBoxId id) { return path_boxes_[static_cast<std::size_t>(id)]; };
  QWidget* const tab_order[] = {generate_button_,
                                box(PathBoxId::kXmlExport),
                                box(PathBoxId::kExistingDis),
                                box(PathBoxId::kExistingDat),
                                box(PathBoxId::kNewDis),
                                box(PathBoxId::kNewDat),
                                findChild<QPushButton*>(QStringLiteral("Command2")),
                                findChild<QPushButton*>(QStringLiteral("Command3")),
                                findChild<QPushButton*>(QStringLiteral("Command4")),
                                findChild<QPushButton*>(QStringLiteral("Command5")),
                                findChild<QPushButton*>(QStringLiteral("Command6")),
                                cancel_button_};
  for (std::size_t i = 1; i < std::size(tab_order); ++i) {
    setTabOrder(tab_order[i - 1], tab_order[i]);
  }
  generate_button_->setFocus(Qt::OtherFocusReason);

  connect(generate_button_, &QPushButton::clicked, this, &MainWindow::OnGenerate);
  connect(cancel_button_, &QPushButton::clicked, this, &MainWindow::OnCancel);
  progress_timer_.setInterval(kProgressInterval);
  connect(&progress_timer_, &QTimer::timeout, this, &MainWindow::ShowProgress);

  if (access_key_style_ != nullptr) {
    for (QWidget* captioned : std::initializer_list<QWidget*>{generate_button_, cancel_button_}) {
      captioned->setStyle(access_key_style_);
    }
    for (QLabel* label : labels_) label->setStyle(access_key_style_);
  }
  LayOut();
  // The client area goes in the middle of the screen; the desktop puts the
  // frame round it.
  QRect placed(QPoint(), size());
  placed.moveCenter(screen()->availableGeometry().center());
  setGeometry(placed);
  ShowSettingsNotice();
}

double MainWindow::FontScaleNow() const {
  const QFontMetrics metrics = fontMetrics();
  std::vector<TextRoom> texts;
  for (const LabelLayout& layout : kLabelLayouts) {
    const QRect room = FromTwips(layout.twips);
    texts.push_back({static_cast<double>(metrics.horizontalAdvance(
                         FromUtf8(WithoutAccessKey(layout.text)))),
                     static_cast<double>(room.width())});
    texts.push_back({static_cast<double>(metrics.height()), static_cast<double>(room.height())});
  }
  for (const BoxLayout& layout : kBoxLayouts) {
    texts.push_back({static_cast<double>(metrics.height() + kBoxTextMargins),
                     static_cast<double>(FromTwips(layout.box_twips).height())});
  }
  for (const auto& [caption, twips] : {std::pair{kGenerateCaption, kGenerateTwips},
                                       std::pair{kCancelCaption, kCancelTwips}}) {
    const QRect room = FromTwips(twips);
    const int text_width = metrics.horizontalAdvance(FromUtf8(WithoutAccessKey(caption)));
    texts.push_back({static_cast<double>(text_width + kButtonTextMargins),
                     static_cast<double>(room.width())});
    texts.push_back({static_cast<double>(metrics.height() + kButtonTextMargins),
                     static_cast<double>(room.height())});
  }
  texts.push_back({static_cast<double>(metrics.height()),
                   static_cast<double>(FromTwips(kRunStageTwips).height())});
  return FontScale(texts);
}

void MainWindow::LayOut() {
  const double scale = FontScaleNow();
  for (const PlacedWidget& placed : placed_) {
    placed.widget->setGeometry(FromTwips(ScaledTwips(placed.twips, scale)));
  }
  const QPoint centre = geometry().center();
  setFixedSize(Pixels(ScaledTwips(kClientWidthTwips, scale)),
               Pixels(ScaledTwips(kClientHeightTwips, scale)));
  // A window that grew keeps its centre, but stays whole on its screen.
  const QRect area = screen()->availableGeometry();
  QRect placed(QPoint(), size());
  placed.moveCenter(centre);
  placed.moveLeft(
      std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
  placed.moveTop(
      std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
  setGeometry(placed);
}

void MainWindow::ShowSettingsNotice() { SayOnStageLine(model_.TakeSettingsNotice()); }

void MainWindow::SayOnStageLine(const std::string& notice) {
  if (notice.empty()) return;
  stage_label_->Say(FromUtf8(notice));
  stage_label_->show();
}

MainWindow::~MainWindow() = default;

void MainWindow::OnGenerate() {
  if (IsRunning()) return;
  const RunPaths paths = model_.StartRun();
  run_notice_ = model_.TakeSettingsNotice();
  SayOnStageLine(run_notice_);
  SetRunning(true);
  session_.Start(paths, [this] {
    QMetaObject::invokeMethod(this, &MainWindow::OnRunEnded, Qt::QueuedConnection);
  });
}

void MainWindow::OnBrowse(PathBoxId box) {
  if (IsRunning()) return;
  const BrowseStart start = model_.StartOfBrowse(box);
  const BoxLayout& layout =
      *std::find_if(std::begin(kBoxLayouts), std::end(kBoxLayouts),
                    [box](const BoxLayout& each) { return each.box == box; });
  const FileQuestion question{IsNewFile(box) ? BrowseKind::kNewFile : BrowseKind::kExistingFile,
                              QString::fromLatin1(layout.dialog_title),
                              {QString::fromLatin1(layout.file_filter), QString::fromLatin1(kAllFilesFilter)}};
  const std::optional<QString> chosen =
      dialogs_->BrowseForFile(question, FromUtf8(start.folder), FromUtf8(start.file_name));
  if (!chosen) return;
  model_.Browsed(box, chosen->toStdString());
  path_boxes_[static_cast<std::size_t>(box)]->setText(*chosen);
  ShowSettingsNotice();
}

void MainWindow::OnCancel() {
  if (session_.Cancel()) ShowProgress();
}

void MainWindow::SetRunning(bool running) {
  generate_button_->setEnabled(!running);
  for (QPushButton* button : browse_buttons_) button->setEnabled(!running);
  for (QLineEdit* box : path_boxes_) {
    box->setReadOnly(running);
    // A file dropped during a run would show a path the run does not use.
    box->setAcceptDrops(!running);
  }
  if (running) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    progress_timer_.start();
  } else {
    progress_timer_.stop();
    QGuiApplication::restoreOverrideCursor();
    SetProgressVisible(false);
    generate_button_->setFocus(Qt::OtherFocusReason);
  }
}

void MainWindow::SetProgressVisible(bool visible) {
  stage_label_->setVisible(visible);
  progress_bar_->setVisible(visible);
  cancel_button_->setVisible(visible);
}

void MainWindow::ShowProgress() {
  const RunView view = session_.progress();
  if (!view.show_progress) return;
  stage_label_->Say(FromUtf8(view.stage));
  progress_bar_->setValue(view.percent);
  // Qt would pass the focus of a button being disabled on to a box, and
  // select its text; the progress bar takes it instead.
  if (!view.can_cancel && cancel_button_->hasFocus()) progress_bar_->setFocus(Qt::OtherFocusReason);
  cancel_button_->setEnabled(view.can_cancel);
  if (!cancel_button_->isVisible()) {
    SetProgressVisible(true);
    cancel_button_->setFocus(Qt::OtherFocusReason);
  }
}

void MainWindow::OnRunEnded() {
  if (!session_.Poll()) return;
  SetRunning(false);
  const std::string notice = std::exchange(run_notice_, std::string());
  if (const std::optional<MessageView>& message = session_.outcome()) {
    dialogs_->ShowMessage(message->is_error ? MessageKind::kError : MessageKind::kReport,
                          FromUtf8(message->caption), FromUtf8(WithNotice(message->text, notice)));
  } else {
    SayOnStageLine(notice);
  }
  if (session_.ShouldClose()) close();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (session_.CancelByKey()) ShowProgress();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange && !placed_.empty()) LayOut();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!IsRunning()) {
    QWidget::closeEvent(event);
    return;
  }
  session_.CloseWhenEnded();
  ShowProgress();
  event->ignore();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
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
