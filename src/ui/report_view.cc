#include "ui/report_view.h"

#include <algorithm>
#include <vector>

#include <QAbstractListModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <cmath>

namespace quorvane {
namespace {

// The lines of one text, kept as offsets into it rather than as strings.
// A line ends at LF, with a CR before it dropped.
class LinesModel : public QAbstractListModel {
 public:
  LinesModel(const QString& text, QObject* parent) : QAbstractListModel(parent), text_(text) {
    starts_.push_back(0);
    for (qsizetype i = 0; i < text_.size(); ++i) {
      if (text_[i] == QLatin1Char('\n')) starts_.push_back(i + 1);
    }
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(starts_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Line(index.row()).toString();
    // Every row is as wide as the longest, so the view, asking only the
    // first row, scrolls across far enough for all.
    if (role == Qt::SizeHintRole) return row_size_;
    return {};
  }

  QStringView Line(int row) const {
    const auto next = static_cast<std::size_t>(row) + 1;
    const qsizetype first = starts_[next - 1];
    qsizetype end = next < starts_.size() ? starts_[next] - 1 : text_.size();
    if (end > first && text_[end - 1] == QLatin1Char('\r') && next < starts_.size()) --end;
    return QStringView(text_).mid(first, end - first);
  }

  qsizetype LongestLine() const {
    qsizetype longest = 0;
    for (int row = 0; row < static_cast<int>(starts_.size()); ++row) {
      longest = std::max(longest, Line(row).size());
    }
    return longest;
  }

  void SetRowSize(QSize size) { row_size_ = size; }

 private:
  QString text_;
  std::vector<qsizetype> starts_;
  QSize row_size_;
};

}  // namespace

ReportView::ReportView(const QString& text, QWidget* parent) : QListView(parent) {
  auto* lines = new LinesModel(text, this);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Characters of a fixed font are equally wide, though not a whole number
  // of pixels.
  const QFontMetricsF metrics(font());
  const int width = static_cast<int>(
      std::ceil(static_cast<qreal>(lines->LongestLine() + 1) * metrics.horizontalAdvance(QLatin1Char('M'))));
  lines->SetRowSize(QSize(width, static_cast<int>(std::ceil(metrics.lineSpacing()))));
  setUniformItemSizes(true);
  setModel(lines);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
}

QString ReportView::SelectedText() const {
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
  menu.exec(event->globalPos());
}

}  // namespace quorvane
