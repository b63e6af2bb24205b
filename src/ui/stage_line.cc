#include "ui/stage_line.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QtGlobal>

namespace quorvane {

StageLine::StageLine(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
}

void StageLine::Say(const QString& text) {
  if (text == said_) return;
  said_ = text;
  Fit();
  // The name is what screen readers read; its change is sent to them.
  setAccessibleName(text);
  // Read out even while the focus is elsewhere, as a live region is; a
  // figure that moves on every tenth of a second is left for the reader
  // to ask for.
  QString gist = text;
  gist.removeIf([](QChar c) { return c.isDigit(); });
  if (gist == announced_) return;
  announced_ = gist;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QAccessibleAnnouncementEvent announcement(this, text);
  QAccessible::updateAccessibility(&announcement);
#endif
}

void StageLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void StageLine::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Fit();
}

void StageLine::Fit() {
  const QString shown = fontMetrics().elidedText(said_, Qt::ElideMiddle, contentsRect().width());
  setText(shown);
  setToolTip(shown == said_ ? QString() : said_);
}

}  // namespace quorvane
