// Accessibility of the result area.
//
// QScintilla's own accessible object turns every change into a UTF-16 copy and counts all characters
// up to the caret on every repaint, which makes a large result crawl. The factory installed here
// answers for ResultArea instead with an object that keeps no state and reads the text only when an
// assistive tool asks for it. Offsets are UTF-16 code units, as everywhere in Qt.
#pragma once

namespace ordola {

// Installs the factory once per process; later calls do nothing.
void install_area_accessible_factory();

}  // namespace ordola
