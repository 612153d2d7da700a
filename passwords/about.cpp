/*
 * Builds and opens the About window. The constructor makes it a top-level window that keeps no
 * stored position. Initialize lays out the logo, the name, the trimmed version and the return
 * button, but only once the base WindowManager setup has succeeded. OpenAbout creates the window
 * and starts it.
 */
#include "passwords/about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/window_resizer.h"

namespace ql {

About::About(QString version, QWidget* parent)
    : WindowManager(QStringLiteral("About"), parent), version_(std::move(version)) {
    setWindowFlags(Qt::Window);
    SetKeepsPosition(false);
}

int About::Initialize() {
    // A nonzero level from the base setup is passed on unchanged, and none of the widgets are
    // built.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(tr("About Quillock"));
    auto* layout = new QHBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/quillock/quillock.png"))
                        .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignTop);
    layout->addWidget(logo);
    auto* right = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("<b>Quillock</b>"), this);
    // trimmed() drops whitespace around the given version, so "Version " is followed directly by
    // its text.
    auto* version = new QLabel(tr("Version ") + version_.trimmed(), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    right->addWidget(name);
    right->addWidget(version);
    right->addStretch(1);
    auto* back = new QPushButton(tr("&Return to Quillock"), this);
    back->setObjectName(QStringLiteral("returnButton"));
    back->setDefault(true);
    right->addWidget(back);
    layout->addLayout(right, 1);
    // Pressing the return button closes the window with kRequestCompleted.
    SetCloseButton(back, kRequestCompleted);
    WindowResizer resizer;
    resizer.Init(*this, QSize(288, 137));
    return 0;
}

About* OpenAbout(const QString& version) {
    auto* window = new About(version);
    // A failed Start gives nullptr to the caller.
    return window->Start() ? window : nullptr;
}

}  // namespace ql
