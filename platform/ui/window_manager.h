#pragma once

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;

namespace ql {

class BrowseManager;

// The base of every window procedure. A procedure is either an independent top-level
// window (Start: several may be open at once) or a dialog that returns a response to
// its caller (Run: window-modal to the caller, opened with open(), never a nested
// event loop). Every event of the window and of its controls is dispatched here:
//   window events (close, move, size, show, timer, activation, user events posted to
//   the window)                     -> HandleWindowEvent
//   events of one control (keys, mouse presses, focus, context menu, user events
//   posted to the control)          -> HandleFieldEvent
//   an accepted control (button pressed, entry completed, tab chosen, list row
//   activated)                      -> HandleAcceptedControl
// The process-wide event hooks (window_event_hooks.h) run before each of them.
// An override calls the base operation where its window's description says so.
class WindowManager : public QDialog {
    Q_OBJECT

  public:
    // What a form is asked to do, and what a procedure answers.
    enum Request : int {
        kInsertRecord = 1,
        kChangeRecord = 2,
        kDeleteRecord = 3,
        kSelectRecord = 4
    };
    enum Response : int { kRequestCompleted = 1, kRequestCancelled = 2 };

    using DoneHandler = std::function<void(int response)>;
    // Makes the window of an update procedure for a request; the window is then Run.
    using UpdateProcedure = std::function<WindowManager*(int request)>;

    explicit WindowManager(QString procedureName, QWidget* parent = nullptr);
    ~WindowManager() override;

    // The procedure's name: its section in the window-position file and the name
    // the error manager shows while the window is open.
    const QString& ProcedureName() const { return procedureName_; }

    // Starts the procedure as an independent top-level window. When Initialize
    // answers a level other than 0 the window never shows and false is returned.
    // done (optional) receives the response once the window has closed. The
    // window deletes itself after closing.
    bool Start(DoneHandler done = {});

    // Runs the procedure for a caller, window-modal to it. done receives the
    // response when the window closes, or (queued) at once when Initialize fails.
    // The window deletes itself after done returns, so done may still read it.
    void Run(QWidget* caller, DoneHandler done);

    int Request() const { return request_; }
    void SetRequest(int request) { request_ = request; }

    // The response set so far, 0 while none is set. A window that closes without
    // one answers kRequestCancelled.
    int Response() const { return response_; }
    void SetResponse(int response) { response_ = response; }
    // Sets the response and closes the window (through its close event).
    void Close(int response);

    // Whether the window keeps its place in the window-position file (the default). A
    // window that opens where its owner or the desktop puts it each time turns it off in
    // its constructor.
    void SetKeepsPosition(bool keeps) { keepsPosition_ = keeps; }
    bool KeepsPosition() const { return keepsPosition_; }

    // True from the first showing of the window until it closes.
    bool Opened() const { return opened_; }

    // Opens the help window at this window's page, the help's contents when it has none: what
    // a Help button does. F1 does the same in every window.
    void OpenHelp() const;

    // Re-reads and redraws the window's lists.
    virtual void RefreshWindow(bool force = false);

    // Registers the form that RunUpdateProcedure(number, ...) opens.
    void SetUpdateProcedure(int number, UpdateProcedure make);
    // Runs update procedure `number` with the request; done gets its response
    // (kRequestCancelled when no such procedure is registered or it fails to open).
    virtual void RunUpdateProcedure(int number, int request, DoneHandler done);

    // A button whose press closes the window with the response.
    void SetCloseButton(QAbstractButton* button, int response);
    // The closing row of a form, right-aligned: the accepting button (the default, named
    // `okName`) and "Cancel" ("cancelButton", closing with kRequestCancelled). The caller
    // places the row in its layout.
    QHBoxLayout* MakeOkCancelRow(const QString& okText, const QString& okName, QPushButton*& ok,
                                 QPushButton*& cancel);
    // Posts a press of the button: it is accepted once the current event is done.
    static void PostAccepted(QAbstractButton* button);

    // The lists RefreshWindow re-reads; each is a child object of the window.
    void AddBrowse(BrowseManager* browse);

    // Connects the accepted signals of controls created since the last call
    // (called after Initialize; call it again after building controls later).
    void WatchControls();

  protected:
    // Builds and prepares the window; a level other than 0 means it never opens.
    // The base registers the procedure name with the error manager; overrides call
    // it first.
    virtual int Initialize();
    // Answer true when the event is consumed. To keep the window open on a close
    // event, ignore() the event and return true.
    virtual bool HandleWindowEvent(QEvent* event);
    virtual bool HandleFieldEvent(QWidget* control, QEvent* event);
    virtual void HandleAcceptedControl(QWidget* control);
    // Closes down the window's services: the position is stored and the procedure
    // name taken back. Runs once, also after a failed Initialize.
    virtual int Shutdown();

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape and QDialog's own accept/reject go through the close event.
    void reject() override;
    void accept() override;

  private:
    friend class WindowEventDispatcher;

    bool Open();
    void Finish();
    void AcceptControl(QWidget* control);
    bool DispatchFieldEvent(QWidget* control, QEvent* event);
    void StorePosition();
    void RestorePosition();
    void RegisterProcedureName();
    void UnregisterProcedureName();
    void KeepLayoutMinimum();
    void PlaceBelowActiveWindow();

    QString procedureName_;
    int request_ = 0;
    int response_ = 0;
    bool opened_ = false;
    bool shutDown_ = false;
    bool nameRegistered_ = false;
    bool keepsPosition_ = true;
    DoneHandler done_;
    std::map<int, UpdateProcedure> updateProcedures_;
    std::map<QAbstractButton*, int> closeButtons_;
    QSet<QObject*> watched_;
    std::vector<BrowseManager*> browses_;
};

}  // namespace ql
