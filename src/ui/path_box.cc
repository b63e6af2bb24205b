#include "ui/path_box.h"

#include <QDir>
#include <QDropEvent>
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
}

}  // namespace quorvane
