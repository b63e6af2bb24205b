#include <functional>
#include <optional>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/isolated_test_main.h"
#include "ui/qt_dialogs.h"
#include "ui/report_view.h"

namespace quorvane {
namespace {

// What the file dialog looked like when it opened.
struct SeenDialog {
  QString name;
  QString title;
  QStringList filters;
  QString selected_filter;
  QFileDialog::AcceptMode accept_mode = QFileDialog::AcceptOpen;
  QFileDialog::FileMode file_mode = QFileDialog::AnyFile;
  bool confirms_overwrite = true;
  QString folder;
  QStringList start;
  QString typed_name;  // what the file name box holds
};

// Runs `browse` and, once the modal file dialog is up, notes in `seen` how it
// looks and lets `answer` accept or reject it.
std::optional<QString> Browse(const std::function<std::optional<QString>()>& browse, SeenDialog& seen,
                              const std::function<void(QFileDialog*)>& answer) {
  seen = {};
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      // Nothing to answer; close whatever is up so the test goes on.
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    seen = {dialog->objectName(), dialog->windowTitle(), dialog->nameFilters(),
            dialog->selectedNameFilter(), dialog->acceptMode(), dialog->fileMode(),
            !dialog->testOption(QFileDialog::DontConfirmOverwrite), dialog->directory().absolutePath(),
            dialog->selectedFiles(), name_box != nullptr ? name_box->text() : QString()};
    answer(dialog);
  });
  return browse();
}

// Puts `path` in the dialog as a user types it into the file name box.
void TypeFileName(QFileDialog* dialog, const QString& path) {
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    name->setText(path);
  } else {
    dialog->selectFile(path);
  }
}

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

class QtDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void eachBrowseStartsWhereItIsTold();
  void errorsHaveTheCriticalIconAndWrap();
  void aHugeReportIsShownWhole();
  void messageBoxFitsItsTextWithinTheScreen_data();
  void messageBoxFitsItsTextWithinTheScreen();
  void aStyleSheetFontLaysOutTheReport_data();
  void aStyleSheetFontLaysOutTheReport();
};

void QtDialogsTest::eachBrowseStartsWhereItIsTold() {
  QTemporaryDir dir;
  const QString existing = dir.filePath(QStringLiteral("Data export \u00e9.xml"));
  QFile file(existing);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  const QString not_yet = dir.filePath(QStringLiteral("new file \u00e9.dis"));
  QWidget window;
  QtDialogs dialogs(&window);
  const QStringList xml_files = {QStringLiteral("GIS export (*.xml)"), QStringLiteral("All files (*)")};
  const QStringList dis_files = {QStringLiteral(".DIS files (*.dis)"), QStringLiteral("All files (*)")};

  // An input file: an open dialog for an existing file, in the folder given,
  // with the name given selected.
  SeenDialog seen;
  std::optional<QString> chosen = Browse(
      [&] {
        return dialogs.BrowseForFile(
            {BrowseKind::kExistingFile, QStringLiteral("Open the export"), xml_files},
            Native(dir.path()), QStringLiteral("Data export \u00e9.xml"));
      },
      seen, [](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  QCOMPARE(seen.name, QStringLiteral("dlgSaver"));
  QCOMPARE(seen.title, QStringLiteral("Open the export"));
  QCOMPARE(seen.filters, xml_files);
  QCOMPARE(seen.selected_filter, xml_files.first());
  QCOMPARE(seen.accept_mode, QFileDialog::AcceptOpen);
  QCOMPARE(seen.file_mode, QFileDialog::ExistingFile);
  QCOMPARE(seen.folder, dir.path());
  QCOMPARE(seen.start, QStringList{existing});
  QCOMPARE(chosen, std::optional<QString>(Native(existing)));

  // A new file: a save dialog that takes a name not yet there, without asking
  // to overwrite; nothing of the browse before shows in it.
  chosen = Browse([&] { return dialogs.BrowseForFile({BrowseKind::kNewFile, QString(), dis_files}, Native(dir.path()), QString()); },
                  seen, [&](QFileDialog* dialog) {
                    TypeFileName(dialog, not_yet);
                    static_cast<QDialog*>(dialog)->accept();  // as the Save button does
                  });
  QCOMPARE(seen.accept_mode, QFileDialog::AcceptSave);
  QCOMPARE(seen.file_mode, QFileDialog::AnyFile);
  QVERIFY(!seen.confirms_overwrite);
  QCOMPARE(seen.typed_name, QString());
  QCOMPARE(chosen, std::optional<QString>(Native(not_yet)));

  // No folder: the home folder. Cancelled: nothing chosen.
  chosen = Browse([&] { return dialogs.BrowseForFile({BrowseKind::kExistingFile, QString(), xml_files}, QString(), QString()); },
                  seen, [](QFileDialog* dialog) { dialog->reject(); });
  QCOMPARE(seen.folder, QDir::homePath());
  QCOMPARE(seen.typed_name, QString());
  QCOMPARE(chosen, std::nullopt);
}

void QtDialogsTest::messageBoxFitsItsTextWithinTheScreen_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("scrolls_down");
  QTest::addColumn<bool>("scrolls_across");

  QTest::newRow("short") << "The following CP IDs were added to DAT file:\r\n   101"
                         << false << false;
  QTest::newRow("ending in a line end") << "No CP IDs were removed from DAT file:\r\n"
                                        << false << false;
  QString report = QStringLiteral("The following CP IDs were added to DAT file:");
  for (int id = 1; id <= 600; ++id) report += QStringLiteral("\r\n%1").arg(id, 6);
  report += QStringLiteral("\r\nNo CP IDs were removed from DAT file:");
  QTest::newRow("hundreds of identifiers") << report << true << false;
  QTest::newRow("long line") << "The following CP IDs were added to DAT file:\r\n" +
                                    QStringLiteral("very long identifier ").repeated(60)
                             << false << true;
}

void QtDialogsTest::messageBoxFitsItsTextWithinTheScreen() {
  QFETCH(QString, text);
  QFETCH(bool, scrolls_down);
  QFETCH(bool, scrolls_across);
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

  const std::unique_ptr<QDialog> dialog =
      CreateMessageDialog(nullptr, MessageKind::kReport, "QuorvaneFinal2", text);
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

  QCOMPARE(dialog->windowTitle(), QStringLiteral("QuorvaneFinal2"));
  // One OK button and no icon.
  const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
  QCOMPARE(buttons.size(), qsizetype{1});
  auto* box = dialog->findChild<QDialogButtonBox*>();
  QVERIFY(box != nullptr);
  QCOMPARE(box->standardButton(buttons[0]), QDialogButtonBox::Ok);
  QVERIFY(dialog->findChildren<QLabel*>().isEmpty());

  const QRect screen = dialog->screen()->availableGeometry();
  QVERIFY2(dialog->width() <= screen.width() && dialog->height() <= screen.height(),
           qPrintable(QStringLiteral("%1x%2").arg(dialog->width()).arg(dialog->height())));
  auto* area = dialog->findChild<ReportView*>(QStringLiteral("messageText"));
  QVERIFY(area != nullptr);
  QCOMPARE(area->model()->rowCount(),
           shown.count(QLatin1Char('\n')) + (shown.endsWith(QLatin1Char('\n')) ? 0 : 1));
  QCOMPARE(area->verticalScrollBar()->maximum() > 0, scrolls_down);
  QCOMPARE(area->horizontalScrollBar()->maximum() > 0, scrolls_across);

  // The list has the focus: the text can be selected and copied at once
  // (Ctrl+A, Ctrl+C), but not changed. A line end at the end is no row.
  QCOMPARE(area->editTriggers(), QAbstractItemView::NoEditTriggers);
  QCOMPARE(QAccessible::queryAccessibleInterface(area)->text(QAccessible::Name), QStringLiteral("Report"));
  QCOMPARE(QApplication::focusWidget(), area);
  QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
  QTest::keySequence(QApplication::focusWidget(), QKeySequence::Copy);
  QCOMPARE(QGuiApplication::clipboard()->text(), shown.endsWith('\n') ? shown.chopped(1) : shown);
  // A line or two alone, in order whatever the order of choosing.
  area->clearSelection();
  area->selectionModel()->select(area->model()->index(2, 0), QItemSelectionModel::Select);
  area->selectionModel()->select(area->model()->index(0, 0), QItemSelectionModel::Select);
  if (area->model()->rowCount() > 2) {
    QCOMPARE(area->SelectedText(), shown.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n') +
                                       shown.section(QLatin1Char('\n'), 2, 2));
  }

  // Enter closes it from the list, as OK does.
  QTest::keyClick(area, Qt::Key_Return);
  QCOMPARE(dialog->result(), int{QDialog::Accepted});
  QVERIFY(!dialog->isVisible());
}

void QtDialogsTest::errorsHaveTheCriticalIconAndWrap() {
  const QString folder = QStringLiteral("/a folder with a rather long name").repeated(4);
  const QString text = "Error 75: Cannot write the new .DIS file '" + folder +
                       "/new.dis': No space left on device\r\n\r\nThe new .DAT file '" + folder +
                       "/new.dat' was written.";
  const std::unique_ptr<QDialog> dialog =
      CreateMessageDialog(nullptr, MessageKind::kError, "QuorvaneFinal2", text);
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

  // The platform's message box: its dialog font, no framed or scrolling area.
  auto* box = qobject_cast<QMessageBox*>(dialog.get());
  QVERIFY(box != nullptr);
  QCOMPARE(box->windowTitle(), QStringLiteral("QuorvaneFinal2"));
  QCOMPARE(box->icon(), QMessageBox::Critical);
  QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(dialog->findChild<QAbstractScrollArea*>() == nullptr);
  // The note is a paragraph of its own, and the text can be selected.
  QCOMPARE(box->text().count(QStringLiteral("\n\nThe new .DAT file")), 1);
  QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
  QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  // Tab reaches the text from OK, and Ctrl+A, Ctrl+C copy it.
  QCOMPARE(box->focusWidget(), box->button(QMessageBox::Ok));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  auto* label = qobject_cast<QLabel*>(QApplication::focusWidget());
  QVERIFY(label != nullptr);
  QTest::keySequence(label, QKeySequence::SelectAll);
  QTest::keySequence(label, QKeySequence::Copy);
  QCOMPARE(QGuiApplication::clipboard()->text(), box->text());
  // Enter still closes the box from there.
  QTest::keyClick(label, Qt::Key_Return);
  QVERIFY(!dialog->isVisible());
  // Long lines wrap instead of widening the box.
  QVERIFY(dialog->width() < 900);
}

void QtDialogsTest::aHugeReportIsShownWhole() {
  QString report = QStringLiteral("The following CP IDs were added to DAT file:");
  for (int id = 1; id <= 200000; ++id) report += QStringLiteral("\r\n%1").arg(id, 6);
  const std::unique_ptr<QDialog> dialog =
      CreateMessageDialog(nullptr, MessageKind::kReport, "QuorvaneFinal2", report);
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

  auto* area = dialog->findChild<ReportView*>();
  QCOMPARE(area->model()->rowCount(), 200001);
  QVERIFY(area->verticalScrollBar()->maximum() > 0);
  QVERIFY(dialog->findChild<QLabel*>() == nullptr);
  QCOMPARE(area->model()->index(200000, 0).data().toString(), QStringLiteral("200000"));
  // The arrows move through it at once, and Escape closes it.
  QTest::keyClick(area, Qt::Key_Down);
  QTest::keyClick(area, Qt::Key_Down);
  QCOMPARE(area->currentIndex().row(), 2);  // from the first line, current once focused
  QTest::keyClick(area, Qt::Key_Escape);
  QVERIFY(!dialog->isVisible());
}

void QtDialogsTest::aStyleSheetFontLaysOutTheReport_data() {
  QTest::addColumn<QString>("longest");
  QTest::addColumn<bool>("fits");
  QTest::newRow("short lines") << "The following CP IDs were added to DAT file:" << true;
  QTest::newRow("a line wider than the screen") << QStringLiteral("very long identifier ").repeated(30) << false;
}

void QtDialogsTest::aStyleSheetFontLaysOutTheReport() {
  QFETCH(QString, longest);
  QFETCH(bool, fits);
  // As `quorvane -stylesheet` sets it, which applies once a widget is
  // polished, after the box was made.
  qApp->setStyleSheet(QStringLiteral("QWidget { font-size: 16pt; }"));
  const auto plain_style = qScopeGuard([] { qApp->setStyleSheet(QString()); });
  const std::unique_ptr<QDialog> dialog = CreateMessageDialog(
      nullptr, MessageKind::kReport, "QuorvaneFinal2", longest + QStringLiteral("\r\n   101\r\n   102"));
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
  auto* area = dialog->findChild<ReportView*>(QStringLiteral("messageText"));
  QCOMPARE(area->font().pointSize(), 16);
  QVERIFY(QFontInfo(area->font()).fixedPitch());

  // Rows as high as the font's lines, one under the other, and as wide as
  // the longest line.
  const QFontMetrics metrics(area->font());
  const QRect first = area->visualRect(area->model()->index(0, 0));
  const QRect second = area->visualRect(area->model()->index(1, 0));
  QVERIFY2(first.height() >= metrics.height(), qPrintable(QString::number(first.height())));
  QCOMPARE(second.top(), first.bottom() + 1);
  QVERIFY(first.width() >= metrics.horizontalAdvance(longest));
  // The box is sized to show the lines whole, up to the screen's width;
  // beyond it they scroll across.
  QCOMPARE(metrics.horizontalAdvance(longest) <= area->viewport()->width(), fits);
  QCOMPARE(area->horizontalScrollBar()->maximum() > 0, !fits);
}

}  // namespace quorvane

QUORVANE_ISOLATED_TEST_MAIN(quorvane::QtDialogsTest)
#include "qt_dialogs_test.moc"
