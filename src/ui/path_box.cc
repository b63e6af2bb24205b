#include "ui/path_box.h"

#include <QDir>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QUrl>

namespace quorvane {
namespace {

// The local path of the first file a drag carries, or a null string.
QString DraggedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return QDir::toNativeSeparators(url.toLocalFile());
  }
  return {};
}

}  // namespace

PathBox::PathBox(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &PathBox::UpdateToolTip);
}

void PathBox::keyPressEvent(QKeyEvent* event) {
  // Windows types some characters with AltGr, which it reports as Ctrl+Alt;
  // macOS types them with Option, which Qt reports as Alt.
#ifndef Q_OS_MACOS
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
#endif
  QLineEdit::keyPressEvent(event);
}

void PathBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Left for another control, the box shows the file name again; left for
  // another window or a menu, it stays as the user had it.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) end(false);
}

void PathBox::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  UpdateToolTip();
}

void PathBox::UpdateToolTip() {
  // The room for text: the box less its frame and the few pixels the style
  // keeps on each side.
  constexpr int kInnerMargins = 8;
  const bool cut_off = fontMetrics().horizontalAdvance(text()) >
                       contentsRect().width() - textMargins().left() - textMargins().right() -
                           kInnerMargins;
  setToolTip(cut_off ? text() : QString());
}

void PathBox::dragEnterEvent(QDragEnterEvent* event) {
  if (DraggedFile(event->mimeData()).isNull()) {
    QLineEdit::dragEnterEvent(event);
    return;
  }
  event->acceptProposedAction();
}

void PathBox::dragMoveEvent(QDragMoveEvent* event) {
  if (DraggedFile(event->mimeData()).isNull()) {
    QLineEdit::dragMoveEvent(event);
    return;
  }
  event->acceptProposedAction();
}

void PathBox::dropEvent(QDropEvent* event) {
  const QString file = DraggedFile(event->mimeData());
  if (file.isNull()) {
    QLineEdit::dropEvent(event);
    return;
  }
  setText(file);
  event->acceptProposedAction();
  emit FileDropped(file);
}

}  // namespace quorvane
