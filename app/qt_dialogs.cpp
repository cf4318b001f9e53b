#include "qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ordola {

namespace {

QString filter_text(const QString& name, const QString& pattern) {
  return QStringLiteral("%1 (%2)").arg(name, pattern);
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

std::optional<QString> QtDialogs::open_file(const QString& name, const QString& pattern) {
  // An empty caption lets Qt put its own translated title on the dialog.
  const QString path =
      QFileDialog::getOpenFileName(parent_, QString(), QString(), filter_text(name, pattern));
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> QtDialogs::save_file(const QString& name, const QString& pattern,
                                            const QString& suffix) {
  // The static getSaveFileName() has no default suffix, so the dialog is set up by hand; exec()
  // still shows the platform's own dialog where there is one.
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter_text(name, pattern));
  dialog.setDefaultSuffix(suffix.startsWith(u'.') ? suffix.mid(1) : suffix);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first();
}

void QtDialogs::information(const QString& title, const QString& text) {
  QMessageBox::information(parent_, title, text);
}

void QtDialogs::warning(const QString& title, const QString& text) {
  QMessageBox::warning(parent_, title, text);
}

void QtDialogs::error(const QString& title, const QString& text) {
  QMessageBox::critical(parent_, title, text);
}

}  // namespace ordola
