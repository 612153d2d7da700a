#include "platform/ui/window_event_hooks.h"

#include <utility>
#include <vector>

namespace ql {

namespace {

struct Entry {
    int id;
    WindowEventHook hook;
};

std::vector<Entry>& Hooks() {
    static std::vector<Entry> hooks;
    return hooks;
}

int nextId = 1;

}  // namespace

int AddWindowEventHook(WindowEventHook hook) {
    const int id = nextId++;
    Hooks().push_back({id, std::move(hook)});
    return id;
}

void RemoveWindowEventHook(int id) {
    std::erase_if(Hooks(), [id](const Entry& e) { return e.id == id; });
}

void RunWindowEventHooks(WindowManager& window, QEvent::Type type) {
    // A hook may add or remove hooks; run over a copy so that cannot break the loop.
    const std::vector<Entry> hooks = Hooks();
    for (const Entry& e : hooks) {
        e.hook(window, type);
    }
}

}  // namespace ql
