#ifndef QUORVANE_UI_REPORT_VIEW_H_
#define QUORVANE_UI_REPORT_VIEW_H_

#include <QListView>
#include <QString>

#include "ui/text_lines.h"

namespace quorvane {

// SplitLines over a QString's own characters.
TextLines SplitLines(const QString& text);

// A read-only, scrolling view of a long text, a line to a row. It shows at
// once however long the text is, since only the lines in sight are laid out
// (a text editor lays out every line first: most of a second for a report of
// 200,000 lines). Lines are selected whole, with the mouse, Shift, Ctrl or
// Ctrl+A, and copied with Ctrl+C or the context menu.
class ReportView : public QListView {
  Q_OBJECT

 public:
  // `text`'s lines end in LF or CR LF; a line end at its end shows no
  // empty last row.
  explicit ReportView(const QString& text, QWidget* parent = nullptr);

  // The text's lines, as the view shows them.
  const TextLines& lines() const;
  // Every row's size in the font in effect: as wide as the longest line.
  QSize RowSize() const;
  // The selected lines in order, each ended by LF but the last.
  QString SelectedText() const;
  // Copies SelectedText to the clipboard.
  void CopySelection() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Rows are sized by the font in effect, which a style sheet sets only
  // once the view is polished, after it was made.
  void changeEvent(QEvent* event) override;

 private:
  void SizeRowsToFont();
};

}  // namespace quorvane

#endif  // QUORVANE_UI_REPORT_VIEW_H_
