// The program's icon as a Qt resource path: compiled into ordola_window (app/CMakeLists.txt), drawn
// by Qt's svg plugins. The same SVG is installed for the desktop entry.
#pragma once

namespace ordola {

inline constexpr char WINDOW_ICON[] = ":/ordola/icons/ordola.svg";

}  // namespace ordola
