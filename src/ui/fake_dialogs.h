#ifndef QUORVANE_UI_FAKE_DIALOGS_H_
#define QUORVANE_UI_FAKE_DIALOGS_H_

#include <deque>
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
    BrowseKind kind;
    QString start;
  };
  struct Message {
    QString caption;
    QString text;
    bool wait_cursor_shown;  // whether an override cursor was up at the time
  };

  // The answers of the next browses, in turn; a browse with none left is
  // cancelled.
  std::deque<std::optional<QString>> answers;
  std::vector<Browse> browses;
  std::vector<Message> messages;

  std::optional<QString> BrowseForFile(BrowseKind kind, const QString& start) override {
    browses.push_back({kind, start});
    if (answers.empty()) return std::nullopt;
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void ShowMessage(const QString& caption, const QString& text) override {
    messages.push_back({caption, text, QGuiApplication::overrideCursor() != nullptr});
  }
};

}  // namespace quorvane

#endif  // QUORVANE_UI_FAKE_DIALOGS_H_
