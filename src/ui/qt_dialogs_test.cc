#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/form1.h"
#include "ui/qt_dialogs.h"

namespace quorvane {
namespace {

// What the file dialog looked like when it opened.
struct SeenDialog {
  QFileDialog* dialog = nullptr;
  QFileDialog::AcceptMode accept_mode = QFileDialog::AcceptOpen;
  QFileDialog::FileMode file_mode = QFileDialog::AnyFile;
  bool confirms_overwrite = true;
  QStringList start;
};

// Clicks `button` and, once the modal file dialog is up, notes how it looks
// and lets `answer` accept or reject it.
SeenDialog Browse(QPushButton* button, const std::function<void(QFileDialog*)>& answer) {
  SeenDialog seen;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      // Nothing to answer; close whatever is up so the test goes on.
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    seen = {dialog, dialog->acceptMode(), dialog->fileMode(),
            !dialog->testOption(QFileDialog::DontConfirmOverwrite), dialog->selectedFiles()};
    answer(dialog);
  });
  QTest::mouseClick(button, Qt::LeftButton);
  return seen;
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
  void browsesShareTheWindowsFileDialog();
  void messageBoxFitsItsTextWithinTheScreen_data();
  void messageBoxFitsItsTextWithinTheScreen();
};

void QtDialogsTest::browsesShareTheWindowsFileDialog() {
  QTemporaryDir dir;
  const QString existing = dir.filePath(QStringLiteral("Data export \u00e9.xml"));
  QFile file(existing);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  const QString not_yet = dir.filePath(QStringLiteral("new file \u00e9.dis"));

  Form1 form;
  auto* dlgSaver = form.findChild<QFileDialog*>(QStringLiteral("dlgSaver"));
  QVERIFY(dlgSaver != nullptr);
  QVERIFY(!dlgSaver->isVisible());
  auto* xml_box = form.findChild<QLineEdit*>(QStringLiteral("InXMLFile"));
  auto* new_dis_box = form.findChild<QLineEdit*>(QStringLiteral("NewDISFile"));
  auto* in_dis_box = form.findChild<QLineEdit*>(QStringLiteral("InDISFile"));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  // An input file: an open dialog for an existing file.
  SeenDialog seen = Browse(form.findChild<QPushButton*>(QStringLiteral("Command5")),
                           [&](QFileDialog* dialog) {
                             TypeFileName(dialog, existing);
                             static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
                           });
  QCOMPARE(seen.dialog, dlgSaver);
  QCOMPARE(seen.accept_mode, QFileDialog::AcceptOpen);
  QCOMPARE(seen.file_mode, QFileDialog::ExistingFile);
  QCOMPARE(xml_box->text(), Native(existing));

  // A new file: a save dialog that takes a name not yet there, without asking
  // to overwrite, starting at the name chosen before.
  seen = Browse(form.findChild<QPushButton*>(QStringLiteral("Command4")), [&](QFileDialog* dialog) {
    TypeFileName(dialog, not_yet);
    static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
  });
  QCOMPARE(seen.dialog, dlgSaver);
  QCOMPARE(seen.accept_mode, QFileDialog::AcceptSave);
  QCOMPARE(seen.file_mode, QFileDialog::AnyFile);
  QVERIFY(!seen.confirms_overwrite);
  QCOMPARE(seen.start, QStringList{existing});
  QCOMPARE(new_dis_box->text(), Native(not_yet));

  // Cancelled: the box keeps its text.
  const QString before = in_dis_box->text();
  seen = Browse(form.findChild<QPushButton*>(QStringLiteral("Command2")),
                [](QFileDialog* dialog) { dialog->reject(); });
  QCOMPARE(seen.dialog, dlgSaver);
  QCOMPARE(seen.accept_mode, QFileDialog::AcceptOpen);
  QCOMPARE(seen.start, QStringList{not_yet});
  QCOMPARE(in_dis_box->text(), before);
  QVERIFY(!dlgSaver->isVisible());
}

void QtDialogsTest::messageBoxFitsItsTextWithinTheScreen_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("scrolls_down");
  QTest::addColumn<bool>("scrolls_across");

  QTest::newRow("error") << "Error 1001: Duplicate Entry for CP ID found in GIS records:    101"
                         << false << false;
  QString report = QStringLiteral("The following CP IDs were added to DAT file:");
  for (int id = 1; id <= 600; ++id) report += QStringLiteral("\r\n%1").arg(id, 6);
  report += QStringLiteral("\r\nNo CP IDs were removed from DAT file:");
  QTest::newRow("hundreds of identifiers") << report << true << false;
  QTest::newRow("long path") << "Error 75: Cannot open the existing .DAT file '" +
                                    QStringLiteral("/very long folder name").repeated(60) + "'"
                             << false << true;
}

void QtDialogsTest::messageBoxFitsItsTextWithinTheScreen() {
  QFETCH(QString, text);
  QFETCH(bool, scrolls_down);
  QFETCH(bool, scrolls_across);
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

  const std::unique_ptr<QDialog> dialog = CreateMessageDialog(nullptr, "QuorvaneFinal2", text);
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
  auto* area = dialog->findChild<QPlainTextEdit*>();
  QVERIFY(area != nullptr);
  QCOMPARE(area->toPlainText(), shown);
  QCOMPARE(area->verticalScrollBar()->maximum() > 0, scrolls_down);
  QCOMPARE(area->horizontalScrollBar()->maximum() > 0, scrolls_across);

  // The text can be selected and copied, but not changed.
  QVERIFY(area->isReadOnly());
  QVERIFY(area->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  area->selectAll();
  area->copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), shown);

  // OK closes it.
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  QCOMPARE(dialog->result(), int{QDialog::Accepted});
  QVERIFY(!dialog->isVisible());
}

}  // namespace quorvane

QTEST_MAIN(quorvane::QtDialogsTest)
#include "qt_dialogs_test.moc"
