#ifndef QUORVANE_UI_FAKE_DIALOGS_H_
#define QUORVANE_UI_FAKE_DIALOGS_H_

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QGuiApplication>
#include <QString>

#include "ui/dialogs.h"

namespace quorvane {

// Dialogs that answer from a script and record what the window asked.
class FakeDialogs : public Dialogs {
 public:
  struct Browse {
    FileQuestion question;
    QString folder;
    QString file_name;
  };
  struct Message {
    MessageKind kind;
    QString caption;
    QString text;
    bool wait_cursor_shown;  // whether an override cursor was up at the time
  };

  // The answers of the next browses, in turn; a browse with none left is
  // cancelled.
  std::deque<std::optional<QString>> answers;
  std::vector<Browse> browses;
  std::vector<Message> messages;
  // Runs while a message is up, as if the user looked at the window then.
  std::function<void()> while_message_up;

  std::optional<QString> BrowseForFile(const FileQuestion& question, const QString& folder,
                                       const QString& file_name) override {
    browses.push_back({question, folder, file_name});
    if (answers.empty()) return std::nullopt;
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void ShowMessage(MessageKind kind, const QString& caption, const QString& text) override {
    messages.push_back({kind, caption, text, QGuiApplication::overrideCursor() != nullptr});
    if (while_message_up) while_message_up();
  }
};

}  // namespace quorvane

#endif  // QUORVANE_UI_FAKE_DIALOGS_H_
