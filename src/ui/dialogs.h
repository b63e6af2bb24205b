#ifndef QUORVANE_UI_DIALOGS_H_
#define QUORVANE_UI_DIALOGS_H_

#include <optional>

#include <QString>

namespace quorvane {

// Whether a browse picks a file that must exist or names one to be written.
enum class BrowseKind { kExistingFile, kNewFile };

// The dialogs the window opens. The window reaches them only through this
// interface, so its tests put a scripted stand-in in place of a person.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Lets the user pick a file, starting at `start` (the last name chosen, or
  // empty). Returns the chosen path, or nothing when the user cancels.
  virtual std::optional<QString> BrowseForFile(BrowseKind kind, const QString& start) = 0;
  // Shows `text` under `caption` with one OK button, and waits for it.
  virtual void ShowMessage(const QString& caption, const QString& text) = 0;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_DIALOGS_H_
