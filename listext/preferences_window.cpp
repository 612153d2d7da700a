/*
 * Edits the graph preferences loaded from the ini file named at construction: the order of the
 * graph colour names, and the font shown in a sample. The colour list widget holds the working
 * order. Up and Down move its items, and only OK copies the names back into values_.colors, while
 * Reset replaces values_.colors and refills the list. A chosen font goes straight into values_ and
 * the sample, and values_ is saved in Shutdown, with a message if saving fails.
 */
#include "listext/preferences_window.h"

#include <QApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "listext/color_names.h"
#include "listext/format_list.h"
#include "platform/runtime/message_service.h"

namespace ql {

namespace {

// Item data role holding the text colour a row uses while it is selected.
constexpr int kSelectedTextRole = Qt::UserRole + 1;

// Each colour row keeps its own background when selected; only the text changes colour.
class ColorRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    // A selected row is drawn with its own background as the highlight, so its colour stays
    // visible when chosen; rows without a background keep the style's highlight.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid()) {
            option->palette.setColor(QPalette::Highlight, background.value<QBrush>().color());
        }
        option->palette.setColor(QPalette::HighlightedText,
                                 index.data(kSelectedTextRole).value<QColor>());
    }
};

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// The style number of a font: weight 700 bold, 400 regular (0 for plain italic), plus
// 4096 italic and 8192 underline.
int StyleOf(const QFont& font) {
    // For example, bold italic underlined gives 700 + 4096 + 8192 = 12988, italic alone gives 0 +
    // 4096 = 4096, and a regular font gives 400.
    int style = font.bold() ? 700 : (font.italic() ? 0 : 400);
    if (font.italic()) {
        style += 4096;
    }
    if (font.underline()) {
        style += 8192;
    }
    return style;
}

}  // namespace

PreferencesWindow::PreferencesWindow(QString iniFileName, QWidget* parent)
    : WindowManager(QStringLiteral("Preferences"), parent), iniFileName_(std::move(iniFileName)) {}

int PreferencesWindow::Initialize() {
    WindowManager::Initialize();
    values_ = ListExtPreferences::Load(iniFileName_);
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* sheet = new QTabWidget(this);
    sheet->setObjectName(QStringLiteral("sheet"));
    layout->addWidget(sheet);

    auto* colors = new QWidget(sheet);
    auto* colorGrid = new QGridLayout(colors);
    colorGrid->addWidget(new QLabel(QStringLiteral("Graph Colors"), colors), 0, 0);
    colorList_ = new QListWidget(colors);
    colorList_->setObjectName(QStringLiteral("colorList"));
    colorList_->setItemDelegate(new ColorRowDelegate(colorList_));
    colorGrid->addWidget(colorList_, 1, 0, 3, 1);
    colorGrid->addWidget(Button(QStringLiteral("Up"), "moveUp", colors), 1, 1);
    colorGrid->addWidget(Button(QStringLiteral("Down"), "moveDown", colors), 2, 1);
    colorGrid->addWidget(Button(QStringLiteral("&Reset"), "reset", colors), 3, 1);
    colorGrid->addWidget(
        new QLabel(QStringLiteral("Note: Only the top 8 colors will be used for graphing"), colors),
        4, 0, 1, 2);
    sheet->addTab(colors, QStringLiteral("&Colors"));

    auto* font = new QWidget(sheet);
    auto* fontLayout = new QVBoxLayout(font);
    sample_ = new QLabel(font);
    sample_->setObjectName(QStringLiteral("fontSample"));
    fontLayout->addWidget(sample_);
    fontLayout->addWidget(
        new QLabel(QStringLiteral("Specify the font here to be used in the Graphs"), font));
    fontLayout->addWidget(Button(QStringLiteral("Change &Font"), "changeFont", font));
    sheet->addTab(font, QStringLiteral("Font"));
    // The chosen tab's caption is bold, the others regular.
    sheet->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { font-weight: 400; } QTabBar::tab:selected { font-weight: 700; }"));

    auto* ok = Button(QStringLiteral("&OK"), "ok", this);
    ok->setDefault(true);
    layout->addWidget(ok);

    FillColorList();
    colorList_->setCurrentRow(0);
    ShowSample();
    return 0;
}

void PreferencesWindow::FillColorList() {
    colorList_->clear();
    for (const QString& name : values_.colors) {
        auto* item = new QListWidgetItem(name, colorList_);
        QColor text = Qt::black;
        QColor selectedText = Qt::white;
        // Only names known as colours get a background. A Black row needs white text, and a White
        // row needs black text when selected, because the delegate keeps the white background
        // there.
        if (IsColorName(name)) {
            item->setBackground(ColorFromValue(ColorFromName(name)));
            if (name == QLatin1String("Black")) {
                text = Qt::white;
            } else if (name == QLatin1String("White")) {
                selectedText = Qt::black;
            }
        }
        item->setForeground(text);
        item->setData(kSelectedTextRole, selectedText);
    }
}

void PreferencesWindow::ShowSample() {
    sample_->setText(values_.SampleText());
    sample_->setFont(values_.Font());
    QPalette palette = sample_->palette();
    palette.setColor(QPalette::WindowText, ColorFromValue(values_.fontColor));
    sample_->setPalette(palette);
}

// Moves the current item by step rows and beeps when nothing is selected or the item would leave
// the list. takeItem and insertItem carry the item along with its background and colours, but
// values_.colors is not touched until OK.
void PreferencesWindow::MoveRow(int step) {
    const int row = colorList_->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= colorList_->count()) {
        QApplication::beep();
        return;
    }
    QListWidgetItem* item = colorList_->takeItem(row);
    colorList_->insertItem(to, item);
    colorList_->setCurrentRow(to);
}

void PreferencesWindow::ChangeFont() {
    // The dialog is non-native, deletes itself when closed and opens without blocking; values_
    // changes only when a font is selected.
    auto* dialog = new QFontDialog(values_.Font(), this);
    dialog->setObjectName(QStringLiteral("fontDialog"));
    dialog->setWindowTitle(QStringLiteral("Select font for vertical legend on graphs"));
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFontDialog::fontSelected, this, [this](const QFont& font) {
        values_.fontName = font.family().left(20);
        // A font sized in pixels reports a point size of -1, so the previous size is kept.
        if (font.pointSize() > 0) {
            values_.fontSize = font.pointSize();
        }
        values_.fontStyle = StyleOf(font);
        ShowSample();
    });
    dialog->open();
}

void PreferencesWindow::HandleAcceptedControl(QWidget* control) {
    const QString name = control->objectName();
    if (name == QLatin1String("moveUp")) {
        MoveRow(-1);
    } else if (name == QLatin1String("moveDown")) {
        MoveRow(1);
    } else if (name == QLatin1String("reset")) {
        values_.colors = ListExtPreferences::DefaultColors();
        FillColorList();
        colorList_->setCurrentRow(0);
    } else if (name == QLatin1String("changeFont")) {
        ChangeFont();
    } else if (name == QLatin1String("ok")) {
        QStringList order;
        // The list order as the user left it becomes the saved colour order.
        for (int r = 0; r < colorList_->count(); ++r) {
            order << colorList_->item(r)->text();
        }
        values_.colors = order;
        Close(kRequestCompleted);
    }
}

int PreferencesWindow::Shutdown() {
    // Runs however the window closes, so a reset or a chosen font is saved even without OK, while
    // a reordering reaches values_ only through OK.
    if (!values_.Save(iniFileName_)) {
        Messages().Show(
            QStringLiteral("ListExt"),
            QStringLiteral("The graph preferences could not be saved in ") + iniFileName_,
            MessageIcon::Stop, MessageButtons::Ok);
    }
    return WindowManager::Shutdown();
}

}  // namespace ql
