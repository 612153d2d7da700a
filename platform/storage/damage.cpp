#include "platform/storage/damage.h"

#include <utility>

namespace ql {
namespace {

DamageHandler& Handler() {
    static DamageHandler handler;
    return handler;
}

}  // namespace

DamageHandler SetDamageHandler(DamageHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

bool MendDamage(DataFile& file) {
    // A handler that reads the file itself must not be entered again by its own reads.
    static bool mending = false;
    if (!Handler() || mending) {
        return false;
    }
    mending = true;
    const bool mended = Handler()(file);
    mending = false;
    return mended;
}

}  // namespace ql
