/*
 * Builds the report-font dialog by embedding the toolkit's font chooser as a plain widget inside a
 * dialog of its own. A colour button and swatch sit below it, and the dialog's OK/Cancel box
 * decides the outcome. Sizes above kLargestReportFontSize are hidden from the chooser's size list
 * and clamped if typed. The colour is kept in a local that the button's handler updates and the
 * result returns.
 */
#include "core/options/font_dialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/options/report_font.h"

namespace ql {
namespace {

void ShowColour(QLabel* swatch, const QColor& colour) {
    // An invalid colour means no colour of its own, so only the border is drawn.
    swatch->setStyleSheet(
        colour.isValid()
            ? QStringLiteral("background: %1; border: 1px solid gray").arg(colour.name())
            : QStringLiteral("border: 1px solid gray"));
}

// The chooser's list of sizes shows none above the reports' largest: hidden again each time
// the chooser refills it (for every typeface and style).
void HideLargeSizes(QListView* list) {
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        // A row whose text is not a number parses as 0 and stays visible.
        list->setRowHidden(row,
                           model->index(row, 0).data().toString().toInt() > kLargestReportFontSize);
    }
}

void LimitSizes(QFontDialog* fonts) {
    for (QListView* list : fonts->findChildren<QListView*>()) {
        QAbstractItemModel* model = list->model();
        bool number = false;
        // The size list is recognised as the one whose first row parses as a whole number; lists
        // with no model or no rows are skipped.
        if (model == nullptr || model->rowCount() == 0 ||
            (model->index(0, 0).data().toString().toInt(&number), !number)) {
            continue;  // not the list of sizes
        }
        HideLargeSizes(list);
        // The chooser refills this model when the typeface or style changes, so hiding is redone
        // on each reset; using the list as context ends the connection together with it.
        QObject::connect(model, &QAbstractItemModel::modelReset, list,
                         [list] { HideLargeSizes(list); });
    }
}

// A larger size typed in becomes the largest.
QFont Limited(QFont font) {
    // A font set by pixel size reports -1 here and is left as it is.
    if (font.pointSize() > kLargestReportFontSize) {
        font.setPointSize(kLargestReportFontSize);
    }
    return font;
}

}  // namespace

std::optional<ChosenFont> ChooseFontWithDialog(QWidget* parent, const ChosenFont& current) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Select Font..."));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(current.font, &dialog);
    fonts->setObjectName(QStringLiteral("fontChooser"));
    // NoButtons leaves accepting to the outer dialog's box, and the non-native chooser is the one
    // whose widgets can be embedded and searched.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Drops the window flag so the chooser is laid out inside the dialog instead of opening as a
    // separate window.
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);
    LimitSizes(fonts);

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
    // The handler captures colour and swatch by reference; it can only run during exec, while both
    // are alive.
    QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
        // With no colour yet the picker starts at black; cancelling it returns an invalid colour,
        // and the choice stays as it was.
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
    // The colour may still be invalid when none was ever chosen.
    return ChosenFont{Limited(fonts->currentFont()), colour};
}

}  // namespace ql
