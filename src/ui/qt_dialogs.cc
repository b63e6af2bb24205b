#include "ui/qt_dialogs.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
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

QScreen* ScreenOf(const QWidget* widget) {
  if (widget != nullptr && widget->screen() != nullptr) return widget->screen();
  return QGuiApplication::primaryScreen();
}

// A count of characters or lines as a size, capped so that sizes made from
// it stay in range; the dialog is capped to the screen anyway.
int Capped(std::size_t count) { return static_cast<int>(std::min<std::size_t>(count, 100000)); }

}  // namespace

QtDialogs::QtDialogs(QWidget* window) : window_(window) {}

std::optional<QString> QtDialogs::BrowseForFile(const FileQuestion& question, const QString& folder,
                                                const QString& file_name) {
  QFileDialog dialog(window_, question.title);
  dialog.setObjectName(QStringLiteral("dlgSaver"));
  dialog.setNameFilters(question.filters);
  const bool new_file = question.kind == BrowseKind::kNewFile;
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
  if (kind == MessageKind::kError) {
    // An error is a few lines: the platform's own message box, in its dialog
    // font and sized to the text, which can be selected and copied.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, caption, shown,
                                             QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab reaches the text, so that it can be selected and copied without
    // a mouse; Qt lets only a click focus it.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      label->setFocusPolicy(Qt::StrongFocus);
    }
    box->setDefaultButton(QMessageBox::Ok);  // which keeps the first focus
    return box;
  }

  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setWindowTitle(caption);
  // A report is shown a line to a row, sized to its longest line.
  auto* report = new ReportView(text, dialog.get());
  report->setObjectName(QStringLiteral("messageText"));
  report->setAccessibleName(QStringLiteral("Report"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog.get());
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
  // Enter closes the box from the list, as Escape does.
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);

  auto* layout = new QVBoxLayout(dialog.get());
  layout->addWidget(report);
  layout->addWidget(buttons);
  // Measured in the fonts in effect, a style sheet's included.
  dialog->ensurePolished();

  // The list's size for the whole text without scrolling, then the
  // dialog's, capped to the screen; beyond that the text scrolls.
  const QSize row = report->RowSize();
  const int lines = Capped(report->lines().lines.size());
  const int frame = 2 * report->frameWidth() + 8;  // and the margins inside it
  const int scroll_bar = report->verticalScrollBar()->sizeHint().width();
  const QSize text_size(row.width() + frame + scroll_bar, lines * row.height() + frame + scroll_bar);
  const QMargins margins = layout->contentsMargins();
  const QSize wanted(std::max(text_size.width(), buttons->sizeHint().width()) + margins.left() +
                         margins.right(),
                     text_size.height() + layout->spacing() + buttons->sizeHint().height() +
                         margins.top() + margins.bottom());
  const QSize screen = ScreenOf(parent)->availableGeometry().size() -
                       QSize(kScreenMargin, kScreenMargin);
  dialog->setMaximumSize(screen);
  dialog->resize(wanted.expandedTo(QSize(kMinimumWidth, 0))
                     .expandedTo(dialog->minimumSizeHint())
                     .boundedTo(screen));

  // Ctrl+A, Ctrl+C and the arrows work at once.
  report->setFocus(Qt::OtherFocusReason);
  return dialog;
}

}  // namespace quorvane
