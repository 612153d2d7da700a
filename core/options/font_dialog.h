#pragma once

#include <QColor>
#include <QFont>
#include <functional>
#include <optional>

class QWidget;

namespace ql {

// A font and its colour, as the report font is chosen.
struct ChosenFont {
    QFont font;
    QColor colour;  // invalid: no colour of its own
};

// Asks the user for a font, starting at `current`; nothing when the user cancelled.
using FontChooser =
    std::function<std::optional<ChosenFont>(QWidget* parent, const ChosenFont& current)>;

// The dialog "Select Font...": the toolkit's font chooser (typeface, style, size, effects)
// with a "Colour..." button below it.
std::optional<ChosenFont> ChooseFontWithDialog(QWidget* parent, const ChosenFont& current);

}  // namespace ql
