// The dialog seam for window tests: file dialogs answer from a script, message boxes are recorded.
// A dialog asked for without a scripted answer counts as an unexpected call and answers "cancel".
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "dialogs.h"

struct Shown {
  QString kind;    // "open", "save", "information", "warning", "error"
  QString title;   // message title, or the filter name of a file dialog
  QString text;    // message text, or the pattern of a file dialog
  QString suffix;  // default suffix of a save dialog
};

class ScriptedDialogs : public ordola::Dialogs {
 public:
  std::deque<std::optional<QString>> answers;  // next answers of open_file and save_file
  std::function<void()> while_open;            // runs while a file dialog is "open"
  std::vector<Shown> shown;
  int unexpected = 0;

  std::optional<QString> open_file(const QString& name, const QString& pattern) override {
    shown.push_back({"open", name, pattern, {}});
    return answer();
  }
  std::optional<QString> save_file(const QString& name, const QString& pattern,
                                   const QString& suffix) override {
    shown.push_back({"save", name, pattern, suffix});
    return answer();
  }
  void information(const QString& title, const QString& text) override {
    shown.push_back({"information", title, text, {}});
  }
  void warning(const QString& title, const QString& text) override {
    shown.push_back({"warning", title, text, {}});
  }
  void error(const QString& title, const QString& text) override {
    shown.push_back({"error", title, text, {}});
  }

  // Everything shown, one "kind|title|text" line each (file dialogs: "open|CSV|*.csv").
  QStringList log() const {
    QStringList lines;
    for (const Shown& s : shown) lines << s.kind + u'|' + s.title + u'|' + s.text;
    return lines;
  }

 private:
  std::optional<QString> answer() {
    if (while_open) while_open();
    if (answers.empty()) {
      ++unexpected;
      return std::nullopt;
    }
    std::optional<QString> next = answers.front();
    answers.pop_front();
    return next;
  }
};
