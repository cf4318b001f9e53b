// German texts for what Qt and QScintilla draw themselves: dialog buttons, file dialogs, the text
// area's context menu.
#pragma once

class QCoreApplication;

namespace ordola {

// Loads Qt's and QScintilla's German translations into `app` and makes German the default locale.
// Looks in a "translations" folder beside the program first (an installed Windows copy), then in
// Qt's own translations folder. Returns whether Qt's base translation was found.
bool install_german_translations(QCoreApplication& app);

}  // namespace ordola
