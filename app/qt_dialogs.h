// The real dialogs: QFileDialog (the platform's own where it has one) and QMessageBox.
#pragma once

#include "dialogs.h"

class QWidget;

namespace ordola {

class QtDialogs : public Dialogs {
 public:
  // Every dialog and box is modal to `parent`, which must outlive this object.
  explicit QtDialogs(QWidget* parent);

  std::optional<QString> open_file(const QString& name, const QString& pattern) override;
  std::optional<QString> save_file(const QString& name, const QString& pattern,
                                   const QString& suffix) override;
  void information(const QString& title, const QString& text) override;
  void warning(const QString& title, const QString& text) override;
  void error(const QString& title, const QString& text) override;

 private:
  QWidget* parent_;
};

}  // namespace ordola
