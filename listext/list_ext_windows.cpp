// The list extension's windows: the attribute window for one number of a column or of the
// list box, the caption and column-colour windows, the list properties, the list font and
// the graph preferences.
#include <QCursor>
#include <QFontDialog>
#include <QHeaderView>
#include <QTableView>

#include "listext/attribute_window.h"
#include "listext/column_colors_window.h"
#include "listext/header_text_window.h"
#include "listext/list_ext_class.h"
#include "listext/list_properties_window.h"
#include "listext/preferences_window.h"
#include "platform/ui/window_manager.h"

namespace ql {

namespace {

// Largest list box position or size the attribute window offers, in pixels.
constexpr int kMaxBoxPixels = 9999;

}  // namespace

// Opens one attribute window at the mouse pointer for the number an item code names. WID, HOS and
// DOS edit the current column's width, header offset or data offset, LHI edits the row height, and
// XPS, YPS, BWI and BHI edit the list box's place and size. Any other code opens nothing. The
// window calls `apply` with the chosen value.
void ListExtClass::EditAttribute(const QString& item) {
    QTableView* view = list_->View();
    AttributeWindow::Setup setup;
    setup.font = window_->font();
    setup.position = QCursor::pos();
    const bool columnItem = item == QLatin1String("WID") || item == QLatin1String("HOS") ||
                            item == QLatin1String("DOS");
    if (columnItem) {
        // The column that the list reports from Down() becomes currentCol_, which the caption and
        // colour windows then work on.
        currentCol_ = list_->Down().column;
        // Widths the user dragged are taken first, so the window starts from what shows.
        SyncColumnsFromList(true);
        const ListColumn* row = ShownRow(currentCol_);
        if (row == nullptr) {
            return;
        }
        const int column = currentCol_;
        setup.title = row->header.trimmed();
        // A pointer to the chosen ListColumn member, so that the starting value and one shared
        // apply closure touch the same field.
        int ListColumn::*field = nullptr;
        if (item == QLatin1String("WID")) {
            setup.prompt = QStringLiteral("Width:");
            field = &ListColumn::widthDlu;
        } else if (item == QLatin1String("HOS")) {
            setup.prompt = QStringLiteral("Header offset:");
            field = &ListColumn::hoffset;
        } else {
            setup.prompt = QStringLiteral("Data offset:");
            field = &ListColumn::foffset;
        }
        setup.value = row->*field;
        // Captures the column number rather than the row. The row is looked up again each time a
        // value is applied, and nothing changes if that column is no longer shown.
        setup.apply = [this, column, field](int value) {
            ListColumn* edited = ShownRow(column);
            if (edited == nullptr) {
                return;
            }
            edited->*field = value;
            currentCol_ = column;
            // Each field goes back to the list its own way: header offset through the header
            // justification, data offset through the data justification, and width through the
            // column's layout.
            if (field == &ListColumn::hoffset) {
                ApplyHeaderJustification();
            } else if (field == &ListColumn::foffset) {
                ApplyDataJustification();
            } else {
                PutLayoutOnList(column);
            }
        };
    } else if (item == QLatin1String("LHI")) {
        setup.title = QStringLiteral("Line Height");
        setup.prompt = QStringLiteral("Line Height:");
        setup.value = view->verticalHeader()->defaultSectionSize();
        // Row height is held between 1 and 999 and set as the vertical header's default section
        // size, so rows without a size of their own take it.
        setup.minimum = 1;
        setup.maximum = 999;
        setup.apply = [view](int value) { view->verticalHeader()->setDefaultSectionSize(value); };
    } else {
        // The list box's place and size.
        const QRect g = view->geometry();
        int which = -1;
        if (item == QLatin1String("XPS")) {
            setup.title = QStringLiteral("X Pos");
            setup.prompt = QStringLiteral("X Pos:");
            setup.value = g.x();
            which = 0;
        } else if (item == QLatin1String("YPS")) {
            setup.title = QStringLiteral("Y Pos");
            setup.prompt = QStringLiteral("Y Pos:");
            setup.value = g.y();
            which = 1;
        } else if (item == QLatin1String("BWI")) {
            setup.title = QStringLiteral("Width");
            setup.prompt = QStringLiteral("Width:");
            setup.value = g.width();
            which = 2;
        } else if (item == QLatin1String("BHI")) {
            setup.title = QStringLiteral("Height");
            setup.prompt = QStringLiteral("Height:");
            setup.value = g.height();
            which = 3;
        } else {
            return;  // not an attribute of the window
        }
        // Positions may go negative, down to -9999, while sizes start at 1. For `which`, 0 and 1
        // are X and Y, and 2 and 3 are width and height.
        setup.minimum = which < 2 ? -kMaxBoxPixels : 1;
        setup.maximum = kMaxBoxPixels;
        setup.apply = [view, which](int value) {
            // The geometry is read again when the value is applied, so changes made to the box
            // since the window opened are kept and only one coordinate or size is replaced.
            QRect box = view->geometry();
            switch (which) {
                case 0:
                    box.moveLeft(value);
                    break;
                case 1:
                    box.moveTop(value);
                    break;
                case 2:
                    box.setWidth(value);
                    break;
                default:
                    box.setHeight(value);
                    break;
            }
            view->setGeometry(box);
        };
    }
    (new AttributeWindow(std::move(setup)))->Run(window_, {});
}

void ListExtClass::EditHeaderText(const QString& item) {
    // Only the HDR code opens the caption window. It edits currentCol_ as last set.
    if (item != QLatin1String("HDR")) {
        return;
    }
    SyncColumnsFromList(true);
    const ListColumn* row = ShownRow(currentCol_);
    // No window opens when that column has no shown row, or when its number is past the list's
    // column count.
    if (row == nullptr || currentCol_ > list_->ColumnCount()) {
        return;
    }
    const int column = currentCol_;
    // The window shows both the stored caption and the one the list currently carries. The chosen
    // text replaces the stored caption, and the column's layout is put back on the list.
    auto apply = [this, column](const QString& text) {
        if (ListColumn* edited = ShownRow(column); edited != nullptr) {
            edited->header = text;
            PutLayoutOnList(column);
        }
    };
    (new HeaderTextWindow(row->header, list_->Column(column).header, window_->font(),
                          QCursor::pos(), std::move(apply)))
        ->Run(window_, {});
}

void ListExtClass::EditColumnColors() {
    RunColumnColors(window_);
}

// The window is parented to `caller`, which need not be the list's window, while its font and
// position still come from the list window and the mouse.
void ListExtClass::RunColumnColors(QWidget* caller) {
    SyncColumnsFromList(true);
    const ListColumn* row = ShownRow(currentCol_);
    if (row == nullptr || currentCol_ > list_->ColumnCount()) {
        return;
    }
    const int column = currentCol_;
    const ColumnLayout& shown = list_->Column(column);
    // The starting colours are those the list shows for the column, in the order nfg, nbg, sfg,
    // sbg. The apply closure reads them back by index 0 to 3 in that same order.
    const ColumnColorsWindow::Colors colors = {shown.nfg, shown.nbg, shown.sfg, shown.sbg};
    auto apply = [this, column](const ColumnColorsWindow::Colors& chosen) {
        if (ListColumn* edited = ShownRow(column); edited != nullptr) {
            edited->nfg = chosen[0];
            edited->nbg = chosen[1];
            edited->sfg = chosen[2];
            edited->sbg = chosen[3];
            PutLayoutOnList(column);
        }
    };
    (new ColumnColorsWindow(ColumnName(*row), colors, window_->font(), QCursor::pos(),
                            std::move(apply)))
        ->Run(caller, {});
}

// `done` runs when the window finishes, whatever its result, and may be empty.
void ListExtClass::ListProperties(std::function<void()> done) {
    (new ListPropertiesWindow(*this))->Run(window_, [done = std::move(done)](int) {
        if (done) {
            done();
        }
    });
}

// Uses Qt's own dialog rather than the platform's, deletes it on close and opens it without
// blocking. The font reaches the list only when the user accepts one through fontSelected.
void ListExtClass::ChooseListFont(QWidget* parent) {
    QTableView* view = list_->View();
    auto* dialog = new QFontDialog(view->font(), parent);
    dialog->setObjectName(QStringLiteral("listFontDialog"));
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFontDialog::fontSelected, view, [this, view](const QFont& font) {
        view->setFont(font);
        // The widths are in dialog units of the list's font, so the new font resizes them.
        list_->SetFormat(list_->Format());
    });
    dialog->open();
}

// The preferences window works on the list's settings file, and `done` runs as in ListProperties.
void ListExtClass::Preferences(std::function<void()> done) {
    (new PreferencesWindow(iniFileName_))->Run(window_, [done = std::move(done)](int) {
        if (done) {
            done();
        }
    });
}

}  // namespace ql
