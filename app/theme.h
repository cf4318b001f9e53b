// The window's look: Qt's Fusion style with a dark palette, and button colours by role.
#pragma once

class QApplication;

namespace ordola {

// Sets the style, the palette and the style sheet on `app`. A push button takes the colours of its
// dynamic property "role": "primary" (blue), "success" (green) or "secondary" (grey).
void apply_dark_theme(QApplication& app);

}  // namespace ordola
