#include "platform/ui/window_manager.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>
#include <utility>

#include "platform/runtime/error_manager.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/title_bar.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/cascade_step.h"
#include "platform/ui/help.h"
#include "platform/ui/ui_events.h"
#include "platform/ui/window_event_hooks.h"

namespace ql {

// Sees every event of the application once, before its receiver, and hands the
// events of a window's controls to that window. One instance serves all windows.
class WindowEventDispatcher : public QObject {
  public:
    static void Install() {
        static WindowEventDispatcher* instance = nullptr;
        if (instance == nullptr) {
            instance = new WindowEventDispatcher(qApp);
            qApp->installEventFilter(instance);
        }
    }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!receiver->isWidgetType() || !IsFieldEvent(event->type())) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(receiver);
        auto* window = qobject_cast<WindowManager*>(widget->window());
        if (window == nullptr || window == widget) {
            return false;
        }
        // Keys and mouse presses that a control ignores travel on to its parents;
        // the window sees such an event once, for the control it was meant for.
        if (event == lastEvent_ && lastReceiver_ && lastReceiver_ != widget &&
            widget->isAncestorOf(lastReceiver_)) {
            lastReceiver_ = widget;
            return false;
        }
        lastEvent_ = event;
        lastReceiver_ = widget;
        return window->DispatchFieldEvent(ControlOf(widget, window), event);
    }

  private:
    using QObject::QObject;

    static bool IsFieldEvent(QEvent::Type type) {
        switch (type) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::FocusIn:
                return true;
            default:
                return type >= QEvent::User && type < QEvent::MaxUser;
        }
    }

    // The control an event belongs to: the nearest named widget, so the viewport of
    // a list or the editor inside a combo box count as the list or the combo box.
    static QWidget* ControlOf(QWidget* widget, QWidget* window) {
        for (QWidget* w = widget; w != nullptr && w != window; w = w->parentWidget()) {
            const QString name = w->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
                return w;
            }
        }
        return widget;
    }

    const QEvent* lastEvent_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};

namespace {

// Taken for the title bar before any window has shown the window manager's.
constexpr int kTitleBarGuess = 30;

// The title bar and borders the window manager puts round a window, as another of our
// windows shows them; before any is seen, a common title bar.
QMargins Decoration(const QWidget& window) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w != &window && w->isVisible() && w->frameGeometry() != w->geometry()) {
            const QRect inner = w->geometry();
            const QRect outer = w->frameGeometry();
            return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                            outer.right() - inner.right(), outer.bottom() - inner.bottom());
        }
    }
    return QMargins(0, kTitleBarGuess, 0, 0);
}

// The size the window will open at.
QSize DesignedSize(const QWidget& window) {
    return window.testAttribute(Qt::WA_Resized)
               ? window.size()
               : window.sizeHint().expandedTo(window.minimumSize());
}

// Every window opens whole on its screen, its frame included: a size stored on a larger
// screen, or a designed size larger than this screen, would leave the title bar or an edge
// out of sight. A window too large is made smaller (never below its minimum); one with a
// place of its own is moved onto the screen.
void KeepWholeOnScreen(QWidget& window) {
    if (window.screen() == nullptr || window.isMaximized()) {
        return;
    }
    const QMargins decoration = Decoration(window);
    const QRect area = window.screen()->availableGeometry().marginsRemoved(decoration);
    const QSize size = DesignedSize(window);
    const QSize kept = size.boundedTo(area.size()).expandedTo(window.minimumSize());
    if (!window.testAttribute(Qt::WA_Moved)) {
        if (kept != size) {
            window.resize(kept);
        }
        return;
    }
    QRect place(window.geometry().topLeft(), kept);
    place.moveLeft(std::clamp(place.left(), area.left(),
                              std::max(area.left(), area.right() - place.width() + 1)));
    place.moveTop(std::clamp(place.top(), area.top(),
                             std::max(area.top(), area.bottom() - place.height() + 1)));
    if (place != window.geometry()) {
        window.setGeometry(place);
    }
}

// Windows of one kind share their stored place, and the toolkit puts windows it places
// itself in one place too: a second one would open exactly over the first, and it would look
// as if nothing had opened. It goes a cascade's step down and to the
// right of every open window of its kind, back to the top left of the screen where a step
// would take it past the edge.
void StepAsideFromSameKind(WindowManager& window) {
    if (window.parentWidget() != nullptr || window.screen() == nullptr) {
        return;
    }
    std::vector<const QWidget*> kind;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        const auto* other = qobject_cast<const WindowManager*>(w);
        if (other != nullptr && other != &window && other->isVisible() &&
            other->ProcedureName() == window.ProcedureName()) {
            kind.push_back(other);
        }
    }
    if (kind.empty()) {
        return;
    }
    const QRect area = window.screen()->availableGeometry();
    const QMargins decoration = Decoration(window);
    // Nearer than a step both across and down, a window would hide the other's title bar.
    const auto taken = [&kind](QPoint place) {
        return std::any_of(kind.begin(), kind.end(), [place](const QWidget* w) {
            const QPoint apart = w->geometry().topLeft() - place;
            return std::abs(apart.x()) < kCascadeStep && std::abs(apart.y()) < kCascadeStep;
        });
    };
    const QPoint step(kCascadeStep, kCascadeStep);
    const QRect inside = area.marginsRemoved(decoration);
    // A window of the screen's size leaves a step's room to be seen aside of the other.
    const QSize room = inside.size() - QSize(kCascadeStep, kCascadeStep);
    QRect place(window.testAttribute(Qt::WA_Moved) ? window.geometry().topLeft()
                                                   : kind.back()->geometry().topLeft(),
                DesignedSize(window).boundedTo(room).expandedTo(window.minimumSize()));
    for (size_t tries = 0; tries <= 2 * kind.size() + 1 && taken(place.topLeft()); ++tries) {
        place.translate(step);
        if (!inside.contains(place)) {
            place.moveTopLeft(inside.topLeft());
        }
    }
    window.setGeometry(place);
}

}  // namespace

// A window of its own (not a dialog over its caller) with no stored place opens below the
// window it was started from when it fits there: a desktop that puts new windows under the
// mouse would otherwise lay it over the frame whose menu started it, hiding the frame.
void WindowManager::PlaceBelowActiveWindow() {
    QWidget* owner = QApplication::activeWindow();
    if (parentWidget() != nullptr || testAttribute(Qt::WA_Moved) || owner == nullptr ||
        owner == this || !owner->isVisible() || owner->screen() == nullptr) {
        return;
    }
    const QRect area = owner->screen()->availableGeometry();
    const QRect ownerFrame = owner->frameGeometry();
    // The new window's title bar and borders are taken to be the owner's.
    const int titleBar = owner->geometry().top() - ownerFrame.top();
    const int border = owner->geometry().left() - ownerFrame.left();
    QRect place(QPoint(ownerFrame.left() + border, ownerFrame.bottom() + 1 + titleBar),
                DesignedSize(*this));
    if (place.right() + border > area.right()) {
        place.moveRight(area.right() - border);
    }
    if (place.left() - border < area.left() || place.bottom() + border > area.bottom()) {
        return;
    }
    setGeometry(place);
}

WindowManager::WindowManager(QString procedureName, QWidget* parent)
    : QDialog(parent), procedureName_(std::move(procedureName)) {
    setObjectName(procedureName_);
    WindowEventDispatcher::Install();
    AddHelpKey(this, procedureName_);
}

WindowManager::~WindowManager() = default;

bool WindowManager::Open() {
    const int level = Initialize();
    WatchControls();
    if (level != 0) {
        Finish();
        return false;
    }
    KeepLayoutMinimum();
    RestorePosition();
    return true;
}

bool WindowManager::Start(DoneHandler done) {
    done_ = std::move(done);
    if (!Open()) {
        return false;
    }
    show();
    return true;
}

void WindowManager::Run(QWidget* caller, DoneHandler done) {
    done_ = std::move(done);
    if (caller != nullptr) {
        setParent(caller, windowFlags() | Qt::Dialog);
    }
    if (Open()) {
        open();
    }
}

void WindowManager::Close(int response) {
    response_ = response;
    close();
}

void WindowManager::OpenHelp() const {
    ShowHelp(HelpPageOf(procedureName_));
}

void WindowManager::RefreshWindow(bool force) {
    for (BrowseManager* browse : browses_) {
        browse->ResetFromView(force);
    }
}

void WindowManager::SetUpdateProcedure(int number, UpdateProcedure make) {
    updateProcedures_[number] = std::move(make);
}

void WindowManager::RunUpdateProcedure(int number, int request, DoneHandler done) {
    const auto it = updateProcedures_.find(number);
    WindowManager* form = it == updateProcedures_.end() ? nullptr : it->second(request);
    if (form == nullptr) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(kRequestCancelled); }, Qt::QueuedConnection);
        return;
    }
    form->SetRequest(request);
    form->Run(this, std::move(done));
}

QHBoxLayout* WindowManager::MakeOkCancelRow(const QString& okText, const QString& okName,
                                            QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(okText, this);
    ok->setObjectName(okName);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    SetCloseButton(cancel, kRequestCancelled);
    return row;
}

void WindowManager::SetCloseButton(QAbstractButton* button, int response) {
    closeButtons_[button] = response;
}

void WindowManager::PostAccepted(QAbstractButton* button) {
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

void WindowManager::AddBrowse(BrowseManager* browse) {
    browses_.push_back(browse);
}

void WindowManager::WatchControls() {
    for (QWidget* w : findChildren<QWidget*>()) {
        if (watched_.contains(w)) {
            continue;
        }
        watched_.insert(w);
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            connect(button, &QAbstractButton::clicked, this,
                    [this, button] { AcceptControl(button); });
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            connect(combo, &QComboBox::activated, this, [this, combo] { AcceptControl(combo); });
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            connect(spin, &QAbstractSpinBox::editingFinished, this,
                    [this, spin] { AcceptControl(spin); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The editors inside spin and combo boxes report through their owner.
            if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) == nullptr &&
                qobject_cast<QComboBox*>(edit->parentWidget()) == nullptr) {
                connect(edit, &QLineEdit::editingFinished, this,
                        [this, edit] { AcceptControl(edit); });
            }
        } else if (auto* sheet = qobject_cast<QTabWidget*>(w)) {
            connect(sheet, &QTabWidget::currentChanged, this,
                    [this, sheet] { AcceptControl(sheet); });
        } else if (auto* list = qobject_cast<QAbstractItemView*>(w)) {
            connect(list, &QAbstractItemView::activated, this,
                    [this, list] { AcceptControl(list); });
        }
    }
}

int WindowManager::Initialize() {
    RegisterProcedureName();
    return 0;
}

bool WindowManager::HandleWindowEvent(QEvent*) {
    return false;
}

bool WindowManager::HandleFieldEvent(QWidget*, QEvent*) {
    return false;
}

void WindowManager::HandleAcceptedControl(QWidget* control) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    const auto it = closeButtons_.find(button);
    if (it != closeButtons_.end()) {
        Close(it->second);
    }
}

int WindowManager::Shutdown() {
    StorePosition();
    UnregisterProcedureName();
    return 0;
}

void WindowManager::AcceptControl(QWidget* control) {
    if (shutDown_) {
        return;
    }
    RunWindowEventHooks(*this, ControlAcceptedEvent);
    HandleAcceptedControl(control);
}

bool WindowManager::DispatchFieldEvent(QWidget* control, QEvent* event) {
    if (shutDown_) {
        return false;
    }
    RunWindowEventHooks(*this, event->type());
    return HandleFieldEvent(control, event);
}

namespace {

bool IsWindowEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::Close:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
        case QEvent::Timer:
        case QEvent::WindowActivate:
            return true;
        default:
            return type >= QEvent::User && type < QEvent::MaxUser;
    }
}

}  // namespace

bool WindowManager::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::LayoutRequest || type == QEvent::WindowTitleChange) {
        const bool result = QDialog::event(event);
        KeepLayoutMinimum();
        return result;
    }
    if (shutDown_ || !IsWindowEvent(type)) {
        return QDialog::event(event);
    }
    if (type == QEvent::Show && !opened_) {
        opened_ = true;
    }
    RunWindowEventHooks(*this, type);
    if (HandleWindowEvent(event)) {
        return true;
    }
    const bool result = QDialog::event(event);
    if (type == QEvent::Move || type == QEvent::Resize) {
        StorePosition();
    }
    return result;
}

void WindowManager::closeEvent(QCloseEvent* event) {
    event->accept();
    Finish();
}

void WindowManager::reject() {
    close();
}

void WindowManager::accept() {
    close();
}

void WindowManager::Finish() {
    if (shutDown_) {
        return;
    }
    // Its open forms and dialogs close first, while what they work with (often the window's
    // own members) is still there. Their answers go nowhere: the window they would go to has
    // closed by the time they arrive.
    for (WindowManager* child : findChildren<WindowManager*>(Qt::FindDirectChildrenOnly)) {
        if (!child->shutDown_) {
            child->done_ = {};
            child->close();
        }
    }
    Shutdown();
    shutDown_ = true;
    opened_ = false;
    const int response = response_ != 0 ? response_ : int(kRequestCancelled);
    if (isVisible()) {
        QDialog::done(response);
    }
    DoneHandler done = std::move(done_);
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done), response] {
            if (done) {
                done(response);
            }
            deleteLater();
        },
        Qt::QueuedConnection);
}

// A minimum given in dialog units may be smaller than what the controls need in the
// current font; the window never goes below what its layout needs, or labels get cut and
// controls overlap.
// The minimum holds what the layout needs and the whole title, so that neither a control nor
// the title bar is cut when the window is made small.
void WindowManager::KeepLayoutMinimum() {
    if (layout() == nullptr) {
        return;
    }
    const QSize needed = minimumSize()
                             .expandedTo(layout()->totalMinimumSize())
                             .expandedTo(QSize(TitleBarWidth(*this), 0));
    if (needed != minimumSize()) {
        setMinimumSize(needed);
    }
}

void WindowManager::StorePosition() {
    if (opened_ && keepsPosition_) {
        SaveWindowPosition(procedureName_, *this);
    }
}

void WindowManager::RestorePosition() {
    if (!keepsPosition_ || !GlobalIniManager().RestoreWindowPosition(procedureName_, *this)) {
        PlaceBelowActiveWindow();
    }
    StepAsideFromSameKind(*this);
    KeepWholeOnScreen(*this);
}

void WindowManager::RegisterProcedureName() {
    if (!nameRegistered_) {
        GlobalErrorManager().PushProcedure(procedureName_);
        nameRegistered_ = true;
    }
}

void WindowManager::UnregisterProcedureName() {
    if (nameRegistered_) {
        GlobalErrorManager().PopProcedure(procedureName_);
        nameRegistered_ = false;
    }
}

}  // namespace ql
