#include "passwords/about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "passwords/record_launcher.h"
#include "platform/ui/window_resizer.h"

namespace ql {

About::About(QString version, RecordLauncher& launcher, QWidget* parent)
    : WindowManager(QStringLiteral("About"), parent),
      version_(std::move(version)),
      launcher_(launcher) {
    setWindowFlags(Qt::Window);
    SetKeepsPosition(false);
}

int About::Initialize() {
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
    auto* version = new QLabel(tr("Version ") + version_.trimmed(), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    right->addWidget(name);
    right->addWidget(version);
    right->addStretch(1);
    mail_ = new QPushButton(tr("E-mail for support"), this);
    mail_->setObjectName(QStringLiteral("mailButton"));
    mail_->setToolTip(QString::fromLatin1(kSupportMailAddress));
    homePage_ = new QPushButton(tr("Visit our home page"), this);
    homePage_->setObjectName(QStringLiteral("homePageButton"));
    homePage_->setToolTip(QString::fromLatin1(kHomePage));
    auto* back = new QPushButton(tr("&Return to Quillock"), this);
    back->setObjectName(QStringLiteral("returnButton"));
    back->setDefault(true);
    right->addWidget(mail_);
    right->addWidget(homePage_);
    right->addWidget(back);
    layout->addLayout(right, 1);
    SetCloseButton(back, kRequestCompleted);
    WindowResizer resizer;
    resizer.Init(*this, QSize(288, 137));
    return 0;
}

void About::HandleAcceptedControl(QWidget* control) {
    if (control == mail_) {
        launcher_.OpenUrl(QUrl(QStringLiteral("mailto:") + QLatin1String(kSupportMailAddress)), {});
    } else if (control == homePage_) {
        launcher_.OpenUrl(QUrl(QString::fromLatin1(kHomePage)), {});
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

About* OpenAbout(const QString& version, RecordLauncher& launcher) {
    auto* window = new About(version, launcher);
    return window->Start() ? window : nullptr;
}

}  // namespace ql
