#include "ui/path_box.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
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
}

}  // namespace quorvane
