/*
 * Shows a long text as a list of equally sized rows without making a string for each line up
 * front. The text is split once into offsets, and a row's string is made when the view asks the
 * model for it. The row size is kept in the model but worked out by the view from the longest line
 * and the font, and again when the font changes. Copying, by key or menu, goes through
 * SelectedText, which reads the lines straight from the model.
 */
#include "ui/report_view.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <QAbstractListModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace quorvane {
namespace {

// The lines of one text, kept as offsets into it rather than as strings.
class LinesModel : public QAbstractListModel {
 public:
  // split_ is built from the member text_, not the parameter, so text_ must stay declared before
  // it.
  LinesModel(const QString& text, QObject* parent)
      : QAbstractListModel(parent), text_(text), split_(SplitLines(text_)) {
    // The line end of the last line ends it; it starts no empty row.
    if (split_.lines.size() > 1 && split_.lines.back().length == 0) split_.lines.pop_back();
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(split_.lines.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Line(index.row()).toString();
    // Every row is as wide as the longest, so the view, asking only the
    // first row, scrolls across far enough for all.
    if (role == Qt::SizeHintRole) return row_size_;
    return {};
  }

  // The result points into text_, so it must not outlive the model; `row` is not checked.
  QStringView Line(int row) const {
    const TextLine& line = split_.lines[static_cast<std::size_t>(row)];
    return QStringView(text_).mid(static_cast<qsizetype>(line.start), static_cast<qsizetype>(line.length));
  }

  const TextLines& split() const { return split_; }
  QSize row_size() const { return row_size_; }
  void SetRowSize(QSize size) { row_size_ = size; }

 private:
  QString text_;
  TextLines split_;
  QSize row_size_;
};

}  // namespace

TextLines SplitLines(const QString& text) {
  // The cast picks the u16string_view overload. Its offsets count UTF-16 units, as Line's mid
  // does.
  return SplitLines(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                        static_cast<std::size_t>(text.size())));
}

ReportView::ReportView(const QString& text, QWidget* parent) : QListView(parent) {
  // The model goes in before the font: setFont can send FontChange to changeEvent, which sizes the
  // model's rows.
  setModel(new LinesModel(text, this));
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  SizeRowsToFont();
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
}

void ReportView::SizeRowsToFont() {
  auto* lines = static_cast<LinesModel*>(model());
  // Characters of a fixed font are equally wide, though not a whole number
  // of pixels.
  const QFontMetricsF metrics(font());
  // Rounded up once, after multiplying: for a longest line of 80 characters, each 7.2 pixels wide,
  // 81 * 7.2 = 583.2 gives 584.
  const int width = static_cast<int>(
      std::ceil(static_cast<qreal>(lines->split().longest + 1) * metrics.horizontalAdvance(QLatin1Char('M'))));
  lines->SetRowSize(QSize(width, static_cast<int>(std::ceil(metrics.lineSpacing()))));
  scheduleDelayedItemsLayout();
}

void ReportView::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange) SizeRowsToFont();
}

const TextLines& ReportView::lines() const { return static_cast<const LinesModel*>(model())->split(); }

QSize ReportView::RowSize() const { return static_cast<const LinesModel*>(model())->row_size(); }

QString ReportView::SelectedText() const {
  // selectedRows promises no order, so rows picked from the bottom up are sorted back into the
  // text's order.
  QModelIndexList rows = selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  const auto* lines = static_cast<const LinesModel*>(model());
  QString text;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (i > 0) text += QLatin1Char('\n');
    text += lines->Line(rows[i].row());
  }
  return text;
}

void ReportView::CopySelection() const { QGuiApplication::clipboard()->setText(SelectedText()); }

void ReportView::keyPressEvent(QKeyEvent* event) {
  // Handled ahead of the base class, which would copy just the current row.
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void ReportView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("&Copy"), this, &ReportView::CopySelection);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(selectionModel()->hasSelection());
  QAction* select_all = menu.addAction(tr("Select &All"), this, &QAbstractItemView::selectAll);
  select_all->setShortcut(QKeySequence::SelectAll);
  // exec returns once the menu has closed, so the menu can live on the stack.
  menu.exec(event->globalPos());
}

}  // namespace quorvane
