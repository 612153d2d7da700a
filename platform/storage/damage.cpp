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

DamageAnswer MendDamage(DataFile& file) {
    // A handler that reads the file itself must not be entered again by its own reads.
    static bool mending = false;
    if (!Handler() || mending) {
        return DamageAnswer::Left;
    }
    mending = true;
    const DamageAnswer answer = Handler()(file);
    mending = false;
    return answer;
}

}  // namespace ql
