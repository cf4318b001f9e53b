// The dialogs and message boxes of the window, behind one interface: the window gets the real ones
// (QtDialogs), tests get a scripted stand-in. Every call is modal and returns when the user is done.
#pragma once

#include <optional>

#include <QString>

namespace ordola {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Asks for an existing file, offering the single filter `name` with `pattern` ("CSV", "*.csv").
  // Returns the chosen path, or nothing when the user cancels.
  virtual std::optional<QString> open_file(const QString& name, const QString& pattern) = 0;

  // Asks for a file to write, offering the single filter `name` with `pattern`; `suffix` (".json")
  // is added to a name typed without one. Returns the chosen path, or nothing when the user cancels.
  virtual std::optional<QString> save_file(const QString& name, const QString& pattern,
                                           const QString& suffix) = 0;

  virtual void information(const QString& title, const QString& text) = 0;
  virtual void warning(const QString& title, const QString& text) = 0;
  virtual void error(const QString& title, const QString& text) = 0;
};

}  // namespace ordola
