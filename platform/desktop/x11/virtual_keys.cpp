#include "platform/desktop/x11/virtual_keys.h"

#include <X11/keysym.h>

namespace ql {

KeySym KeysymForVirtualKey(uint8_t vk) {
    if (vk >= '0' && vk <= '9') {
        return XK_0 + (vk - '0');
    }
    if (vk >= 'A' && vk <= 'Z') {
        return XK_a + (vk - 'A');
    }
    if (vk >= 96 && vk <= 105) {
        return XK_KP_0 + (vk - 96);
    }
    if (vk >= 112 && vk <= 135) {
        return XK_F1 + (vk - 112);
    }
    switch (vk) {
        case 3:
            return XK_Cancel;
        case 8:
            return XK_BackSpace;
        case 9:
            return XK_Tab;
        case 12:
            return XK_Clear;
        case 13:
            return XK_Return;
        case 16:
            return XK_Shift_L;
        case 17:
            return XK_Control_L;
        case 18:
            return XK_Alt_L;
        case 19:
            return XK_Pause;
        case 20:
            return XK_Caps_Lock;
        case 27:
            return XK_Escape;
        case 32:
            return XK_space;
        case 33:
            return XK_Prior;
        case 34:
            return XK_Next;
        case 35:
            return XK_End;
        case 36:
            return XK_Home;
        case 37:
            return XK_Left;
        case 38:
            return XK_Up;
        case 39:
            return XK_Right;
        case 40:
            return XK_Down;
        case 41:
            return XK_Select;
        case 42:
            return XK_Print;
        case 43:
            return XK_Execute;
        case 44:
            return XK_Print;
        case 45:
            return XK_Insert;
        case 46:
            return XK_Delete;
        case 47:
            return XK_Help;
        case 91:
            return XK_Super_L;
        case 92:
            return XK_Super_R;
        case 93:
            return XK_Menu;
        case 106:
            return XK_KP_Multiply;
        case 107:
            return XK_KP_Add;
        case 108:
            return XK_KP_Separator;
        case 109:
            return XK_KP_Subtract;
        case 110:
            return XK_KP_Decimal;
        case 111:
            return XK_KP_Divide;
        case 144:
            return XK_Num_Lock;
        case 145:
            return XK_Scroll_Lock;
        case 160:
            return XK_Shift_L;
        case 161:
            return XK_Shift_R;
        case 162:
            return XK_Control_L;
        case 163:
            return XK_Control_R;
        case 164:
            return XK_Alt_L;
        case 165:
            return XK_Alt_R;
        case 186:
            return XK_semicolon;
        case 187:
            return XK_equal;
        case 188:
            return XK_comma;
        case 189:
            return XK_minus;
        case 190:
            return XK_period;
        case 191:
            return XK_slash;
        case 192:
            return XK_grave;
        case 219:
            return XK_bracketleft;
        case 220:
            return XK_backslash;
        case 221:
            return XK_bracketright;
        case 222:
            return XK_apostrophe;
        default:
            return NoSymbol;
    }
}

CharacterKeysyms KeysymsForCharacter(char32_t c) {
    CharacterKeysyms k;
    switch (c) {
        case '\t':
            k.syms[0] = XK_Tab;
            return k;
        case '\n':
        case '\r':
            k.syms[0] = XK_Return;
            return k;
        case '\b':
            k.syms[0] = XK_BackSpace;
            return k;
        case 0x1B:
            k.syms[0] = XK_Escape;
            return k;
        case 0x20AC:
            k.syms[0] = XK_EuroSign;
            k.syms[1] = 0x1000000 | c;
            return k;
        default:
            break;
    }
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
        k.syms[0] = c;
        k.syms[1] = 0x1000000 | c;
    } else {
        k.syms[0] = 0x1000000 | c;
    }
    return k;
}

}  // namespace ql
