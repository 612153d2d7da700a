#include "core/options/font_dialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ql {
namespace {

void ShowColour(QLabel* swatch, const QColor& colour) {
    swatch->setStyleSheet(
        colour.isValid()
            ? QStringLiteral("background: %1; border: 1px solid gray").arg(colour.name())
            : QStringLiteral("border: 1px solid gray"));
}

}  // namespace

std::optional<ChosenFont> ChooseFontWithDialog(QWidget* parent, const ChosenFont& current) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Select Font..."));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(current.font, &dialog);
    fonts->setObjectName(QStringLiteral("fontChooser"));
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);

    QColor colour = current.colour;
    auto* row = new QHBoxLayout;
    auto* colourButton = new QPushButton(QStringLiteral("&Colour..."), &dialog);
    colourButton->setObjectName(QStringLiteral("colourButton"));
    auto* swatch = new QLabel(&dialog);
    swatch->setFixedSize(32, 16);
    ShowColour(swatch, colour);
    row->addWidget(colourButton);
    row->addWidget(swatch);
    row->addStretch();
    layout->addLayout(row);
    QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(colour.isValid() ? colour : QColor(Qt::black),
                                                     &dialog, QStringLiteral("Colour"));
        if (chosen.isValid()) {
            colour = chosen;
            ShowColour(swatch, colour);
        }
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return ChosenFont{fonts->currentFont(), colour};
}

}  // namespace ql
