#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

namespace ql {

// What a list's FORMAT says about one column. BuildFormat writes exactly these fields and
// ParseListFormat reads them back, so a layout survives a save and a restore whole.
struct ColumnLayout {
    int widthDlu = 0;     // width in dialog units
    QChar fjust = u'L';   // data justification 'L', 'R', 'C' or 'D'
    int foffset = 0;      // data indent
    bool colors = false;  // four colour values follow the field in the list queue
    bool iconx = false;   // an icon value follows the field in the list queue
    bool fixed = false;   // stays in place while the list scrolls sideways
    bool uline = false;   // header underlined (the "Underline" sort mark)
    bool resize = false;  // the user may change the width with the mouse
    bool border = false;  // right border
    QString header;
    QChar hjust = u'L';
    int hoffset = 0;
    QString picture;  // "@s30"
    int qnos = 0;     // position of the column's value in the list queue, 1-based
    int32_t nfg = -1, nbg = -1, sfg = -1, sbg = -1;  // normal and selected colours, -1 none

    friend bool operator==(const ColumnLayout&, const ColumnLayout&) = default;
};

// One column the list can show: a row of the shown-column queue (SQ) or of the queue of
// every described field (FQ).
struct ListColumn : ColumnLayout {
    QString field;  // field label, "P_:Service"
    QString description;
    int icon = 0;  // in FQ: 1 while the field is shown
    int seq = 0;   // position in the description (FQ) or in the list (SQ), 1-based
    int col = 0;   // list column, 0 when hidden
    int widthPix = 0;
    int xposPix = 0;
    bool display = false;       // shown in the designed list
    int ascDesc = 0;            // sort direction: 0 ascending, 1 descending
    bool controlField = false;  // designed as shown
    bool viewField = false;     // the field is in the browse's view (filters can use it)
    int tabControl = 0;
    bool totalOk = false;
    bool graphOk = false;
    int sortField = 0;  // browse order number of the ascending sort, 0 not sortable
    QChar locatorType = u' ';
    int maxWidth = 0;  // best-fit width last measured
};

// One component of a column's sort order, or of the components appended to every order.
struct SortComponent {
    int qnos = 0;
    int seq = 0;
    QString fieldName;
    int ascDesc = 0;
    QString picture;  // the first two characters of the field's picture, "@s"
};

// A saved format: one per column set the browse offers.
struct SavedFormat {
    int control = 0;
    QString format;
};

}  // namespace ql
