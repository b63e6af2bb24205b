#include "ui/qt_dialogs.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace quorvane {
namespace {

// Room kept free around the message box for the window frame and the panels
// of the desktop, in pixels.
constexpr int kScreenMargin = 48;
// The narrowest the message box gets, so that a short message still shows its
// caption, in pixels.
constexpr int kMinimumWidth = 280;

QScreen* ScreenOf(const QWidget* widget) {
  if (widget != nullptr && widget->screen() != nullptr) return widget->screen();
  return QGuiApplication::primaryScreen();
}

}  // namespace

QtDialogs::QtDialogs(QWidget* window) : window_(window), dlgSaver_(new QFileDialog(window)) {
  dlgSaver_->setObjectName(QStringLiteral("dlgSaver"));
}

std::optional<QString> QtDialogs::BrowseForFile(BrowseKind kind, const QString& start) {
  const bool new_file = kind == BrowseKind::kNewFile;
  dlgSaver_->setAcceptMode(new_file ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlgSaver_->setFileMode(new_file ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlgSaver_->setOption(QFileDialog::DontConfirmOverwrite, new_file);
  if (!start.isEmpty()) dlgSaver_->selectFile(start);
  if (dlgSaver_->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dlgSaver_->selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(chosen.first());
}

void QtDialogs::ShowMessage(const QString& caption, const QString& text) {
  CreateMessageDialog(window_, caption, text)->exec();
}

std::unique_ptr<QDialog> CreateMessageDialog(QWidget* parent, const QString& caption,
                                             const QString& text) {
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setWindowTitle(caption);

  auto* area = new QPlainTextEdit(dialog.get());
  area->setObjectName(QStringLiteral("messageText"));
  area->setReadOnly(true);
  area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  area->setPlainText(shown);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog.get());
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);

  auto* layout = new QVBoxLayout(dialog.get());
  layout->addWidget(area);
  layout->addWidget(buttons);

  // The text area's size for the whole text without scrolling, then the
  // dialog's, capped to the screen; beyond that the text scrolls.
  const QFontMetrics metrics(area->font());
  const QStringList lines = shown.split(QLatin1Char('\n'));
  int text_width = 0;
  for (const QString& line : lines) text_width = std::max(text_width, metrics.horizontalAdvance(line));
  const int frame = 2 * (area->frameWidth() + static_cast<int>(area->document()->documentMargin()));
  const int scroll_bar = area->verticalScrollBar()->sizeHint().width();
  const QSize text_size(text_width + metrics.averageCharWidth() + frame + scroll_bar,
                        static_cast<int>(lines.size()) * metrics.lineSpacing() + frame + scroll_bar);
  const QMargins margins = layout->contentsMargins();
  const QSize wanted(
      std::max(text_size.width(), buttons->sizeHint().width()) + margins.left() + margins.right(),
      text_size.height() + layout->spacing() + buttons->sizeHint().height() + margins.top() +
          margins.bottom());
  const QSize screen = ScreenOf(parent)->availableGeometry().size() -
                       QSize(kScreenMargin, kScreenMargin);
  dialog->setMaximumSize(screen);
  dialog->resize(wanted.expandedTo(QSize(kMinimumWidth, 0))
                     .expandedTo(dialog->minimumSizeHint())
                     .boundedTo(screen));

  buttons->button(QDialogButtonBox::Ok)->setFocus(Qt::OtherFocusReason);
  return dialog;
}

}  // namespace quorvane
