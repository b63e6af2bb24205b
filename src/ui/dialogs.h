#ifndef QUORVANE_UI_DIALOGS_H_
#define QUORVANE_UI_DIALOGS_H_

#include <optional>

#include <QString>
#include <QStringList>

namespace quorvane {

// Whether a browse picks a file that must exist or names one to be written.
enum class BrowseKind { kExistingFile, kNewFile };

// What a browse asks for: its kind, the dialog's title, and the file types
// it offers, each a name with its patterns ("GIS export (*.xml)"), the
// first chosen at the start.
struct FileQuestion {
  BrowseKind kind;
  QString title;
  QStringList filters;
};

// A run's report, or an error, which shows the critical icon.
enum class MessageKind { kReport, kError };

// The dialogs the window opens. The window reaches them only through this
// interface, so its tests put a scripted stand-in in place of a person.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Lets the user pick a file as `question` asks, starting in `folder`
  // (empty for the home folder) with `file_name` selected (empty for none).
  // Returns the chosen path, or nothing when the user cancels.
  virtual std::optional<QString> BrowseForFile(const FileQuestion& question, const QString& folder,
                                               const QString& file_name) = 0;
  // Shows `text` under `caption` with one OK button, and waits for it.
  virtual void ShowMessage(MessageKind kind, const QString& caption, const QString& text) = 0;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_DIALOGS_H_
