// The per-user folders of the tool: application data (APP_DIR) and documents (DOC_DIR), both in a
// "BrunnWald" folder that holds one folder per tool. Nothing in this version reads or writes them.
#pragma once

#include <QString>

namespace ordola {

// The file the build writes beside the binary in the build tree; the install never copies it.
// A binary with this file beside it is a development run.
inline constexpr char DEV_RUN_MARKER[] = "ordola.devrun";

// What the folder functions depend on. this_host() reads it from the running process; tests build
// one by hand.
struct Host {
  bool development_run = false;  // the binary runs from the build tree, not from an installation
  QString unit_dir;              // the folder that holds the binary
  QString home;                  // the user's home folder
  QString appdata;               // the environment variable APPDATA, empty when unset
};

// Whether `dir` holds the development-run marker.
bool is_development_run(const QString& dir);

// The host of this process. Needs a QCoreApplication.
Host this_host();

// Development run: host.unit_dir, nothing created. Packaged run: APPDATA (when set and not empty,
// otherwise ".config" in the home folder), then "BrunnWald", then `tool`, created with its parents.
// Throws std::runtime_error (German message) when that folder cannot be created.
QString _bw_datadir(const QString& tool, const Host& host);

// Development run: host.unit_dir, nothing created. Packaged run: home, "Documents", "BrunnWald",
// `tool`, created with its parents; when that fails, what _bw_datadir returns for `tool`.
QString _bw_docdir(const QString& tool, const Host& host);

// Set once by settle_user_folders(), before the window opens.
extern QString APP_DIR;
extern QString DOC_DIR;

// APP_DIR = _bw_datadir("Ordola"), then DOC_DIR = _bw_docdir("Ordola"). Never fails: an application-
// data folder that cannot be created leaves APP_DIR naming it uncreated (nothing uses it yet), and
// DOC_DIR then falls back to APP_DIR if the documents folder cannot be created either.
void settle_user_folders(const Host& host);

}  // namespace ordola
