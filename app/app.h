// The main window's content and its four commands.
#pragma once

#include <string>

#include <QString>

#include "dialogs.h"

class QComboBox;
class QWidget;

namespace ordola {

class ResultArea;

// Lays out the button bar and the result area on the top-level window `root` and runs the commands.
// Every dialog and message goes through the Dialogs it is given. Not a QObject: the buttons call the
// commands through lambdas owned by the widgets.
class App {
 public:
  // Builds the layout on `root`, sets its title and size. `root` and `dialogs` must outlive the App.
  App(QWidget* root, Dialogs& dialogs);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // CSV to JSON: asks for a CSV file, converts it with the delimiter `trenner` shows once the dialog
  // has closed, and shows the result; an InputFault becomes a warning "CSV pruefen", any other
  // failure an error "Fehler", and then nothing changes.
  void c2j();
  // JSON to CSV: the same for a JSON file, always with ';'; the warning is titled "JSON pruefen".
  void j2c();
  // Puts the area's text (see text_to_hand_on) on the clipboard; nothing when it is blank.
  void copy();
  // Writes the area's text to a file the user names, offering `ext`; nothing when it is blank.
  // JSON gets the platform's line ends, CSV is written byte for byte; a failure shows "Fehler".
  void save();

  QWidget* root;
  std::string result;  // UTF-8 text of the last successful conversion; empty at start
  QComboBox* trenner;
  ResultArea* out;
  QString ext;  // ".json" or ".csv": the kind of the current result

 private:
  Dialogs& dialogs_;
};

}  // namespace ordola
