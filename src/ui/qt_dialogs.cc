#include "ui/qt_dialogs.h"

#include <algorithm>
#include <cmath>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/report_view.h"

namespace quorvane {
namespace {

// Room kept free around the message box for the window frame and the panels
// of the desktop, in pixels.
constexpr int kScreenMargin = 48;
// The narrowest the message box gets, so that a short message still shows its
// caption, in pixels.
constexpr int kMinimumWidth = 280;
// An error's lines wrap at about this many characters.
constexpr int kErrorColumns = 72;

QScreen* ScreenOf(const QWidget* widget) {
  if (widget != nullptr && widget->screen() != nullptr) return widget->screen();
  return QGuiApplication::primaryScreen();
}

// A count of characters or lines as a size, capped so that sizes made from
// it stay in range; the dialog is capped to the screen anyway.
int Capped(std::size_t count) { return static_cast<int>(std::min<std::size_t>(count, 100000)); }

}  // namespace

QtDialogs::QtDialogs(QWidget* window) : window_(window) {}

std::optional<QString> QtDialogs::BrowseForFile(BrowseKind kind, const QString& folder,
                                                const QString& file_name) {
  QFileDialog dialog(window_);
  dialog.setObjectName(QStringLiteral("dlgSaver"));
  const bool new_file = kind == BrowseKind::kNewFile;
  dialog.setAcceptMode(new_file ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(new_file ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, new_file);
  dialog.setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
  if (!file_name.isEmpty()) dialog.selectFile(file_name);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(chosen.first());
}

void QtDialogs::ShowMessage(MessageKind kind, const QString& caption, const QString& text) {
  CreateMessageDialog(window_, kind, caption, text)->exec();
}

std::unique_ptr<QDialog> CreateMessageDialog(QWidget* parent, MessageKind kind,
                                             const QString& caption, const QString& text) {
  const bool error = kind == MessageKind::kError;
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setWindowTitle(caption);
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Characters of a fixed font are equally wide, though not a whole number
  // of pixels.
  const qreal char_width = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
  const int line_height = QFontMetrics(font).lineSpacing();

  // A report is shown a line to a row, sized to its longest line; an error
  // wraps at kErrorColumns.
  QAbstractScrollArea* area = nullptr;
  int columns = 0;
  int lines = 0;
  if (error) {
    auto* editor = new QPlainTextEdit(dialog.get());
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setFont(font);
    QString shown = text;  // an error is short
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    editor->setPlainText(shown);
    const TextLines split = SplitLines(shown);
    columns = std::min(Capped(split.longest), kErrorColumns);
    for (const TextLine& line : split.lines) {
      const auto wrap = static_cast<std::size_t>(kErrorColumns);
      lines += std::max(1, Capped((line.length + wrap - 1) / wrap));
    }
    area = editor;
  } else {
    auto* report = new ReportView(text, dialog.get());
    columns = Capped(report->lines().longest);
    lines = Capped(report->lines().lines.size());
    area = report;
  }
  area->setObjectName(QStringLiteral("messageText"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog.get());
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);

  auto* layout = new QVBoxLayout(dialog.get());
  int icon_width = 0;
  if (error) {
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(dialog.get());
    icon->setObjectName(QStringLiteral("messageIcon"));
    const int size = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog.get());
    icon->setPixmap(dialog->style()
                        ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, dialog.get())
                        .pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    row->addWidget(area, 1);
    layout->addLayout(row);
    icon_width = size + row->spacing();
  } else {
    layout->addWidget(area);
  }
  layout->addWidget(buttons);

  // The text area's size for the whole text without scrolling, then the
  // dialog's, capped to the screen; beyond that the text scrolls.
  const int frame = 2 * area->frameWidth() + 8;  // and the margins inside it
  const int scroll_bar = area->verticalScrollBar()->sizeHint().width();
  const QSize text_size(static_cast<int>(std::ceil((columns + 1) * char_width)) + frame + scroll_bar,
                        lines * line_height + frame + (error ? 0 : scroll_bar));
  const QMargins margins = layout->contentsMargins();
  const QSize wanted(std::max(text_size.width() + icon_width, buttons->sizeHint().width()) +
                         margins.left() + margins.right(),
                     text_size.height() + layout->spacing() + buttons->sizeHint().height() +
                         margins.top() + margins.bottom());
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
